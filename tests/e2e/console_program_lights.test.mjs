// The lighting desk of the console on the real program: scene buttons, whiteout counted down by
// the lighting stream, blackout and the laser switch seen on the live preview canvas, the fixture
// picker and Light Setup addresses, the wash colour wheel's send rate, the uplights dialog and
// Custom Mode. One program serves the whole file; the tests run in order. The last test measures
// the preview's draw time (printed, not asserted).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { browserSuite, consoleSession, waitFor } from './lib/harness.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results');

browserSuite('lighting console', suite);

function suite() {
  const session = consoleSession();
  let program;
  let browser;
  let page;
  const { pageErrors, posted } = session;

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start({ ready: () => !!state.lighting });
    ({ program, browser, page } = session);
  });

  after(() => session.stop());

  // A failed test must not leave a dialog over the next one's controls.
  const closeDialogs = () => page.evaluate(() => {
    if (bigErrorOpen()) dismissBigError();
    for (const id of ['pastelColorModal', 'customModeModal', 'uplightsModal']) closeOverlayDialog(id);
    closeAllModals();
  }).catch(() => {});
  const lighting = async () => (await (await fetch(`${program.url}/api/state`)).json()).lighting;
  const until = (what, fn, timeoutMs = 8000) => waitFor(what, fn, { timeoutMs, everyMs: 40 });
  const text = (sel) => page.textContent(sel);
  const post = (route, body) => page.evaluate(([r, b]) => postJSON(r, b), [route, body]);
  const sceneBtn = (scene) => page.locator(`#sceneGrid .scene-btn[data-scene="${scene}"]`);
  const setFixtures = async (ids) => {
    await post('/api/dmx/fixture-profiles', { profileIds: ids });
    await until(`fixtures ${ids}`, async () => JSON.stringify((await lighting()).activeFixtureIds) === JSON.stringify(ids));
  };

  // Each test starts from a known scene with no blackout, whatever the one before left behind.
  async function sceneWithoutBlackout(scene) {
    if ((await lighting()).blackoutActive) await post('/api/dmx/blackout');
    await post('/api/dmx/scene', { scene });
    await until(`${scene} without blackout`, async () => {
      const l = await lighting();
      return l.activeScene === scene && !l.blackoutActive;
    });
    await until(`${scene} marked`, () => page.evaluate((sc) => document.querySelector(`.scene-btn[data-scene="${sc}"]`).classList.contains('active'), scene));
  }

  // Pixel statistics of a canvas region given in fractions of its size.
  function probe(canvasId, region) {
    return page.evaluate(([id, r]) => {
      const c = document.getElementById(id);
      // a fractional region, or `px` [left, top, width, height] with a negative left counted from the right
      const x0 = r.px ? (r.px[0] < 0 ? c.width + r.px[0] : r.px[0]) : Math.floor(r.x0 * c.width);
      const y0 = r.px ? r.px[1] : Math.floor(r.y0 * c.height);
      const w = r.px ? r.px[2] : Math.max(1, Math.floor((r.x1 - r.x0) * c.width));
      const h = r.px ? r.px[3] : Math.max(1, Math.floor((r.y1 - r.y0) * c.height) - (r.cutBottomPx || 0));
      const d = c.getContext('2d').getImageData(x0, y0, w, h).data;
      let n = 0;
      let sum = [0, 0, 0];
      let saturated = 0;
      let bright = 0;
      for (let i = 0; i < d.length; i += 4) {
        n++;
        sum = [sum[0] + d[i], sum[1] + d[i + 1], sum[2] + d[i + 2]];
        const mx = Math.max(d[i], d[i + 1], d[i + 2]);
        const mn = Math.min(d[i], d[i + 1], d[i + 2]);
        if (mx > 120 && mx - mn > 80) saturated++;
        if (mx > 150) bright++;
      }
      return { mean: sum.map((s) => s / n), saturated, bright, n };
    }, [canvasId, region]);
  }
  // the left edge of the status tag (72 by 15 at 6 from the top right corner), clear of its text
  const STATUS_TAG = { px: [-77, 10, 3, 7] };
  const UNDER_PAR_1 = { x0: 0.3, y0: 0.5, x1: 0.34, y1: 0.75 };
  // The preview once it draws a par beam; the probe of the region under it.
  const parBeamDrawn = () => until('the par beam drawn', async () => {
    const p = await probe('gigbarPreviewCanvas', UNDER_PAR_1);
    return p.bright > 0 && p;
  });
  const blackoutTagShown = () => until('the red blackout tag', async () => {
    const tag = (await probe('gigbarPreviewCanvas', STATUS_TAG)).mean;
    return tag[0] > 150 && tag[1] < 130;
  });

  test('a scene button posts its scene and the pane marks it; the driver pill reads the preview mode', async () => {
    assert.equal(await text('#dmxDriverPill'), 'Preview Mode \u2014 No USB-DMX Adapter Connected');
    assert.equal(await text('#laserBtn'), 'Lasers: ON');
    assert.equal(await text('#dmxModeBadge'), 'GigBAR: 51Ch @ d001');
    await sceneBtn('Slow Dance').click();
    await until('Slow Dance active', async () => (await lighting()).activeScene === 'Slow Dance');
    await until('the button marked', () => page.evaluate(() => document.querySelector('.scene-btn[data-scene="Slow Dance"]').classList.contains('active')));
    assert.deepEqual(await page.$$eval('#sceneGrid .scene-btn.active', (els) => els.map((e) => e.dataset.scene)), ['Slow Dance']);
    // the stream may mark the scene before the command's reply brings its default controls
    await until('the scene\'s default brightness', async () => (await text('#dmxBrightnessValue')) === '50%');
    assert.equal(await text('#dmxSpeedValue'), 'Slow (20%)');
    await sceneBtn('Custom').locator('.scene-label').click();
    await until('Custom active', async () => (await lighting()).activeScene === 'Custom');
    assert.equal(await page.isVisible('#customModeModal'), false, 'a single press does not open the dialog');
    await sceneBtn('Dance \u2014 Party').click();
    await until('Party active', async () => (await lighting()).activeScene === 'Dance \u2014 Party');
    await parBeamDrawn();
    await page.locator('#lightsPanel').screenshot({ path: join(results, 'lights_scene.png') });
  });

  test('Lasers: OFF removes the rays from the preview at once, and ON brings them back', async () => {
    await sceneWithoutBlackout('Dance \u2014 Party');
    const rays = { x0: 0.44, y0: 0.58, x1: 0.56, y1: 1, cutBottomPx: 13 };
    await until('laser rays drawn', async () => (await probe('gigbarPreviewCanvas', rays)).saturated > 15);
    await page.click('#laserBtn');
    await until('lasers off in the program', async () => (await lighting()).lasersOff === true);
    await until('the switch reads OFF', async () => (await text('#laserBtn')) === 'Lasers: OFF');
    assert.ok(await page.evaluate(() => document.getElementById('laserBtn').classList.contains('safe-off')));
    await until('rays gone', async () => (await probe('gigbarPreviewCanvas', rays)).saturated === 0);
    await page.click('#laserBtn');
    await until('lasers on again', async () => (await lighting()).lasersOff === false);
    await until('rays back', async () => (await probe('gigbarPreviewCanvas', rays)).saturated > 15);
    assert.deepEqual(posted.filter((p) => p.path === '/api/dmx/lasers').map((p) => JSON.parse(p.body)), [{ lasersOff: true }, { lasersOff: false }]);
  });

  test('whiteout counts down from the lighting stream alone and whitens the preview', async (t) => {
    await sceneWithoutBlackout('Dance \u2014 Party');
    await page.evaluate(() => {
      window.__whiteoutTexts = [];
      new MutationObserver(() => window.__whiteoutTexts.push(document.getElementById('whiteoutBtn').textContent))
        .observe(document.getElementById('whiteoutBtn'), { childList: true, characterData: true, subtree: true });
    });
    await page.click('#whiteoutBtn');
    await until('whiteout shown', () => page.evaluate(() => document.getElementById('whiteoutBtn').classList.contains('active')));
    // From here on no poll reaches the page: only the stream can move the countdown.
    await page.route('**/api/state', (route) => route.abort());
    t.after(() => page.unroute('**/api/state'));
    await until('the white whiteout tag', async () => (await probe('gigbarPreviewCanvas', STATUS_TAG)).mean.every((v) => v > 200));
    const under = await probe('gigbarPreviewCanvas', UNDER_PAR_1);
    assert.ok(under.mean[0] > 60 && Math.abs(under.mean[0] - under.mean[2]) < 40, `white par beam: ${under.mean}`);
    assert.deepEqual(await page.$$eval('#sceneGrid .scene-btn.active', (els) => els.length), 0, 'no scene marked during whiteout');
    await page.locator('#lightsPanel').screenshot({ path: join(results, 'lights_whiteout.png') });
    await until('whiteout over', () => page.evaluate(() => !document.getElementById('whiteoutBtn').classList.contains('active')), 9000);
    await page.unroute('**/api/state');
    const seen = await page.evaluate(() => window.__whiteoutTexts);
    const counts = [...new Set(seen.map((t) => (/^Whiteout \((\d)s\)$/.exec(t) || [])[1]).filter(Boolean))];
    for (const n of ['4', '3', '2', '1']) assert.ok(counts.includes(n), `counted ${n}s: ${JSON.stringify(seen)}`);
    assert.deepEqual(counts.filter((n) => n !== '5'), ['4', '3', '2', '1'], 'counts down in order');
    assert.equal(await text('#whiteoutBtn'), 'Whiteout (5s)');
  });

  test('blackout darkens the preview and shows its tag; a second press restores the scene', async () => {
    await sceneWithoutBlackout('Dance \u2014 Party');
    await parBeamDrawn();
    await page.click('#blackoutBtn');
    await until('blackout in the program', async () => (await lighting()).blackoutActive === true);
    await until('the button reads ON', async () => (await text('#blackoutBtn')) === 'Blackout: ON');
    await blackoutTagShown();
    const dark = await probe('gigbarPreviewCanvas', UNDER_PAR_1);
    assert.equal(dark.bright, 0, 'no par beam in blackout');
    await page.locator('#lightsPanel').screenshot({ path: join(results, 'lights_blackout.png') });
    await page.click('#blackoutBtn');
    await until('blackout off', async () => (await lighting()).blackoutActive === false);
    await until('the button reads Blackout', async () => (await text('#blackoutBtn')) === 'Blackout');
  });

  test('fixture picker: the last fixture cannot be unticked, sets are posted, the badge names their addresses', async (t) => {
    t.after(closeDialogs);
    await page.click('#fixtureTrigger');
    await page.waitForSelector('#fixtureMenu.open');
    const before = posted.filter((p) => p.path === '/api/dmx/fixture-profiles').length;
    const box = (id) => page.locator(`#fixtureMenuList input[data-profile="${id}"]`);
    await box('chauvet_gigbar_move_ils').click();
    assert.equal(await box('chauvet_gigbar_move_ils').isChecked(), true);
    assert.equal(await page.isVisible('#fixtureMenuWarning'), true);
    assert.equal(await text('#fixtureMenuWarning'), 'At least one lighting fixture must remain checked.');
    await delay(300);
    assert.equal(posted.filter((p) => p.path === '/api/dmx/fixture-profiles').length, before, 'nothing posted');
    await page.screenshot({ path: join(results, 'lights_fixture_menu.png') });
    await until('warning gone after 2.8 s', async () => !(await page.isVisible('#fixtureMenuWarning')), 5000);

    // each tick adds to the set the page last showed, so wait for the page before the next
    await box('chauvet_gigbar_2').check();
    await until('two fixtures', async () => (await text('#fixtureCount')) === '2 active');
    await box('chauvet_4bar_ils').check();
    await until('three fixtures', async () => (await text('#fixtureCount')) === '3 active');
    assert.equal((await lighting()).activeFixtureIds.length, 3);
    await box('chauvet_gigbar_move_ils').uncheck();
    await until('GigBAR 2 and 4BAR', async () => JSON.stringify((await lighting()).activeFixtureIds) === '["chauvet_gigbar_2","chauvet_4bar_ils"]');
    await until('badge', async () => (await text('#dmxModeBadge')) === 'GigBAR 2: 23Ch @ d001  |  4BAR: 15Ch @ d024');
    assert.equal(await text('#fixtureTriggerText'), '2 Fixtures: GigBAR 2 + 4BAR');
    assert.equal(await text('#fixtureCount'), '2 active');
    await page.click('#lightsPanel .lights-head h2');
    assert.equal(await page.isVisible('#fixtureMenu'), false, 'a click outside closes the menu');

    await setFixtures(['chauvet_4bar_ils']);
    await until('no laser', async () => (await text('#laserBtn')) === 'No Laser');
    assert.equal(await page.isDisabled('#laserBtn'), true);
    await setFixtures(['chauvet_gigbar_move_ils']);
    await until('laser back', async () => (await text('#laserBtn')) === 'Lasers: ON');
  });

  test('Light Setup shows the addresses the program holds and saves a new one', async (t) => {
    t.after(closeDialogs);
    await setFixtures(['chauvet_gigbar_bridge_ils']);
    await page.click('#lightSetupBtn');
    await page.waitForSelector('#setupModal.open .setup-card-item');
    assert.equal(await text('#setupTitle'), 'Light Setup \u2014 DMX512 Fixtures');
    // A poll that left before the fixture change may still draw the previous set; the next one corrects it.
    await until('the 46-channel card', async () => (await text('.setup-address-label')) === 'Starting Address (001\u2013467):');
    await page.fill('.setup-address-input', '500');
    assert.equal(await text('.setup-range'), 'Ch 467 \u2013 512');
    await page.click('.setup-save');
    await page.waitForSelector('#bigErrorOverlay:not([hidden])');
    assert.equal(await text('#bigErrorMessage'), 'Starting DMX address must be between 1 and 467 for 46-Ch DMX Mode.');
    // The card is drawn anew behind the error (its address changed in the program); the error's
    // field is the one drawn when the overlay closes.
    await page.evaluate(() => { window.__drawnCard = document.querySelector('#setupList .setup-card-item'); });
    await post('/api/dmx/fixture', { id: (await lighting()).fixtures[0].id, startAddress: 2 });
    await until('the card drawn anew', () => page.evaluate(() => {
      const now = document.querySelector('#setupList .setup-card-item');
      return !!now && now !== window.__drawnCard;
    }));
    await page.click('#bigErrorOk');
    await until('the address field as drawn focused', () => page.evaluate(() => document.activeElement === document.querySelector('#setupList .setup-address-input')));
    assert.equal(await page.locator('.setup-address-input').evaluate((e) => e.classList.contains('field-error')), true);
    await page.click('#setupTitle'); // the overlay gave the field the focus; the list is rebuilt only without it

    await setFixtures(['chauvet_gigbar_move_ils']);
    await until('GigBAR card', async () => (await text('#setupList .setup-name')) === 'Chauvet DJ \u2014 GigBAR Move + ILS (51-Ch)');
    await page.fill('.setup-address-input', '100');
    assert.equal(await text('.setup-range'), 'Ch 100 \u2013 150');
    assert.equal(await text('#setupList .setup-note'), 'Set bar to DMX -> 51CH -> Address d100');
    await page.click('.setup-save');
    await until('address stored', async () => (await lighting()).fixtures[0].startAddress === 100);
    await until('card shows d100', async () => (await text('#setupList .setup-badge')) === '51CH @ d100');
    assert.equal(await text('#dmxModeBadge'), 'GigBAR: 51Ch @ d100');
    const mapLines = await page.$$eval('#setupList .setup-map li', (els) => els.length);
    assert.equal(mapLines, 8);
    assert.ok((await text('#setupList .setup-uplights')).includes('Uplights: 6-Ch RGBAW+UV @ d100'));
    assert.ok((await text('#setupList .setup-uplights')).includes('Address d100 overlaps with GigBAR (Ch 100\u2013150) \u2014 recommended: d151'),
      'the program\u2019s overlap warning is shown');
    await page.screenshot({ path: join(results, 'lights_setup.png') });
    await page.keyboard.press('Escape');
    await post('/api/dmx/fixture', { id: '', startAddress: 1 });
  });

  test('the wash wheel sends at most one colour per 35 ms while dragged, the last pick always', async (t) => {
    t.after(closeDialogs);
    await page.click('#changeColorBtn');
    await page.waitForSelector('#pastelColorModal.open');
    await page.evaluate(() => {
      const orig = window.fetch;
      window.__washSends = [];
      window.fetch = (u, o) => {
        if (String(u) === '/api/dmx/wash-color') window.__washSends.push({ t: performance.now(), hex: JSON.parse(o.body).hex });
        return orig(u, o);
      };
    });
    const box = await page.locator('#washWheel').boundingBox();
    const cx = box.x + box.width / 2;
    const cy = box.y + box.height / 2;
    // A real press captures the pointer; the drag's moves come every 3 ms, faster than the
    // input channel of a loaded machine would deliver them one by one.
    await page.mouse.move(cx + 20, cy);
    await page.mouse.down();
    const moves = await page.evaluate(async ([cx, cy]) => {
      const wheel = document.getElementById('washWheel');
      let n = 0;
      for (let k = 0; k < 60; k++) {
        const a = (k / 60) * Math.PI * 1.5;
        wheel.dispatchEvent(new PointerEvent('pointermove', { clientX: cx + Math.cos(a) * (30 + k), clientY: cy + Math.sin(a) * (30 + k), bubbles: true }));
        n++;
        await new Promise((r) => setTimeout(r, 3));
      }
      return n;
    }, [cx, cy]);
    await page.mouse.up();
    await delay(150);
    const sends = await page.evaluate(() => window.__washSends);
    assert.ok(sends.length >= 2 && sends.length < moves, `${sends.length} sends for ${moves} moves`);
    // Times are taken where the request leaves, a moment after the throttle's own clock reading; on
    // a loaded machine the page can be held up in between, so allow a few ms. Unthrottled moves
    // would go every 3 ms.
    for (let i = 1; i < sends.length - 1; i++) {
      assert.ok(sends[i].t - sends[i - 1].t >= 30, `send ${i} only ${sends[i].t - sends[i - 1].t} ms after the previous`);
    }
    const last = sends.at(-1).hex;
    await until('the program holds the last pick', async () => (await lighting()).washColorHex === last);
    await until('the pane shows the last pick', async () => (await text('#washHex')) === last);
    await page.screenshot({ path: join(results, 'lights_wash_wheel.png') });
    // a press at the very centre gives back the cream
    await page.mouse.click(cx, cy);
    await until('cream again', async () => (await lighting()).washColorHex === '#FFF2D9');
    // a poll that left before the press may briefly show the older colour; the reply follows
    await until('the pane reads Warm Cream', async () => (await text('#washName')) === 'Warm Cream');
    await page.click('#pastelColorModal [data-close-pastel].btn');
  });

  test('uplights: a preset, brightness, profile and address reach the program and the live wall wash', async (t) => {
    t.after(closeDialogs);
    await sceneWithoutBlackout('Dance \u2014 Party');
    await page.click('#uplightsBtn');
    await page.waitForSelector('#uplightsModal.open');
    await page.click('#uplightModes .uplight-mode:has-text("Static Hold")');
    // with the main wash at its default cream, matching it picks the Warm White preset
    await post('/api/dmx/wash-color/reset');
    await until('the page holds the cream wash', () => page.evaluate(() => LightsPanel.lighting().washColorHex === '#FFF2D9'));
    await page.click('#uplightMatchBtn');
    assert.equal(await text('#uplightColorName'), 'Warm White');
    assert.equal(await page.locator('#uplightPresets .uplight-preset.selected').textContent(), 'Warm White');
    await until('matched colour stored', async () => (await lighting()).uplights.colorHex === '#FFF2D9');
    await page.click('#uplightPresets .uplight-preset:has-text("Royal Blue")');
    await until('preset stored', async () => (await lighting()).uplights.colorHex === '#1D4ED8');
    assert.equal(await text('#uplightColorName'), 'Royal Blue');
    assert.equal(await page.locator('#uplightPresets .uplight-preset.selected').textContent(), 'Royal Blue');
    const setSlider = (id, v) => page.evaluate(([id, v]) => {
      const el = document.getElementById(id);
      el.value = String(v);
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
    }, [id, v]);
    await setSlider('uplightBrightness', 100);
    await until('brightness stored', async () => (await lighting()).uplights.brightness === 100);
    assert.equal(await text('#uplightBrightnessValue'), '100%');
    const wall = { x0: 0.35, y0: 0.3, x1: 0.65, y1: 0.6 };
    await until('a blue wash on the wall', async () => {
      const m = (await probe('uplightVizCanvas', wall)).mean;
      return m[2] > 80 && m[2] > 1.5 * m[0];
    });
    await setSlider('uplightBrightness', 0);
    await until('the wall dark', async () => (await probe('uplightVizCanvas', wall)).mean[2] < 50);
    await setSlider('uplightBrightness', 80);
    await page.selectOption('#uplightProfile', '4ch_rgbw');
    for (const [typed, shown] of [['0', '1'], ['600', '500'], ['100', '100']]) {
      await page.fill('#uplightAddress', typed);
      await page.press('#uplightAddress', 'Tab');
      assert.equal(await page.inputValue('#uplightAddress'), shown);
    }
    await until('profile and address stored', async () => {
      const u = (await lighting()).uplights;
      return u.profile === '4ch_rgbw' && u.startAddress === 100 && u.brightness === 80;
    });
    assert.equal(await text('#uplightFootprint'), 'd100 \u00b7 Ch 100\u2013103');
    assert.equal(await text('#uplightStatusLine'), 'Active \u2014 4-Ch RGBW @ d100 (Ch 100\u2013103) at 80%');
    await page.click('#uplightModes .uplight-mode:has-text("Slow Fade")');
    assert.equal(await page.isVisible('#uplightFadeRow'), true);
    assert.equal(await text('#uplightFadeLabel'), 'Medium \u00b7 6.5s');
    await page.click('#uplightModes .uplight-mode:has-text("Static Hold")');

    // Blackout with the blackout rule off: the wall keeps its wash, from the program's own output.
    await page.click('#uplightObeyBlackout');
    await until('rule off', async () => (await lighting()).uplights.obeyBlackout === false);
    await post('/api/dmx/blackout');
    await blackoutTagShown();
    const kept = (await probe('uplightVizCanvas', wall)).mean;
    assert.ok(kept[2] > 70, `wash kept in blackout: ${kept}`);
    await page.screenshot({ path: join(results, 'lights_uplights.png') });
    await page.click('#uplightObeyBlackout');
    await until('dark with the rule on', async () => (await probe('uplightVizCanvas', wall)).mean[2] < 50);
    await post('/api/dmx/blackout');
    assert.ok((await page.getAttribute('#uplightsBtn', 'title')).startsWith('Uplights ON (4-Ch RGBW @ d100, 80%)'));
    const bodies = posted.filter((p) => p.path === '/api/dmx/uplights').map((p) => Object.keys(JSON.parse(p.body)).sort().join());
    assert.ok(bodies.length > 0 && bodies.every((k) => k === 'brightness,colorHex,enabled,fadeSpeed,mode,obeyBlackout,profile,startAddress'),
      'every change posts the whole record');
    await page.click('#uplightsModal [data-close-uplights].btn');
  });

  test('Custom Mode: a laser pattern is posted with the other settings; the banner goes live with the scene', async (t) => {
    t.after(closeDialogs);
    await sceneBtn('UV Glow').click();
    await until('UV Glow marked', () => page.evaluate(() => document.querySelector('.scene-btn[data-scene="UV Glow"]').classList.contains('active')));
    await sceneBtn('Custom').locator('.scene-gear').click();
    await page.waitForSelector('#customModeModal.open');
    assert.equal(await text('#customBannerText'), 'Custom / Sound Mode is not active \u2014 changes are saved automatically for both modes.');
    await page.click('.custom-tab[data-custom-tab="laser"]');
    await page.click('#customLaserTiles .custom-tile:has-text("11. Spiral")');
    await until('pattern stored', async () => (await lighting()).customMode.laserPattern === 11);
    const last = JSON.parse(posted.filter((p) => p.path === '/api/dmx/custom').at(-1).body);
    assert.deepEqual(last, { parTheme: 'rainbow', laserPattern: 11, strobePalette: 'subtle_accent', movingHeadGobo: 'auto' });
    await page.click('#customActivateBtn');
    await until('Custom active', async () => (await lighting()).activeScene === 'Custom');
    await until('banner live', async () => (await text('#customBannerText')).startsWith('LIVE PREVIEW \u2014 Custom Mode is active'));
    assert.equal(await page.isVisible('#customActivateBtn'), false);
    await page.screenshot({ path: join(results, 'lights_custom_mode.png') });
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('#customModeModal'), false);
  });

  test('malformed preview records draw nothing for the bad heads and never throw', async () => {
    const outcome = await page.evaluate(() => {
      const bad = [
        { activeFixture: { layout: [{ type: 'wash_par', slot: 'x', posX: NaN }, { type: 'mystery', posX: 0.5 }, null, 7,
          { type: 'derby', slot: 0, posX: 0.2, mount: 'top' }, { type: 'strobe', slot: 9, posX: 0.4, style: 'odd' }], barStyle: 5 },
        bar: { pars: [{ intensity: NaN, colorHex: 5 }], derbies: [{ r: 'a', angle: Infinity, intensity: 1 }], movingHeads: null, strobe: { cells: 'x' }, laser: { active: true, angle: NaN } } },
        { activeFixture: { layout: [] }, bar: null },
        { activeFixture: { layout: [{ type: 'laser', posX: 0.5 }] }, bar: { laser: { active: true, colorMode: 'purple', angle: 'q' } } },
      ];
      const errors = [];
      for (const rec of bad) {
        try {
          BarPreview.mergeSnapshot(rec);
          BarPreview.draw(true);
        } catch (e) {
          errors.push(String(e));
        }
      }
      return errors;
    });
    assert.deepEqual(outcome, []);
    assert.deepEqual(pageErrors, []);
  });

  test('after a stream error the preview draws from the polls and the stream is back 2 s later', async (t) => {
    const other = await browser.newPage({ viewport: { width: 1280, height: 820 }, deviceScaleFactor: 1 });
    t.after(() => other.close());
    const opened = [];
    await other.route('**/api/dmx/stream', (route) => {
      opened.push(Date.now());
      return opened.length === 1 ? route.abort() : route.continue();
    });
    await other.goto(program.url);
    // before the stream is back: the record comes from the polled lighting block, which carries no
    // live uplight output, and the strip is drawn from it
    await other.waitForFunction(() => BarPreview.get() !== null && !!BarPreview.get().bar);
    assert.equal(await other.evaluate(() => 'uplightLive' in BarPreview.get()), false);
    await until('the strip drawn from the polls', () => other.evaluate(() => {
      const c = document.getElementById('gigbarPreviewCanvas');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let lit = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 120) lit++;
      return lit > 100;
    }));
    assert.equal(await other.evaluate(() => 'uplightLive' in BarPreview.get()), false, 'drawn before the stream was back');
    await other.waitForFunction(() => 'uplightLive' in BarPreview.get(), null, { timeout: 8000 });
    assert.equal(opened.length, 2);
    const gap = opened[1] - opened[0];
    assert.ok(gap >= 1900 && gap < 4500, `reconnected after ${gap} ms`);
  });

  test('draw time of the preview: all heads of the largest layout in "Sound", 300 frames', async () => {
    await setFixtures(['chauvet_gigbar_move_ils']);
    await sceneBtn('Sound').click();
    await until('Sound', async () => (await lighting()).activeScene === 'Sound');
    await delay(500);
    // Each frame is the draw plus a one-pixel read-back, so the canvas finishes painting inside
    // the measured time instead of later in the browser's own frame. The page's own loop has drawn
    // this frame already: a read-back first lets that painting finish outside the measurement.
    const times = await page.evaluate(() => new Promise((resolve) => {
      const out = [];
      const ctx = document.getElementById('gigbarPreviewCanvas').getContext('2d');
      const step = () => {
        ctx.getImageData(0, 0, 1, 1);
        const t0 = performance.now();
        BarPreview.draw(true);
        ctx.getImageData(0, 0, 1, 1);
        out.push(performance.now() - t0);
        if (out.length < 300) requestAnimationFrame(step);
        else resolve(out);
      };
      requestAnimationFrame(step);
    }));
    const heads = await page.evaluate(() => BarPreview.get().activeFixture.layout.length);
    const size = await page.evaluate(() => { const c = document.getElementById('gigbarPreviewCanvas'); return c.width + 'x' + c.height; });
    const stats = (xs) => {
      const sorted = [...xs].sort((a, b) => a - b);
      const pct = (p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))].toFixed(3);
      return `p50 ${pct(50)} ms, p95 ${pct(95)} ms, max ${sorted.at(-1).toFixed(3)} ms`;
    };
    console.log(`preview draw time over ${times.length} frames, ${heads} heads, ${size} canvas, Sound: ${stats(times)} (target p95 < 2 ms)`);
    assert.equal(times.length, 300);
    assert.equal(heads, 11);
    assert.deepEqual(pageErrors, []);
  });
}
