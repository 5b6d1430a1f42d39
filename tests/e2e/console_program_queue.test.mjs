// The console page on the real program: tracks loaded by upload and by drop, played into a private
// PulseAudio null sink, paused, skipped, sought, reordered, removed, sections switched, a refused
// command in the overlay, the keyboard, markup in a file name, and the end of the program 2.5 s
// after its last page closed. One program serves the whole file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { browserSuite, consoleSession, sinkRmsUntil, snapshotsTaken, writeTones, waitFor } from './lib/harness.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results');

browserSuite('console program', suite);

function suite() {
  const session = consoleSession();
  let world;
  let program;
  let page;
  const { pageErrors } = session;
  let tones;

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start({
      prepare: (w) => {
        tones = writeTones(w, {
          first: ['01 - First Light - The Tones.wav', { seconds: 60, freq: 440 }],
          second: ['Second Wind.wav', { seconds: 60, freq: 660 }],
          markup: ['<img src=x onerror=alert(1)> & <b>Tune.wav', { seconds: 20, freq: 550 }],
          third: ['Third Dance.wav', { seconds: 20, freq: 330 }],
          entrance: ['Entrance Groove.wav', { seconds: 60, freq: 392 }],
        });
        tones.notes = join(w.root, 'media', 'notes.txt');
      },
    });
    ({ world, program, page } = session);
  });

  after(() => session.stop());

  const snapshot = () => session.snapshot();
  const until = (what, fn, timeoutMs = 8000) => waitFor(what, fn, { timeoutMs, everyMs: 50 });

  // Drops files on the queue pane as the operator would, with the bytes of files on disk.
  async function dropFiles(paths) {
    const files = paths.map((p) => ({ name: p.split('/').pop(), b64: existsSync(p) ? readFileSync(p).toString('base64') : '' }));
    await page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const f of list) {
        const bin = atob(f.b64);
        const bytes = new Uint8Array(bin.length);
        for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
        dt.items.add(new File([bytes], f.name));
      }
      const pane = document.getElementById('queuePane');
      pane.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true, cancelable: true }));
      pane.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, files);
  }

  async function overlayText() {
    await page.waitForSelector('#bigErrorOverlay:not([hidden])');
    return page.textContent('#bigErrorMessage');
  }

  async function dismissOverlay() {
    await page.click('#bigErrorOk');
    await page.waitForSelector('#bigErrorOverlay', { state: 'hidden' });
  }

  test('tracks load by upload and by drop; markup in a file name is shown literally', async () => {
    const uploaded = await page.evaluate(async (b64) => {
      const bin = atob(b64);
      const bytes = new Uint8Array(bin.length);
      for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
      const res = await fetch('/api/upload-track', {
        method: 'POST',
        headers: { 'X-Filename': encodeURIComponent('01 - First Light - The Tones.wav') },
        body: bytes,
      });
      return res.status;
    }, readFileSync(tones.first).toString('base64'));
    assert.equal(uploaded, 200);
    await dropFiles([tones.notes, tones.second, tones.markup]);
    await until('three rows', async () => (await page.locator('#queueList .q-row').count()) === 3);
    const s = await snapshot();
    const markup = '<img src=x onerror=alert(1)> & <b>Tune';
    assert.deepEqual(s.queue.map((t) => t.title), ['01 - First Light - The Tones', 'Second Wind', markup]);
    assert.deepEqual(await page.locator('#queueList .q-song').allTextContents(), ['First Light', 'Second Wind', markup]);
    assert.equal(await page.locator('#queueList b, #queueList img').count(), 0);
    assert.equal(await page.textContent('#queueCount'), '3 tracks');
  });

  test('play sounds in the sink, pause silences it, Space resumes', async () => {
    await page.click('#startQueueBtn');
    await until('playing', async () => (await snapshot()).audio.isPlaying);
    await page.waitForSelector('#queueList .q-row.state-playing');
    const heard = await sinkRmsUntil(world, { above: 0.05 });
    assert.ok(heard > 0.05, `the first track is heard (rms ${heard})`);
    await page.screenshot({ path: join(results, 'program_playing.png') });
    await page.click('#playPauseBtn');
    await until('paused', async () => (await snapshot()).audio.isPaused);
    await page.waitForSelector('#playPauseBtn.is-paused');
    const quiet = await sinkRmsUntil(world, { below: 0.01 });
    assert.ok(quiet < 0.01, `silence while paused (rms ${quiet})`);
    await page.keyboard.press('Space');
    await until('playing again', async () => (await snapshot()).audio.isPlaying);
  });

  test('seek moves the playing track; Ctrl+F does not fade the music', async () => {
    await page.locator('#seekSlider').fill('30');
    await until('at 30 s', async () => {
      const e = (await snapshot()).audio.elapsedSec;
      return e >= 29.5 && e < 34;
    });
    await page.keyboard.press('Control+f');
    await delay(400);
    const s = await snapshot();
    assert.equal(s.audio.isFadingOut, false);
    assert.equal(s.audio.isPlaying, true);
  });

  test('skip moves to the next track; live mode takes the skipped one out of the queue', async () => {
    await page.click('#skipBtn');
    await until('the second track', async () => {
      const s = await snapshot();
      return s.queue.length === 2 && s.queue[0].title === 'Second Wind' && s.audio.currentTrack === 'Second Wind';
    });
    await until('its title shown', async () => (await page.textContent('#npTitle')) === 'Second Wind');
    const heard = await sinkRmsUntil(world, { above: 0.05 });
    assert.ok(heard > 0.05, `the second track is heard (rms ${heard})`);
  });

  test('drag reordering below the playing track', async () => {
    // A new file: a dropped copy of a played one is refused in live mode.
    await dropFiles([tones.third]);
    await until('three rows', async () => (await page.locator('#queueList .q-row').count()) === 3);
    const before = (await snapshot()).queue.map((t) => t.title);
    const last = await page.locator('#queueList .q-row').nth(2).boundingBox();
    const target = await page.locator('#queueList .q-row').nth(1).boundingBox();
    await page.mouse.move(last.x + 120, last.y + last.height / 2);
    await page.mouse.down();
    for (let k = 1; k <= 8; k++) {
      await page.mouse.move(last.x + 120, last.y + last.height / 2 + ((target.y + 3 - last.y - last.height / 2) * k) / 8);
      await delay(20);
    }
    await delay(60);
    await page.mouse.up();
    await until('the order changed', async () => (await snapshot()).queue[1].title === before[2]);
    assert.equal((await snapshot()).queue[2].title, before[1]);
    const shown = async (order) => JSON.stringify(await page.locator('#queueList .q-song').allTextContents()) ===
      JSON.stringify(await page.evaluate((ts) => ts.map((t) => parseDisplayTitle(t).song), order));
    await until('the rows follow', () => shown([before[0], before[2], before[1]]));

    // A move made elsewhere (same length, another order) reaches the rows through the poll alone.
    const res = await fetch(`${program.url}/api/move`, { method: 'POST', body: JSON.stringify({ index: 2, delta: -1 }) });
    assert.equal(res.status, 200);
    assert.deepEqual((await snapshot()).queue.map((t) => t.title), before);
    await until('the rows follow the poll', () => shown(before));
  });

  test('remove with confirmation', async () => {
    const rows = await page.locator('#queueList .q-row').count();
    await page.locator('#queueList .q-row').last().locator('.q-remove').click();
    await page.waitForSelector('#deleteTrackModal.open');
    await page.screenshot({ path: join(results, 'program_delete_confirm.png') });
    await page.click('#deleteConfirmBtn');
    await until('one row fewer', async () => (await snapshot()).queue.length === rows - 1);
  });

  test('F fades the music out', async () => {
    await page.keyboard.press('f');
    await until('fading', async () => {
      const a = (await snapshot()).audio;
      return a.isFadingOut || a.isFadePaused;
    });
  });

  test('a refused command shows the program\'s error in the overlay', async () => {
    await page.evaluate(() => postJSON('/api/play', { index: 99 }));
    assert.equal(await overlayText(), 'track index out of range');
    await page.screenshot({ path: join(results, 'program_error_overlay.png') });
    await dismissOverlay();
  });

  test('switching sections from the timeline', async () => {
    await page.click('#timelineList .tl-row:nth-child(7)');
    await until('Dinner active', async () => (await snapshot()).activeSection === 'Dinner');
    await until('Dinner shown', async () => (await page.textContent('#queueSectionName')) === 'Dinner');
    assert.equal(await page.locator('#queueList .q-empty').count(), 1);
    await page.screenshot({ path: join(results, 'program_dinner.png') });
    await page.click('#timelineList .tl-row:nth-child(3)');
    await until('back in Cocktail Hour', async () => (await snapshot()).activeSection === 'Cocktail Hour');
  });

  test('the deck speaks of the playing section: "Entrance Groove" in Introductions while Dinner is shown', async () => {
    // The fade above left a track paused.
    assert.equal((await fetch(`${program.url}/api/stop`, { method: 'POST', body: '{}' })).status, 200);
    await page.click('#timelineList .tl-row:nth-child(4)');
    await until('Introductions shown', async () => (await page.textContent('#queueSectionName')) === 'Introductions');
    await dropFiles([tones.entrance]);
    await until('its row', async () => (await page.locator('#queueList .q-row').count()) === 1);
    await page.click('#startQueueBtn');
    await until('playing', async () => (await snapshot()).audio.currentTrack === 'Entrance Groove');
    await page.click('#timelineList .tl-row:nth-child(7)');
    await until('Dinner shown', async () => (await page.textContent('#queueSectionName')) === 'Dinner');
    await snapshotsTaken(page, 2);
    const deck = () => page.evaluate(() => ['npTitle', 'npSection', 'modeBadge'].map((id) => document.getElementById(id).textContent));
    assert.deepEqual(await deck(), ['Entrance Groove', 'Introductions', 'Intro Loop 3.5s']);
    assert.match(await page.getAttribute('#modeBadge', 'class'), /kind-loop/);
    await page.locator('#bottomDeck').screenshot({ path: join(results, 'program_deck_playing_section.png') });
    await page.click('#modeBadge');
    await until('the Introductions answer', async () => (await snapshot()).statusMessage ===
      'Introductions uses dedicated High-Energy Seamless Loop (3.5s equal-power crossfade, 0:20 loop-in)');
    const s = await snapshot();
    assert.deepEqual(['Introductions', 'Dinner'].map((n) => s.sections.find((x) => x.name === n).transitionMode), ['Intro Loop', '1s Gap']);
    assert.equal(s.audio.isPlaying, true);
    await page.dblclick('#stopBtn');
    await until('stopped', async () => !(await snapshot()).audio.isPlaying);
    await until('the deck on Dinner', async () => (await page.textContent('#npSection')) === 'Dinner');
    assert.equal(await page.textContent('#modeBadge'), '1s Gap');
  });

  test('the program ends 2.5 s after its last page closes', async () => {
    assert.deepEqual(pageErrors, []);
    await page.reload();
    await page.waitForFunction(() => typeof state !== 'undefined' && state !== null);
    await delay(3000);
    assert.equal(program.proc.exitCode, null, 'a reload does not end the program');
    const closedAt = Date.now();
    await page.close({ runBeforeUnload: true });
    const { code } = await program.exited;
    const waited = Date.now() - closedAt;
    assert.equal(code, 0);
    assert.ok(waited >= 2000, `ended after ${waited} ms, before the grace time`);
    assert.ok(waited < 8000, `ended only after ${waited} ms`);
  });
}
