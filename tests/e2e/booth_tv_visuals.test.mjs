// The Booth TV visuals and the console's TV Display panel on the real program, with music playing
// into a private PulseAudio null sink: the panel's controls, the dance visuals on "/tv" following
// the music, every preset chosen from the picker and shown in the preview frame (a contact sheet
// of all sixteen is saved), and romance with the couple's names. One program serves the whole
// file; the tests run in order.
//
// Every frame gets an init script that wraps the visual engine as it loads, recording what each
// canvas was last drawn with (mode, preset, energy) and how long, in the engine's own time, it has
// been fed playing music and at what level, so the tests can tell which visual a frame shows and
// how loud the engine heard the music.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { browserSuite, consoleSession, writeTones, waitFor } from './lib/harness.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results');

browserSuite('Booth TV visuals', suite);

// Runs in every frame before its scripts: wraps BoothTVVisuals.createEngine when the engine script
// publishes it, and records per canvas the last draw's mode, preset and energy, and the seconds of
// engine time stepped with music playing and the last level it was fed.
function recordDraws() {
  let api;
  window.__tvDraws = {};
  window.__tvAudio = { playing: 0, level: 0 };
  Object.defineProperty(window, 'BoothTVVisuals', {
    configurable: true,
    get: () => api,
    set(v) {
      const create = v.createEngine;
      api = {
        ...v,
        createEngine(opts) {
          const engine = create(opts);
          const draw = engine.draw.bind(engine);
          const stepAudio = engine.stepAudio.bind(engine);
          engine.stepAudio = (t, dt, input) => {
            if (input && input.isPlaying) {
              window.__tvAudio.playing += dt;
              window.__tvAudio.level = input.audioLevel;
            }
            return stepAudio(t, dt, input);
          };
          engine.draw = (ctx, w, h, mode, preset, t, dt, energy) => {
            const id = (ctx.canvas && ctx.canvas.id) || 'offscreen';
            const rec = window.__tvDraws[id] || (window.__tvDraws[id] = { frames: 0 });
            Object.assign(rec, { mode, preset, energy, frames: rec.frames + 1 });
            return draw(ctx, w, h, mode, preset, t, dt, energy);
          };
          return engine;
        },
      };
    },
  });
}

