// The pad strip and the master audio deck of the console on the real program: double press plays
// a pad and a single press stops it, the stop guard swallows the next press, the volume button
// repeats while held and the poll keeps its value, equaliser presets reach the program, and the
// meter's microphone source with Chromium's fake microphone posts levels (or, without a capture
// facility or with a refusal, stays on App). One program serves the whole file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { browserSuite, consoleSession, meterDrawn, postCommand, sinkRmsUntil, snapshotsTaken, waitFor, writeTones } from './lib/harness.mjs';

const results = join(import.meta.dirname, 'test-results');
browserSuite('audio deck console', suite);

function suite() {
  const session = consoleSession();
  let program;
  let page;
  let music;
  const { pageErrors } = session;

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start({
      browserArgs: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'],
      prepare: (w) => {
        ({ music } = writeTones(w, { music: ['Dance Floor.wav', { seconds: 120, amplitude: 0.2 }] }));
      },
    });
    ({ program, page } = session);
  });

  after(() => session.stop());

  const openConsole = (initScript) => session.openPage({ initScript });
  const snapshot = () => session.snapshot();
  const until = (what, fn, timeoutMs = 8000) => waitFor(what, fn, { timeoutMs, everyMs: 40 });
  const postsTo = (path, since = 0) => session.postsTo(path, since);
  const pad = (n) => page.locator(`#sfxPads .sfx-pad[data-slot="${n}"]`);
  const hasClass = (loc, cls) => loc.evaluate((el, c) => el.classList.contains(c), cls);
  // Presses with the mouse at a place measured once: a locator's click first waits for the pad to
  // settle, which on a loaded machine can outlast the 400 ms double-press window.
  const padCentre = {};
  const press = async (n) => {
    if (!padCentre[n]) {
      const b = await pad(n).boundingBox();
      padCentre[n] = { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    }
    await page.mouse.click(padCentre[n].x, padCentre[n].y);
  };

  test('pads: one press arms, two play, a press while playing stops, the guard swallows the next', async () => {
    assert.deepEqual(await page.$$eval('#sfxPads .sfx-pad .pad-label', (els) => els.map((e) => e.textContent)),
      ['Dub Siren', 'Laser Burst', '808 Bass Drop', 'Drumroll', 'Toast & Kiss', 'Crowd Cheer']);
    assert.equal(await page.textContent('#sfxStrip .strip-hint'), '(2\u00d7 click)');
    // The arm lasts 400 ms, which a loaded machine can outlast between the press and a later look:
    // the page itself records whether the pad was armed.
    await pad(6).evaluate((el) => {
      window.__pad6Armed = false;
      new MutationObserver(() => { if (el.classList.contains('armed')) window.__pad6Armed = true; })
        .observe(el, { attributes: true, attributeFilter: ['class'] });
    });
    const start = Date.now();
    await press(6);
    await until('pad 6 to arm', () => page.evaluate(() => window.__pad6Armed));
    await until('the arm to lapse', async () => !(await hasClass(pad(6), 'armed')));
    assert.ok(Date.now() - start >= 400, 'the arm lasted its 400 ms');
    assert.equal(postsTo('/api/sfx/trigger', start).length, 0, 'a single press plays nothing');

    await press(6);
    await delay(100);
    await press(6);
    await until('the program to play pad 6', async () => (await snapshot()).sfxActive[5]);
    await until('the trigger request seen', () => postsTo('/api/sfx/trigger', start).length > 0);
    assert.equal(postsTo('/api/sfx/trigger', start).length, 1);
    assert.equal(await hasClass(pad(6), 'playing'), true);
    assert.equal(await pad(6).getAttribute('title'), 'SFX 6 playing \u2014 single-click to stop');
    await page.locator('#sfxStrip').screenshot({ path: join(results, 'sfx_strip_playing.png') });

    const stopAt = Date.now();
    await press(6);
    await press(6); // inside the 260 ms guard: swallowed
    await until('pad 6 to stop', async () => !(await snapshot()).sfxActive[5]);
    await until('the stop request seen', () => postsTo('/api/sfx/stop', stopAt).length > 0);
    await delay(200);
    assert.equal(postsTo('/api/sfx/stop', stopAt).length, 1);
    assert.equal(await hasClass(pad(6), 'playing'), false);
    assert.equal(await hasClass(pad(6), 'armed'), false, 'the guarded press did not arm the pad');
    assert.equal(postsTo('/api/sfx/trigger', stopAt).length, 0);
    assert.deepEqual(pageErrors, []);
  });

  test('music playing, a double click on "Laser Burst": once it has ended Space pauses the music', async () => {
    const res = await fetch(new URL('/api/upload-track', program.url), {
      method: 'POST', body: readFileSync(music), headers: { 'X-Filename': 'Dance Floor.wav' },
    });
    assert.equal(res.status, 200);
    await postCommand(program.url, '/api/play', { index: 0 });
    await sinkRmsUntil(session.world, { above: 0.05, timeoutMs: 30000 });
    const since = Date.now();
    assert.equal(await pad(2).textContent(), '2Laser Burst');
    const b = await pad(2).boundingBox();
    await page.mouse.dblclick(b.x + b.width / 2, b.y + b.height / 2);
    await until('the program to play "Laser Burst"', async () => (await snapshot()).sfxActive[1]);
    await until('"Laser Burst" to end', async () => !(await snapshot()).sfxActive[1], 15000);
    await until('the pad idle again', async () => !(await hasClass(pad(2), 'playing')));
    await page.keyboard.press('Space');
    await until('the music paused', async () => (await snapshot()).audio.isPaused);
    const quiet = await sinkRmsUntil(session.world, { below: 0.01 });
    assert.ok(quiet < 0.01, `the music fell silent (rms ${quiet})`);
    await page.keyboard.press('Space');
    await until('the music again', async () => (await snapshot()).audio.isPlaying);
    assert.equal(postsTo('/api/sfx/trigger', since).length, 1, 'Space did not fire the pad again');
    assert.equal(postsTo('/api/sfx/stop', since).length, 0, 'Space did not stop the pad');
    assert.equal(postsTo('/api/toggle', since).length, 2);
    await postCommand(program.url, '/api/stop');
  });

  test('a pad set to custom without a file shows a dash and is disabled; the set-up step restores it', async () => {
    await page.evaluate(() => postJSON('/api/sfx/config', { slots: [{ slot: 3, label: 'Mine', source: 'custom' }] }));
    await until('pad 3 emptied', async () => (await pad(3).textContent()) === '\u2014');
    assert.equal(await pad(3).isDisabled(), true);
    assert.equal(await pad(3).getAttribute('title'), 'SFX 3: Empty (assign in Setup \u2192 SFX Buttons)');
    await page.click('#sfxSetupBtn');
    const row = page.locator('#sfxSetupList .sfx-setup-row[data-slot="3"]');
    assert.equal(await row.locator('.sfx-setup-file').textContent(), 'No file chosen');
    await row.locator('select').selectOption('house:Vowcaster_laser_burst.wav');
    await until('pad 3 saved as Laser Burst', async () => (await snapshot()).sfxSlots[2].label === 'Laser Burst');
    await until('the strip follows', async () => (await pad(3).textContent()) === '3Laser Burst');
    await until('the row follows', async () => (await row.locator('.sfx-setup-file').textContent()) === 'Bundled');
    await page.locator('#wizardModal .modal-card').screenshot({ path: join(results, 'sfx_setup_step.png') });
    await page.click('#sfxResetDefaults');
    await until('defaults back', async () => (await snapshot()).sfxSlots[2].label === '808 Bass Drop');
    await page.evaluate(() => closeAllModals());
  });

  test('volume: holding "\u2212" repeats, the poll keeps the value, "+" stops at 100', async () => {
    const box = await page.locator('#masterVolDown').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    // The press takes one step; the repeat takes the rest.
    await until('the hold to repeat', async () => Number(await page.textContent('#masterVolValue')) <= 96);
    await page.mouse.up();
    const shown = Number(await page.textContent('#masterVolValue'));
    assert.ok(shown <= 96 && shown >= 80, `the hold repeated (shown ${shown})`);
    // Three polls once the readout no longer holds its own value against the program's.
    await snapshotsTaken(page, 3, await page.evaluate(() => AudioDeckModel.VOLUME_SYNC_LOCK_MS));
    assert.equal(Number(await page.textContent('#masterVolValue')), shown, 'the poll did not move the readout');
    assert.equal((await snapshot()).audio.volume, shown, 'the program has the last step');

    await page.evaluate(() => postJSON('/api/volume', { volume: 99 }));
    await until('99 shown', async () => (await page.textContent('#masterVolValue')) === '99');
    const up = await page.locator('#masterVolUp').boundingBox();
    await page.mouse.move(up.x + up.width / 2, up.y + up.height / 2);
    await page.mouse.down();
    await until('100 shown', async () => (await page.textContent('#masterVolValue')) === '100');
    assert.equal(await page.locator('#masterVolUp').isDisabled(), true);
    await page.mouse.up();
    await until('the program at 100', async () => (await snapshot()).audio.volume === 100);
    await snapshotsTaken(page, 3, await page.evaluate(() => AudioDeckModel.VOLUME_SYNC_LOCK_MS));
    assert.equal(await page.textContent('#masterVolValue'), '100');
  });

  test('equaliser: presets reach the snapshot, the knobs show them, four wheel notches give +2', async () => {
    await page.click('#eqPresets [data-preset="dinner"]');
    await until('the dinner curve in the program', async () => {
      const a = (await snapshot()).audio;
      return a.eqBassDb === 0 && a.eqMidDb === -2 && a.eqTrebleDb === -3;
    });
    assert.deepEqual(await page.$$eval('#eqKnobs .knob-value', (els) => els.map((e) => e.textContent)), ['0', '-2', '-3']);
    assert.equal(await hasClass(page.locator('#eqPresets [data-preset="dinner"]'), 'active'), true);
    await page.click('#eqPresets [data-preset="flat"]');
    await until('flat', async () => (await snapshot()).audio.eqTrebleDb === 0);

    // Four notches in one go: one request leaves 45 ms after the first, carrying their sum.
    const since = Date.now();
    await page.evaluate(() => {
      const knob = document.querySelector('#eqKnobs .eq-knob[data-band="bass"]');
      for (let i = 0; i < 4; i++) knob.dispatchEvent(new WheelEvent('wheel', { deltaY: -100, bubbles: true, cancelable: true }));
    });
    assert.equal(await page.textContent('#eqKnobs .eq-knob[data-band="bass"] .knob-value'), '+2');
    await until('the bass at +2', async () => (await snapshot()).audio.eqBassDb === 2);
    // The browser's request event can reach this process after the program has applied it.
    await until('the request of the notches', () => postsTo('/api/audio/eq', since).length > 0);
    await delay(200);
    const sent = postsTo('/api/audio/eq', since);
    assert.equal(sent.length, 1, 'the notches were sent together');
    assert.deepEqual(JSON.parse(sent[0].body), { bassDb: 2, midDb: 0, trebleDb: 0 });
    await page.locator('#bottomDeck').screenshot({ path: join(results, 'audio_deck.png') });
    await page.locator('#eqKnobs .eq-knob[data-band="bass"] .knob').dblclick();
    await until('the bass reset', async () => (await snapshot()).audio.eqBassDb === 0);
  });

  test('Mic with the fake microphone posts levels about 20 times a second and the meter moves', async () => {
    await page.click('#meterMicBtn');
    await until('the mic caption', async () => (await page.textContent('#meterCaption')) === 'SOUND LEVEL \u00b7 LIVE MIC');
    await until('the program on mic', async () => (await snapshot()).meter.source === 'mic');
    // The pace is read on the page's own clock: on a loaded machine the request events reach this
    // process bunched together.
    const from = Date.now();
    await page.evaluate(() => {
      const post = window.postPlain;
      window.__micSentAt = [];
      window.postPlain = (route, body) => {
        if (route === '/api/meter/mic-telemetry' && window.__micSentAt.push(performance.now()) === 13) window.postPlain = post;
        return post(route, body);
      };
    });
    const sentAt = await until('13 telemetry posts', async () => {
      const at = await page.evaluate(() => window.__micSentAt);
      return at.length >= 13 && at;
    });
    const gaps = sentAt.slice(1).map((t, i) => t - sentAt[i]).sort((a, b) => a - b);
    assert.ok(gaps[6] >= 40 && gaps[6] <= 85, `telemetry every ${gaps[6]} ms (median of ${gaps.map(Math.round)})`);
    await until('the fake microphone heard', () => postsTo('/api/meter/mic-telemetry', from).some((r) => JSON.parse(r.body).level > 0.01));
    await until('the meter to move', async () => (await meterDrawn(page)).shown > 0.01);
    await until('the program to hold microphone levels', async () => (await snapshot()).meter.level > 0.01);
    await page.locator('#meterBox').screenshot({ path: join(results, 'meter_mic.png') });

    // A reload follows the source the program kept.
    await page.reload();
    await page.waitForFunction(() => typeof state !== 'undefined' && state !== null);
    await until('the mic again after the reload', async () => (await page.textContent('#meterCaption')) === 'SOUND LEVEL \u00b7 LIVE MIC');

    await page.click('#meterAppBtn');
    await until('the program on app', async () => (await snapshot()).meter.source === 'app');
    await delay(200);
    const quietFrom = Date.now();
    await delay(400);
    assert.equal(postsTo('/api/meter/mic-telemetry', quietFrom).length, 0, 'no telemetry on App');
  });

  test('Mic without a capture facility, or refused, stays on App with the overlay', async () => {
    const cases = [
      [() => Object.defineProperty(navigator, 'mediaDevices', { value: undefined }),
        'USB microphone capture is unavailable in this browser. Staying on internal App audio.'],
      [() => { navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('denied', 'NotAllowedError')); },
        'Microphone access is unavailable or was denied. Staying on internal App audio.'],
    ];
    // A page that cannot capture, loaded while the program meters the microphone, puts it back on App.
    await fetch(`${program.url}/api/meter/source`, { method: 'POST', body: JSON.stringify({ source: 'mic' }) });
    const blind = await openConsole(cases[0][0]);
    await until('the program back on app', async () => (await snapshot()).meter.source === 'app');
    await blind.context().close();
    for (const [init, message] of cases) {
      const p = await openConsole(init);
      await p.click('#meterMicBtn');
      await p.waitForSelector('#bigErrorOverlay:not([hidden])', { timeout: 5000 });
      assert.equal((await p.textContent('#bigErrorMessage')).trim(), message);
      assert.equal(await p.textContent('#meterCaption'), 'SOUND LEVEL \u00b7 APP');
      assert.equal(await p.locator('#meterAppBtn').evaluate((el) => el.classList.contains('active-app')), true);
      assert.equal((await snapshot()).meter.source, 'app');
      await p.context().close();
    }
  });
}