function suite() {
  const session = consoleSession();
  let program;
  let browser;
  let page;
  let tv;
  const { pageErrors } = session;
  let tones;

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start({
      prepare: (w) => {
        tones = writeTones(w, {
          quiet: ['Quiet Interlude.wav', { seconds: 40, freq: 80, amplitude: 0.04 }],
          loud: ['Loud Floor Filler.wav', { seconds: 60, freq: 80, amplitude: 0.9 }],
        });
      },
      initScript: recordDraws,
      ready: () => !!state.boothTV,
    });
    ({ program, browser, page } = session);
    tv = await page.context().newPage();
    await tv.setViewportSize({ width: 640, height: 360 });
    tv.on('pageerror', (e) => pageErrors.push(`tv: ${e.message}`));
    await tv.goto(`${program.url}/tv?preview=1`);
  });

  after(async () => {
    await session.stop();
    assert.deepEqual(pageErrors, [], 'the pages threw');
  });

  const until = (what, fn, timeoutMs = 8000) => waitFor(what, fn, { timeoutMs, everyMs: 50 });
  const tvState = async () => (await (await fetch(`${program.url}/api/tv/state`)).json());

  const preview = () => page.frame({ url: /\/tv\?preview=1/ });

  async function upload(path) {
    const name = path.split('/').pop();
    const status = await page.evaluate(async ({ b64, name }) => {
      const bin = atob(b64);
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      const res = await fetch('/api/upload-track', { method: 'POST', headers: { 'X-Filename': encodeURIComponent(name) }, body: bytes });
      return res.status;
    }, { b64: readFileSync(path).toString('base64'), name });
    assert.equal(status, 200, `upload ${name}`);
  }

  // What the shown visual canvas of a frame was last drawn with.
  async function shownDraw(frame) {
    return frame.evaluate(() => {
      const shown = document.querySelector('#fxCanvasA.shown, #fxCanvasB.shown');
      return shown ? { id: shown.id, ...(window.__tvDraws[shown.id] || {}) } : null;
    });
  }

  // Mean brightness (0..255) of the shown visual canvas, and a coarse fingerprint of its pixels.
  async function canvasLook(frame) {
    return frame.evaluate(() => {
      const c = document.querySelector('#fxCanvasA.shown, #fxCanvasB.shown');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let sum = 0;
      const cells = new Array(64).fill(0);
      for (let y = 0; y < c.height; y += 4) {
        for (let x = 0; x < c.width; x += 4) {
          const i = (y * c.width + x) * 4;
          const v = (d[i] + d[i + 1] + d[i + 2]) / 3;
          sum += v;
          cells[Math.floor((y / c.height) * 8) * 8 + Math.floor((x / c.width) * 8)] += v;
        }
      }
      return { mean: sum / ((c.width / 4) * (c.height / 4)), cells };
    });
  }

  // Waits until the /tv page's engine is fed music above `level` and has then run `seconds` of its
  // own time on it: its smoothed energy has caught up, however slowly the page draws.
  async function engineHears(level, seconds) {
    const audio = () => tv.evaluate(() => window.__tvAudio);
    const from = (await until(`the /tv engine fed music above ${level}`, async () => {
      const a = await audio();
      return a.level > level && a;
    })).playing;
    await until(`${seconds} s of engine time on it`, async () => (await audio()).playing >= from + seconds);
  }

  // Waits until the preview frame's visual crossfade is over: the shown canvas fully opaque, the
  // other fully transparent.
  const crossfadeOver = () => until('the crossfade over', () => preview().evaluate(() => [...document.querySelectorAll('.fx')]
    .every((c) => getComputedStyle(c).opacity === (c.classList.contains('shown') ? '1' : '0'))));

  const changed = (a, b) => a.cells.reduce((n, v, i) => n + Math.abs(v - b.cells[i]), 0) / a.cells.reduce((n, v) => n + v + 1, 0);

  test('the panel shows the Booth TV state: single display, petalgrace on the screen, reactivity off outside dance', async () => {
    assert.equal(await page.textContent('#tvHdmiStatusText'), 'Single Display');
    assert.equal(await page.textContent('#tvHdmiSendBtn'), 'Send to HDMI TV');
    assert.equal(await page.textContent('#tvOnAir'), 'PETALGRACE');
    assert.ok(await page.locator('#tvFloralBtn').evaluate((b) => b.classList.contains('active')));
    assert.equal(await page.isDisabled('#tvReactPlus'), true, 'REACT applies only to dance');
    assert.equal(await page.isDisabled('#tvBrightMinus'), false);
    assert.equal(await page.isDisabled('#tvSpeedPlus'), true, 'SPEED applies only to the visuals');
    await until('the preview frame', () => preview() && preview().evaluate(() => !!document.getElementById('fxCanvasA')));
  });

  test('a Booth TV command from the page is carried out and the panel shows the new value', async () => {
    const speed = (v) => page.evaluate(async (x) => (await fetch('/api/tv/speed', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ speed: x }),
    })).status, v);
    assert.equal(await speed(1.25), 200);
    assert.equal((await tvState()).tv.visualSpeed, 1.25);
    await until('the panel at 1.25x', async () => (await page.textContent('#tvSpeedValue')) === '1.25x');
    assert.equal(await speed(1.0), 200);
    assert.equal((await tvState()).tv.visualSpeed, 1);
    await until('the panel at 1.0x', async () => (await page.textContent('#tvSpeedValue')) === '1.0x');
  });

  test('Dance Mode: the first press switches, a quick second press opens the picker and sends nothing', async () => {
    const modePosts = [];
    const onRequest = (r) => {
      if (r.method() === 'POST' && r.url().endsWith('/api/tv/mode')) modePosts.push(r.postDataJSON());
    };
    page.on('request', onRequest);
    await page.click('#tvDanceBtn');
    await page.click('#tvDanceBtn');
    await page.waitForSelector('#tvVisualPicker:not([hidden])');
    await delay(400);
    page.off('request', onRequest);
    assert.deepEqual(modePosts, [{ mode: 'dance' }]);
    assert.equal((await tvState()).tv.mode, 'dance');
    assert.equal(await page.textContent('#tvPickerTitle'), 'Dance Mode \u2014 10 Audio-Reactive Visuals');
    assert.deepEqual(await page.locator('#tvPickerTiles .tv-tile-label').allTextContents(), [
      '1. Neon Spectrum Bars', '2. Hyperspace Tunnel', '3. Kaleidoscope Burst', '4. Disco Mirror Ball', '5. Bass Shockwave Rings',
      '6. 80s Synthwave Grid', '7. Electric Plasma', '8. Starfield Warp', '9. Party Fireworks', '10. Virtual Club Beams']);
    assert.equal(await page.textContent('#tvPickerTiles .tv-tile.selected .tv-pill'), 'LIVE');
    // Every thumbnail was painted by the engine.
    const painted = await page.locator('#tvPickerTiles canvas').evaluateAll((cs) => cs.map((c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let lit = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 90) lit++;
      return lit;
    }));
    assert.ok(painted.every((lit) => lit > 50), `lit pixels per thumbnail: ${painted}`);
    await page.screenshot({ path: join(results, 'tv_panel_picker.png') });
    await page.click('#tvPickerClose');
    await page.waitForSelector('#tvVisualPicker', { state: 'hidden' });
  });

  test('dance visuals on /tv move every frame and follow the music: louder music, more energy', async () => {
    await upload(tones.quiet);
    await upload(tones.loud);
    await page.click('#startQueueBtn');
    await until('the quiet track playing', async () => (await tvState()).isPlaying);
    await until('the /tv page drawing dance', async () => (await shownDraw(tv))?.mode === 'dance');
    const sample = async () => {
      const looks = [];
      const energies = [];
      for (let i = 0; i < 12; i++) {
        looks.push(await canvasLook(tv));
        energies.push((await shownDraw(tv)).energy);
        const at = await tv.evaluate(() => window.__tvAudio.playing);
        await until('the next frames', async () => (await tv.evaluate(() => window.__tvAudio.playing)) >= at + 0.12);
      }
      const mean = (xs) => xs.reduce((a, b) => a + b, 0) / xs.length;
      return { looks, energy: mean(energies), brightness: mean(looks.map((l) => l.mean)) };
    };
    await engineHears(0, 1.2);
    const quietLevel = (await tvState()).audioLevel;
    const quiet = await sample();
    for (let i = 1; i < quiet.looks.length; i++) assert.ok(changed(quiet.looks[i - 1], quiet.looks[i]) > 0.002, `frame ${i} differs from the one before`);
    await tv.screenshot({ path: join(results, 'tv_dance_quiet.png') });

    await page.click('#skipBtn');
    await until('the loud track playing', async () => {
      const s = await tvState();
      return s.isPlaying && s.audioLevel > Math.max(0.2, 3 * quietLevel);
    });
    await engineHears(Math.max(0.2, 3 * quietLevel), 0.8);
    const loud = await sample();
    await tv.screenshot({ path: join(results, 'tv_dance_loud.png') });
    assert.ok(loud.energy > quiet.energy + 0.25, `energy loud ${loud.energy} vs quiet ${quiet.energy}`);
    assert.ok(loud.brightness > quiet.brightness * 1.1, `brightness loud ${loud.brightness} vs quiet ${quiet.brightness}`);
  });

  // Chooses a preset in the picker as the DJ would and waits until the preview frame draws it.
  async function choose(category, index, id) {
    const btn = category === 'dance' ? '#tvDanceBtn' : '#tvRomanceBtn';
    if ((await tvState()).tv.mode !== category) {
      await page.click(btn);
      await until(`${category} mode`, async () => (await tvState()).tv.mode === category);
      await until('the panel to follow', () => page.evaluate((c) => state.boothTV.mode === c, category));
    }
    await page.click(btn);
    await page.waitForSelector('#tvVisualPicker:not([hidden])');
    await page.locator('#tvPickerTiles .tv-tile').nth(index).click();
    await page.waitForSelector('#tvVisualPicker', { state: 'hidden' });
    await until(`${id} in the preview frame`, async () => {
      const d = await shownDraw(preview());
      return d && d.mode === category && d.preset === id;
    });
  }

  test('every preset chosen from the panel shows in the preview frame (contact sheet saved)', async () => {
    const s = (await tvState()).tv;
    const all = [...s.dancePresets.map((p, i) => ['dance', i, p]), ...s.romancePresets.map((p, i) => ['romance', i, p])];
    assert.equal(all.length, 16);
    const shots = [];
    for (const [category, i, p] of all) {
      await choose(category, i, p.id);
      assert.equal((await tvState()).tv[category === 'dance' ? 'dancePreset' : 'romancePreset'], p.id);
      await until('the on-air label', async () => (await page.textContent('#tvOnAir')).endsWith(p.name.toUpperCase()));
      await crossfadeOver();
      const before = (await shownDraw(preview())).frames;
      const look = await canvasLook(preview());
      assert.ok(look.mean > 4, `${p.id} paints the preview (mean ${look.mean})`);
      await until(`${p.id} animating`, async () => (await shownDraw(preview())).frames > before + 5);
      const png = await page.locator('#tvPreviewFrame').screenshot();
      shots.push({ label: `${category} \u00b7 ${p.name}`, b64: png.toString('base64') });
    }
    const sheet = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    const cells = shots.map((s) => `<figure><img src="data:image/png;base64,${s.b64}"><figcaption>${s.label}</figcaption></figure>`).join('');
    await sheet.setContent(`<body style="margin:10px;background:#111;color:#ddd;font:13px sans-serif">
      <div style="display:grid;grid-template-columns:repeat(4,1fr);gap:10px">${cells}</div>
      <style>figure{margin:0}img{width:100%;display:block;border-radius:4px}figcaption{padding:3px 0}</style></body>`);
    await sheet.screenshot({ path: join(results, 'tv_presets_contact_sheet.png'), fullPage: true });
    await sheet.close();
    writeFileSync(join(results, 'tv_presets.txt'), shots.map((s) => s.label).join('\n') + '\n');
  });

  test('romance shows the couple\u2019s names over the visual; Show Names off hides them', async () => {
    await choose('romance', 4, 'moonlit_water');
    const overlay = async (frame) => frame.evaluate(() => {
      const o = document.getElementById('romanceOverlay');
      return { visible: !o.classList.contains('hidden') && getComputedStyle(o).display !== 'none', names: o.querySelector('.names').textContent };
    });
    await until('names over the romance visual', async () => (await overlay(tv)).visible);
    const couple = (await tvState()).tv.coupleText;
    assert.ok((await overlay(tv)).names.length > 0);
    for (const name of couple.split('&').map((n) => n.trim())) assert.ok((await overlay(tv)).names.includes(name), `${name} shown`);
    await tv.screenshot({ path: join(results, 'tv_romance_names.png') });
    await page.click('#tvRomanceBtn');
    await page.waitForSelector('#tvPickerNamesLabel:not([hidden])');
    assert.equal(await page.isChecked('#tvPickerNames'), true);
    await page.uncheck('#tvPickerNames');
    await until('show-names off', async () => (await tvState()).tv.romanceShowNames === false);
    await until('the names hidden', async () => !(await overlay(tv)).visible);
    await page.check('#tvPickerNames');
    await until('the names back', async () => (await overlay(tv)).visible);
    await page.click('#tvPickerClose');
  });

  test('bezel controls: holding REACT + climbs to 250 and stops, BRIGHT and SPEED reach the program', async () => {
    await choose('dance', 0, 'neon_spectrum');
    await until('REACT usable', async () => !(await page.isDisabled('#tvReactPlus')));
    const plus = await page.locator('#tvReactPlus').boundingBox();
    await page.mouse.move(plus.x + plus.width / 2, plus.y + plus.height / 2);
    await page.mouse.down();
    await until('REACT at 250', async () => (await page.textContent('#tvReactValue')) === '250%', 10000);
    await delay(300);
    await page.mouse.up();
    assert.equal(await page.isDisabled('#tvReactPlus'), true);
    await until('the program at 250', async () => (await tvState()).tv.reactivity === 250);
    await page.click('#tvReactValue');
    await until('reactivity reset', async () => (await tvState()).tv.reactivity === 100);

    await page.click('#tvBrightMinus');
    await until('brightness 95', async () => (await tvState()).tv.brightness === 95);
    await page.click('#tvBrightValue');
    await until('brightness 100', async () => (await tvState()).tv.brightness === 100);

    await page.click('#tvSpeedPlus');
    await until('speed 1.25', async () => (await tvState()).tv.visualSpeed === 1.25);
    await until('speed shown', async () => (await page.textContent('#tvSpeedValue')) === '1.25x');
    await page.click('#tvSpeedValue');
    await until('speed 1.0', async () => (await page.textContent('#tvSpeedValue')) === '1.0x');
    await page.screenshot({ path: join(results, 'tv_panel.png') });
  });

  test('the picker is dragged by its header, stays 6 pixels inside the window and closes with every dialog', async () => {
    await page.click('#tvDanceBtn');
    await page.waitForSelector('#tvVisualPicker:not([hidden])');
    const head = await page.locator('#tvPickerTitle').boundingBox();
    await page.mouse.move(head.x + 10, head.y + 5);
    await page.mouse.down();
    await page.mouse.move(head.x + 900, head.y + 60, { steps: 6 });
    await page.mouse.up();
    const box = await page.locator('#tvVisualPicker').boundingBox();
    assert.equal(Math.round(box.x + box.width), 1280 - 6);
    assert.ok(box.y > 36, 'moved down with the pointer');
    await page.click('#tvPickerClose');
    await page.click('#tvDanceBtn');
    const again = await page.locator('#tvVisualPicker').boundingBox();
    assert.deepEqual([Math.round(again.x), Math.round(again.y)], [Math.round(box.x), Math.round(box.y)], 'the position is remembered');
    // Escape closes every dialog, the picker with them.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#tvVisualPicker', { state: 'hidden' });
  });
}
