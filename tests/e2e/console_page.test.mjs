// The console page in headless Chromium against the stand-in server of lib/fake_server.mjs: what
// it sends for each control, what it shows for each snapshot, and its once-only and ordering rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

const here = import.meta.dirname;
const results = join(here, 'test-results');
const chromium = '/usr/bin/chromium';

function whyNot() {
  if (!existsSync(chromium)) return `${chromium} is not installed`;
  if (!existsSync(join(here, 'node_modules', 'playwright-core'))) return 'tests/e2e/node_modules is missing (npm ci in tests/e2e)';
  return null;
}

const skip = whyNot();
if (skip) {
  console.log(`# skipping the console page tests: ${skip}`);
  test('console page in Chromium', { skip }, () => {});
} else {
  suite();
}

function suite() {
  let browser;
  let pageHtml;
  let harness;
  let FakeConsoleServer;
  let track;

  before(async () => {
    ({ FakeConsoleServer, track } = await import('./lib/fake_server.mjs'));
    const { assemblePage } = await import('./lib/fake_server.mjs');
    harness = await import('./lib/harness.mjs');
    pageHtml = assemblePage();
    browser = await harness.launchBrowser();
    mkdirSync(results, { recursive: true });
  });

  after(async () => {
    if (browser) await browser.close();
  });

  // A page on a fresh stand-in whose model `setup` prepared; page errors fail the test.
  async function openConsole(t, setup, viewport = { width: 1280, height: 820 }, { hasTouch = false } = {}) {
    const fake = await new FakeConsoleServer({ page: pageHtml }).start();
    if (setup) setup(fake);
    const page = await browser.newPage({ viewport, hasTouch });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    t.after(async () => {
      await page.close().catch(() => {});
      await fake.stop();
      assert.deepEqual(errors, [], 'the page threw');
    });
    await page.goto(fake.url);
    await page.waitForSelector('#timelineList .tl-row');
    await waitFor('the first snapshot', () => page.evaluate(() => state !== null));
    return { fake, page };
  }

  const waitFor = (what, fn, timeoutMs = 4000) => harness.waitFor(what, fn, { timeoutMs, everyMs: 25 });

  async function sentTo(fake, route, n = 1) {
    await waitFor(`${n} request(s) to ${route}`, () => fake.commandsTo(route).length >= n);
    return fake.commandsTo(route);
  }

  // Nothing of `route` may arrive within a few polls.
  async function nothingSentTo(fake, route) {
    await delay(350);
    assert.deepEqual(fake.commandsTo(route), [], `unexpected ${route}`);
  }

  async function overlayText(page) {
    await page.waitForSelector('#bigErrorOverlay:not([hidden])');
    return page.textContent('#bigErrorMessage');
  }

  const overlayHidden = (page) => page.evaluate(() => document.getElementById('bigErrorOverlay').hidden);

  const fiveTracks = (fake) => fake.setQueue(['/m/01 - Alpha - One.mp3', '/m/02. Bravo.mp3', '/m/Charlie - Three.wav', '/m/Delta.mp3', '/m/Echo.mp3']);

  // Rows are rebuilt when a reply changes them, so a box is taken again if its row was replaced.
  async function rowBox(page, i) {
    return waitFor(`row ${i}`, () => page.locator('#queueList .q-row').nth(i).boundingBox());
  }

  async function drag(page, from, toY, { steps = 8 } = {}) {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    for (let k = 1; k <= steps; k++) {
      await page.mouse.move(from.x, from.y + ((toY - from.y) * k) / steps);
      await delay(20);
    }
    await delay(60);
    await page.mouse.up();
  }

  test('renders the snapshot: timeline, queue rows with states, now playing, times', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.playIndex(1);
      f.model.audio.elapsedSec = 61;
    });
    assert.equal(await page.locator('#timelineList .tl-row').count(), 9);
    assert.equal(await page.textContent('#timelineList .tl-row.active .tl-name'), 'Cocktail Hour');
    assert.deepEqual(await page.locator('#timelineList .tl-tag').allTextContents(),
      ['1s Gap', 'Pause', '1s Gap', 'Loop', 'Pause', 'Pause', '1s Gap', '6s Fade', 'Pause']);
    const classes = await page.locator('#queueList .q-row').evaluateAll((rows) => rows.map((r) => r.className.match(/state-(\w+)/)[1]));
    assert.deepEqual(classes, ['played', 'playing', 'next', 'normal', 'normal']);
    assert.deepEqual(await page.locator('#queueList .q-row').first().locator('.q-song, .q-artist').allTextContents(), ['Alpha', 'One']);
    assert.deepEqual(await page.locator('#queueList .q-pill').allTextContents(), ['PLAYED', 'PLAYING', 'NEXT UP']);
    assert.equal(await page.locator('#queueList .q-row').nth(1).locator('.q-remove').isDisabled(), true);
    assert.equal(await page.textContent('#queueCount'), '5 tracks');
    assert.equal(await page.textContent('#npTitle'), '02. Bravo');
    assert.equal(await page.textContent('#elapsedTime'), '01:01');
    assert.equal(await page.textContent('#remainingTime'), '-02:19');
    assert.equal(await page.textContent('#startQueueBtn'), '\u25CF Queue Running');
    assert.equal(await page.isEnabled('#skipBtn'), true);
    assert.equal(await page.textContent('#topStatus'), fake.model.status);
    await page.screenshot({ path: join(results, 'console_main.png') });
  });

  test('transport: play/pause, skip, fade, seek and the double-press stop', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    assert.equal(await page.isDisabled('#stopBtn'), true);
    await page.click('#playPauseBtn');
    await sentTo(fake, '/api/toggle');
    await page.waitForSelector('#playPauseBtn.is-playing');
    await page.click('#skipBtn');
    await sentTo(fake, '/api/next');
    await waitFor('the second row playing', async () => (await page.textContent('#npTitle')) === '02. Bravo');
    await page.click('#fadeBtn');
    assert.deepEqual((await sentTo(fake, '/api/fadeout'))[0].body, { seconds: 7 });
    await page.locator('#seekSlider').fill('42');
    assert.deepEqual((await sentTo(fake, '/api/seek'))[0].body, { seconds: 42 });
    await waitFor('the seek shown', async () => (await page.textContent('#elapsedTime')) === '00:42');
    // A press on the thumb that changes nothing must not leave the slider held.
    const sb = await page.locator('#seekSlider').boundingBox();
    const thumbX = sb.x + 7 + ((sb.width - 14) * 42) / 200;
    await page.mouse.move(thumbX, sb.y + sb.height / 2);
    await page.mouse.down();
    await page.mouse.up();
    fake.model.audio.elapsedSec = 100;
    await waitFor('the slider follows the snapshot again', async () => (await page.textContent('#elapsedTime')) === '01:40');

    await page.click('#stopBtn');
    await page.waitForSelector('#stopBtn.armed');
    await page.waitForSelector('#stopBtn:not(.armed)', { timeout: 3000 }); // the arming lapses
    await page.click('#stopBtn');
    await nothingSentTo(fake, '/api/stop');
    // The single press above must lapse before the double press below starts afresh.
    await page.waitForSelector('#stopBtn:not(.armed)');
    // Two presses at a place measured once: a locator's click first waits for the button to settle,
    // which on a loaded machine can outlast the 400 ms double-press window.
    const stop = await page.locator('#stopBtn').boundingBox();
    await page.mouse.click(stop.x + stop.width / 2, stop.y + stop.height / 2);
    await page.mouse.click(stop.x + stop.width / 2, stop.y + stop.height / 2);
    await sentTo(fake, '/api/stop');
    await page.waitForSelector('#stopBtn:disabled');
    assert.equal(fake.commandsTo('/api/stop').length, 1);
  });

  test('Start Queue, Fade & Hold, Auto-Remove, Add Audio and Clear post their routes', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    await page.click('#autoRemoveBtn');
    assert.deepEqual((await sentTo(fake, '/api/queue/auto-remove'))[0].body, { enabled: false });
    await page.waitForSelector('#autoRemoveBtn:not(.on)');
    await page.click('#startQueueBtn');
    await sentTo(fake, '/api/start-queue');
    await page.waitForSelector('#fadeHoldBtn:enabled');
    await page.click('#fadeHoldBtn');
    assert.deepEqual((await sentTo(fake, '/api/fadehold'))[0].body, { seconds: 8 });
    await page.click('#addAudioBtn');
    await sentTo(fake, '/api/add-tracks');
    await page.click('#clearQueueBtn');
    await sentTo(fake, '/api/clear-queue');
    await page.waitForSelector('#queueList .q-empty');
    assert.match(await page.textContent('#queueList'), /Queue is empty.*Click \+ Add Audio or drag & drop \.mp3 \/ \.wav files here/);
  });

  test('drag reordering: to the top, below the last, short drags and own slots', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    const last = await rowBox(page, 4);
    const first = await rowBox(page, 0);
    await drag(page, { x: last.x + 120, y: last.y + last.height / 2 }, first.y + 4);
    assert.deepEqual((await sentTo(fake, '/api/reorder'))[0].body, { from: 4, to: 0 });
    await waitFor('the reply drawn', async () => (await page.locator('#queueList .q-song').first().textContent()) === 'Echo');
    assert.equal(await page.locator('#queueList .q-row.state-selected .q-song').textContent(), 'Echo');

    const top = await rowBox(page, 0);
    const bottom = await rowBox(page, 4);
    await drag(page, { x: top.x + 120, y: top.y + top.height / 2 }, bottom.y + bottom.height + 6);
    assert.deepEqual((await sentTo(fake, '/api/reorder', 2))[1].body, { from: 0, to: 4 });
    // Rows measured before the reply is drawn would be pressed as the rows they were.
    await waitFor('the reply drawn', async () => (await page.locator('#queueList .q-song').last().textContent()) === 'Echo');

    fake.commands.length = 0;
    const r2 = await rowBox(page, 2);
    await drag(page, { x: r2.x + 120, y: r2.y + r2.height / 2 }, r2.y + r2.height / 2 + 3, { steps: 2 });
    await page.waitForSelector('#queueList .q-row:nth-child(3).state-selected');
    await drag(page, { x: r2.x + 120, y: r2.y + 4 }, r2.y + r2.height * 0.9);
    await nothingSentTo(fake, '/api/reorder');
    assert.equal(await page.locator('#queueList .q-row.dragging').count(), 0);
    assert.equal(await page.isHidden('#dragGhost'), true);
  });

  test('drag reordering never drops above the playing row; played rows do not move', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.playIndex(1);
    });
    const last = await rowBox(page, 4);
    const first = await rowBox(page, 0);
    await drag(page, { x: last.x + 120, y: last.y + last.height / 2 }, first.y + 2);
    assert.deepEqual((await sentTo(fake, '/api/reorder'))[0].body, { from: 4, to: 2 });
    fake.commands.length = 0;
    const played = await rowBox(page, 0);
    const end = await rowBox(page, 4);
    await drag(page, { x: played.x + 120, y: played.y + played.height / 2 }, end.y + end.height);
    await nothingSentTo(fake, '/api/reorder');
    await page.waitForSelector('#queueList .q-row:first-child.state-played');

    // A click selects a played or next-up row: it shows the selection and keeps its pill and lock.
    await page.locator('#queueList .q-row').nth(0).locator('.q-song').click();
    await page.waitForSelector('#queueList .q-row:first-child.state-played.locked.selected');
    await page.locator('#queueList .q-row').nth(2).locator('.q-song').click();
    await page.waitForSelector('#queueList .q-row:nth-child(3).state-next.selected');
    assert.equal(await page.locator('#queueList .q-row.selected').count(), 1);
    assert.deepEqual(await page.locator('#queueList .q-pill').allTextContents(), ['PLAYED', 'PLAYING', 'NEXT UP']);
    await page.locator('#queueList .q-row').nth(1).locator('.q-song').click();
    await page.waitForSelector('#queueList .q-row:nth-child(2).state-playing');
    assert.equal(await page.locator('#queueList .q-row.selected').count(), 0, 'the playing row never looks selected');
  });

  test('remove with confirmation sends the current index; Cancel sends nothing', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    await page.locator('#queueList .q-row').nth(2).locator('.q-remove').click();
    await page.waitForSelector('#deleteTrackModal.open');
    assert.equal(await page.textContent('#deleteTrackName'), 'Charlie - Three');
    await waitFor('Cancel focused', () => page.evaluate(() => document.activeElement.id === 'deleteCancelBtn'));
    await page.screenshot({ path: join(results, 'console_delete_confirm.png') });
    await page.click('#deleteCancelBtn');
    await nothingSentTo(fake, '/api/remove');

    await page.locator('#queueList .q-row').nth(2).locator('.q-remove').click();
    await page.waitForSelector('#deleteTrackModal.open');
    fake.queue().splice(0, 1); // the queue changed while the dialog was open
    await harness.snapshotsTaken(page, 2);
    await page.click('#deleteConfirmBtn');
    assert.deepEqual((await sentTo(fake, '/api/remove'))[0].body, { index: 1 });
    await page.waitForSelector('#deleteTrackModal.open', { state: 'detached' });
    await waitFor('the row gone', async () => (await page.locator('#queueList .q-row').count()) === 3);
  });

  test('switching sections and cycling a section mode from the timeline', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.setQueue(['/m/Dinner Jazz.mp3'], 'Dinner');
    });
    await page.click('#timelineList .tl-row:nth-child(7)');
    assert.deepEqual((await sentTo(fake, '/api/section'))[0].body, { section: 'Dinner' });
    await waitFor('Dinner shown', async () => (await page.textContent('#queueSectionName')) === 'Dinner');
    assert.equal(await page.textContent('#queueCount'), '1 track');
    assert.equal(await page.textContent('#npSection'), 'Dinner');
    await page.click('#timelineList .tl-row:nth-child(8) .tl-tag');
    assert.deepEqual((await sentTo(fake, '/api/transition-cycle'))[0].body, { section: 'Dance Party' });
    assert.equal(fake.commandsTo('/api/section').length, 1, 'the tag does not switch sections');
    await waitFor('the new tag', async () => (await page.textContent('#timelineList .tl-row:nth-child(8) .tl-tag')) === 'Pause');
    await page.click('#modeBadge');
    assert.deepEqual((await sentTo(fake, '/api/transition-cycle', 2))[1].body, { section: '' });
  });

  test('the deck speaks of the section whose track is loaded, not of the section shown', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      f.model.activeSection = 'Introductions';
      f.setQueue(['/m/Entrance Groove.wav']);
      f.playIndex(0);
      f.setQueue(['/m/Dinner Jazz.mp3'], 'Dinner');
    });
    const deck = () => page.evaluate(() => {
      const badge = document.getElementById('modeBadge');
      return [document.getElementById('npTitle').textContent, document.getElementById('npSection').textContent,
        badge.textContent, badge.title, badge.className];
    });
    const loop = ['Intro Loop 3.5s', 'High-Energy Introductions Seamless Loop: 3.5s equal-power crossfade at -15s into 0:20', 'mode-badge kind-loop'];
    await waitFor('Introductions shown', async () => (await page.textContent('#npSection')) === 'Introductions');
    await page.click('#timelineList .tl-row:nth-child(7)');
    await waitFor('Dinner shown', async () => (await page.textContent('#queueSectionName')) === 'Dinner');
    await harness.snapshotsTaken(page, 2);
    assert.deepEqual(await deck(), ['Entrance Groove', 'Introductions', ...loop]);
    await page.click('#modeBadge');
    assert.deepEqual((await sentTo(fake, '/api/transition-cycle'))[0].body, { section: 'Introductions' });
    assert.equal(fake.model.modes.Dinner, '1s Gap', 'Dinner keeps its mode');

    // Paused it is still the music's section; stopped, the deck speaks of the section shown.
    fake.model.modes.Introductions = 'Intro Loop';
    Object.assign(fake.model.audio, { isPlaying: false, isPaused: true });
    await harness.snapshotsTaken(page, 2);
    assert.deepEqual(await deck(), ['Entrance Groove', 'Introductions', ...loop]);
    await page.dblclick('#stopBtn');
    await sentTo(fake, '/api/stop');
    await waitFor('the deck on Dinner', async () => (await page.textContent('#npSection')) === 'Dinner');
    assert.deepEqual(await deck(), ['Dinner Jazz', 'Dinner', '1s Gap', 'Click to cycle: Auto-Pause / 1s Gap / Crossfade 6s', 'mode-badge kind-gap']);
    await page.click('#modeBadge');
    assert.deepEqual((await sentTo(fake, '/api/transition-cycle', 2))[1].body, { section: '' });
  });

  test('a Spotify section: the dock replaces the queue and the deck steers Spotify', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.model.sources.Dinner = 'spotify';
      f.model.spotify = { running: true, isPlaying: true, trackTitle: 'So What', trackArtist: 'Miles Davis', isDucked: true };
    });
    await page.click('#timelineList .tl-row:nth-child(7)');
    await waitFor('the Spotify deck', async () => (await page.textContent('#npTitle')) === 'So What \u2014 Miles Davis');
    assert.equal(await page.textContent('#queueCount'), 'Spotify Companion');
    assert.equal(await page.isVisible('#spotifyDock'), true);
    assert.equal(await page.isHidden('#queueBody'), true);
    assert.equal(await page.isVisible('#npSpotifyPill'), true);
    assert.equal(await page.isVisible('#npDuckPill'), true);
    assert.equal(await page.isHidden('#modeBadge'), true);
    assert.equal(await page.isVisible('#timelineList .tl-row:nth-child(7) .tl-spotify'), true);
    assert.equal(await page.isHidden('#timelineList .tl-row:nth-child(7) .tl-tag'), true);
    await page.click('#skipBtn');
    await sentTo(fake, '/api/spotify/next');
    await page.click('#prevBtn');
    await sentTo(fake, '/api/spotify/prev');
    assert.equal(await page.isEnabled('#stopBtn'), true);
    assert.deepEqual(fake.commandsTo('/api/next'), []);
    fake.model.spotify = { running: false };
    await waitFor('not running', async () => (await page.textContent('#npTitle')) === 'Spotify Not Running \u2014 Launch Compact or Play Playlist');
    assert.equal(await page.isDisabled('#skipBtn'), true);
  });

  test('a refused command shows its error in the overlay while the poll goes on', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.playIndex(0);
      f.refuse('/api/next', 'no active playback to skip');
    });
    await page.click('#skipBtn');
    assert.equal(await overlayText(page), 'no active playback to skip');
    const polls = fake.statePolls;
    await waitFor('polls during the overlay', () => fake.statePolls >= polls + 2);
    await page.screenshot({ path: join(results, 'console_error_overlay.png') });
    await page.keyboard.press('Enter');
    assert.equal(await overlayHidden(page), true);
    fake.refuse('/api/toggle', '', 502);
    await page.click('#playPauseBtn');
    assert.equal(await overlayText(page), 'Request failed (HTTP 502)');
    await page.keyboard.press('Escape');
    assert.equal(await overlayHidden(page), true);
  });

  test('with the server gone a command shows "Connection error: "', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    await fake.stop();
    fake.stop = async () => {};
    await page.click('#playPauseBtn');
    assert.match(await overlayText(page), /^Connection error: ./);
  });

  test('queue notices and audio errors pop up once each', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    fake.publishNotice('"Alpha" was already played tonight');
    assert.equal(await overlayText(page), '"Alpha" was already played tonight');
    await page.click('#bigErrorOk');
    await delay(500);
    assert.equal(await overlayHidden(page), true, 'the same notice is not shown again');
    fake.publishNotice('"Alpha" was already played tonight');
    assert.equal(await overlayText(page), '"Alpha" was already played tonight');
    await page.click('#bigErrorOk');

    fake.model.audio.audioError = 'device unplugged';
    assert.equal(await overlayText(page), 'Audio Output Error: device unplugged');
    await page.click('#bigErrorOk');
    await delay(500);
    assert.equal(await overlayHidden(page), true);
    fake.model.audio.audioError = '';
    await harness.snapshotsTaken(page, 2);
    fake.model.audio.audioError = 'device unplugged';
    assert.equal(await overlayText(page), 'Audio Output Error: device unplugged');
  });

  test('a poll reply older than a command reply is dropped', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.setQueue(['/m/Dinner Jazz.mp3'], 'Dinner');
    });
    await page.evaluate(() => {
      window.__names = [];
      const el = document.getElementById('queueSectionName');
      new MutationObserver(() => window.__names.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
    });
    const polls = fake.statePolls;
    fake.holdNextStateReply(900);
    await waitFor('the held poll', () => fake.statePolls > polls);
    await page.click('#timelineList .tl-row:nth-child(7)');
    await sentTo(fake, '/api/section');
    // The held reply sent, and the page two snapshots past it.
    await waitFor('the held reply sent', () => fake.heldRepliesSent > 0, 8000);
    await harness.snapshotsTaken(page, 2);
    const names = await page.evaluate(() => window.__names);
    assert.deepEqual(names, ['Dinner'], 'the held reply must not bring the older section back');
  });

  test('keyboard: Space, F, Ctrl+S; chords, repeats, inputs and dialogs are left alone', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    await page.keyboard.press('Space');
    await sentTo(fake, '/api/toggle');
    await page.keyboard.press('f');
    assert.deepEqual((await sentTo(fake, '/api/fadeout'))[0].body, { seconds: 7 });
    await page.keyboard.press('Control+s');
    await sentTo(fake, '/api/project/save');

    await page.focus('#addAudioBtn');
    await page.keyboard.press('Space');
    await sentTo(fake, '/api/toggle', 2);
    await nothingSentTo(fake, '/api/add-tracks');

    fake.commands.length = 0;
    await page.keyboard.press('Control+f');
    await page.keyboard.press('Alt+f');
    await page.keyboard.press('Control+Space');
    await page.evaluate(() => {
      for (const [key, code] of [['f', 'KeyF'], [' ', 'Space']]) {
        window.dispatchEvent(new KeyboardEvent('keydown', { key, code, repeat: true, bubbles: true, cancelable: true }));
      }
    });
    await nothingSentTo(fake, '/api/fadeout');
    assert.deepEqual(fake.commandsTo('/api/toggle'), []);

    await page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'probeInput';
      document.body.appendChild(input);
    });
    await page.focus('#probeInput');
    await page.keyboard.press('Space');
    await page.keyboard.press('f');
    assert.equal(await page.inputValue('#probeInput'), ' f');
    await page.evaluate(() => document.getElementById('probeInput').blur());

    // Text entry blocks the shortcuts; a slider or a check box that has the focus does not.
    await page.evaluate(() => {
      for (const [type, id] of [['number', 'probeNumber'], ['checkbox', 'probeCheck']]) {
        const input = document.createElement('input');
        input.type = type;
        input.id = id;
        document.body.appendChild(input);
      }
      const area = document.createElement('textarea');
      area.id = 'probeArea';
      document.body.appendChild(area);
      const select = document.createElement('select');
      select.id = 'probeSelect';
      select.append(new Option('one'), new Option('two'));
      document.body.appendChild(select);
    });
    for (const id of ['probeNumber', 'probeArea', 'probeSelect']) {
      await page.focus(`#${id}`);
      await page.keyboard.press('Space');
      await page.keyboard.press('f');
      await nothingSentTo(fake, '/api/toggle');
      assert.deepEqual(fake.commandsTo('/api/fadeout'), [], id);
    }
    await page.click('#seekSlider');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'seekSlider');
    await page.keyboard.press('Space');
    await sentTo(fake, '/api/toggle');
    await page.keyboard.press('f');
    await sentTo(fake, '/api/fadeout');
    await page.focus('#probeCheck');
    await page.keyboard.press('Space');
    await sentTo(fake, '/api/toggle', 2);
    assert.equal(await page.isChecked('#probeCheck'), false, 'Space went to the music, not the check box');
    await page.evaluate(() => document.activeElement.blur());
    fake.commands.length = 0;

    await page.click('#menus .menu[data-menu="help"] .menu-title');
    await page.click('[data-cmd="shortcuts"]');
    await page.waitForSelector('#shortcutsModal.open');
    await page.keyboard.press('Space');
    await page.keyboard.press('f');
    await nothingSentTo(fake, '/api/toggle');
    assert.deepEqual(fake.commandsTo('/api/fadeout'), []);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#shortcutsModal.open', { state: 'detached' });

    fake.refuse('/api/next', 'no active playback to skip');
    await page.evaluate(() => showBigError('shown', null));
    await waitFor('OK focused', () => page.evaluate(() => document.activeElement.id === 'bigErrorOk'));
    await page.keyboard.press('Space');
    await nothingSentTo(fake, '/api/toggle');
    assert.equal(await overlayHidden(page), false, 'Space neither toggles nor presses the focused OK');
    await page.keyboard.press('Escape');
    assert.equal(await overlayHidden(page), true);
  });

  test('from 1280×720 up every timeline row and every transport control shows, and the queue scrolls', async (t) => {
    const thirty = (fake) => fake.setQueue(Array.from({ length: 30 }, (_, i) => `/m/Track ${i + 1}.mp3`));
    for (const [width, height] of [[1280, 720], [1366, 768], [1920, 1080]]) {
      const { page } = await openConsole(t, thirty, { width, height });
      await page.screenshot({ path: join(results, `console-${width}x${height}.png`) });
      const layout = await page.evaluate(() => {
        const box = (el) => el.getBoundingClientRect();
        const inside = (a, b) => a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5 && a.left >= b.left - 0.5 && a.right <= b.right + 0.5;
        const view = { top: 0, left: 0, bottom: innerHeight, right: innerWidth };
        const list = box(document.getElementById('timelineList'));
        const rows = [...document.querySelectorAll('#timelineList .tl-row')];
        const deck = box(document.getElementById('bottomDeck'));
        const controls = ['stopBtn', 'playPauseBtn', 'skipBtn', 'fadeBtn', 'seekSlider', 'startQueueBtn', 'addAudioBtn']
          .filter((id) => !inside(box(document.getElementById(id)), view));
        const queue = document.getElementById('queueList');
        const last = [...queue.querySelectorAll('.q-row')].pop();
        last.scrollIntoView({ block: 'end' });
        return {
          rows: rows.length,
          clippedRows: rows.filter((r) => !inside(box(r), list)).map((r) => r.textContent.trim()),
          controls,
          workspaceOverDeck: box(document.getElementById('workspace')).bottom > deck.top + 0.5,
          pageOverflows: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
          lastQueueRowReachable: inside(box(last), box(queue)),
        };
      });
      const at = `${width}×${height}`;
      assert.equal(layout.rows, 9, at);
      assert.deepEqual(layout.clippedRows, [], `timeline rows cut off at ${at}`);
      assert.deepEqual(layout.controls, [], `controls off-screen at ${at}`);
      assert.equal(layout.workspaceOverDeck, false, `panels overlap the transport bar at ${at}`);
      assert.equal(layout.pageOverflows, false, `the page itself overflows at ${at}`);
      assert.equal(layout.lastQueueRowReachable, true, `the last queue row scrolls into view at ${at}`);
    }
  });

  test('dropped files: only .mp3 and .wav upload, one after another, names intact', async (t) => {
    const { fake, page } = await openConsole(t);
    const drop = (files) => page.evaluate((list) => {
      const dt = new DataTransfer();
      for (const [name, size] of list) dt.items.add(new File([new Uint8Array(size)], name));
      const pane = document.getElementById('queuePane');
      pane.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true, cancelable: true }));
      window.__overlayShown = !document.getElementById('queueDropOverlay').hidden;
      pane.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, files);

    await page.evaluate(() => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(4)], 'x.mp3'));
      document.getElementById('queuePane').dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true, cancelable: true }));
    });
    await page.screenshot({ path: join(results, 'console_drop_overlay.png') });
    await page.evaluate(() => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(4)], 'x.mp3'));
      document.getElementById('queuePane').dispatchEvent(new DragEvent('dragleave', { dataTransfer: dt, bubbles: true }));
    });
    assert.equal(await page.isHidden('#queueDropOverlay'), true);

    await drop([['notes.txt', 10], ['Caf\u00E9 Song #1 100%.MP3', 2000], ['b side.wav', 3000]]);
    assert.equal(await page.evaluate(() => window.__overlayShown), true);
    const uploads = await sentTo(fake, '/api/upload-track', 2);
    assert.deepEqual(uploads.map((u) => u.headers['x-filename']),
      [encodeURIComponent('Caf\u00E9 Song #1 100%.MP3'), 'b%20side.wav']);
    assert.deepEqual(uploads.map((u) => u.bytes), [2000, 3000]);
    await waitFor('both rows', async () => (await page.locator('#queueList .q-row').count()) === 2);
    assert.deepEqual(await page.locator('#queueList .q-song').allTextContents(), ['Caf\u00E9 Song #1 100%', 'b side']);
    assert.equal(await page.isHidden('#queueDropOverlay'), true);

    // A second drop while the first still uploads waits for it: one upload at a time, in drop order.
    fake.holdUploads(150);
    await drop([['c1.mp3', 10], ['c2.mp3', 10]]);
    await drop([['d1.wav', 10]]);
    const all = await sentTo(fake, '/api/upload-track', 5);
    assert.deepEqual(all.slice(2).map((u) => u.headers['x-filename']), ['c1.mp3', 'c2.mp3', 'd1.wav']);
    await waitFor('five rows', async () => (await page.locator('#queueList .q-row').count()) === 5);
    assert.equal(fake.maxUploadsInFlight, 1);
    fake.holdUploads(0);
    await waitFor('the status line back', async () => (await page.textContent('#topStatus')) === fake.model.status);

    await drop([['readme.txt', 5], ['cover.png', 5]]);
    assert.equal(await overlayText(page), 'Unsupported file type. Please drop .mp3 or .wav audio files into the queue.');
    await page.click('#bigErrorOk');
    await nothingSentTo(fake, '/api/upload-track-more');
    assert.equal(fake.commandsTo('/api/upload-track').length, 5);

    fake.refuse('/api/upload-track', 'only .mp3 and .wav files are supported');
    await drop([['bad.mp3', 5]]);
    assert.equal(await overlayText(page), 'only .mp3 and .wav files are supported');
    fake.refuse('/api/upload-track', '', 500);
    await page.click('#bigErrorOk');
    await drop([['worse.mp3', 5]]);
    assert.equal(await overlayText(page), 'Could not load "worse.mp3".');
  });

  test('operator and file texts are shown literally, never as markup', async (t) => {
    const evil = '<img src=x onerror="window.__pwned=1">Song - <b>Band</b>';
    const { fake, page } = await openConsole(t, (f) => {
      f.setQueue([{ path: '/m/evil.mp3', title: evil, durationSec: 100, sampleRate: 44100 }]);
      f.playIndex(0);
      f.model.recent = [{ name: '<i>Smith</i> & Jones', path: '/w/a.vcq.json' }];
      f.model.project = { active: true, name: '<script>alert(1)</script>', rootDir: '/w' };
      f.model.status = 'Loaded <u>track</u>';
    });
    assert.equal(await page.textContent('#queueList .q-song'), '<img src=x onerror="window.__pwned=1">Song');
    assert.equal(await page.textContent('#queueList .q-artist'), '<b>Band</b>');
    assert.equal(await page.textContent('#npTitle'), evil);
    assert.equal(await page.textContent('#projectTitle'), '<script>alert(1)</script>');
    assert.equal(await page.textContent('#topStatus'), 'Loaded <u>track</u>');
    assert.equal(await page.textContent('#recentSubmenu .recent-item'), '<i>Smith</i> & Jones');
    assert.equal(await page.locator('#queueList img, #queueList b, #recentSubmenu i, #menuBar u').count(), 0);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await page.click('#menus .menu[data-menu="file"] .menu-title');
    await page.hover('#recentHost');
    await page.click('#recentSubmenu .recent-item');
    assert.deepEqual((await sentTo(fake, '/api/project/open'))[0].body, { path: '/w/a.vcq.json' });
  });

  test('menus: commands, hints, recent weddings and parking a docked Spotify window', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    const menu = (name) => page.click(`#menus .menu[data-menu="${name}"] .menu-title`);
    await menu('file');
    await page.waitForSelector('#menus .menu[data-menu="file"].open');
    await page.hover('#menus .menu[data-menu="edit"] .menu-title');
    await page.waitForSelector('#menus .menu[data-menu="edit"].open');
    assert.equal(await page.locator('#menus .menu.open').count(), 1);
    await page.click('[data-cmd="openSectionFolder"]');
    assert.deepEqual((await sentTo(fake, '/api/project/open-folder'))[0].body, { section: '' });
    assert.equal(await page.locator('#menus .menu.open').count(), 0);
    await menu('file');
    await page.hover('#recentHost');
    assert.equal(await page.textContent('#recentSubmenu'), 'No recent weddings');
    await page.mouse.click(600, 500);
    assert.equal(await page.locator('#menus .menu.open').count(), 0);
    await nothingSentTo(fake, '/api/spotify/park');

    fake.model.spotify = { docked: true };
    fake.model.crossfade = 9;
    await harness.snapshotsTaken(page, 2);
    await menu('tools');
    await sentTo(fake, '/api/spotify/park');
    assert.equal(await page.textContent('#toolsCrossfadeHint'), '9s');
    await page.click('[data-cmd="crossfade"]');
    await page.waitForSelector('#crossfadeModal.open');
    assert.equal(await page.textContent('#crossfadeValue'), '9s');
    await page.locator('#crossfadeSlider').fill('4');
    assert.deepEqual((await sentTo(fake, '/api/settings/crossfade')).at(-1).body, { seconds: 4 });
    await page.screenshot({ path: join(results, 'console_crossfade.png') });
    await page.click('#crossfadeResetBtn');
    await waitFor('reset posted', () => fake.commandsTo('/api/settings/crossfade').at(-1).body.seconds === 6);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#crossfadeModal.open', { state: 'detached' });

    await menu('tools');
    await page.click('[data-cmd="resetCurrent"]');
    await page.waitForSelector('#resetQueueModal.open');
    assert.equal(await page.textContent('#resetQueueTitle'), 'Reset Cocktail Hour Queue');
    assert.equal(await page.textContent('#resetQueuePrompt'), 'Restore "Cocktail Hour" back to its full original unplayed track list?');
    await page.click('#resetQueueConfirmBtn');
    await sentTo(fake, '/api/queue/reset-current');

    await page.click('#helpBtn');
    await page.waitForSelector('#helpModal.open [data-help-pane="ai"].selected');
    await page.screenshot({ path: join(results, 'console_help.png') });
    await page.click('[data-help-tab="quickstart"]');
    await page.waitForSelector('[data-help-pane="quickstart"].selected');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#helpModal.open', { state: 'detached' });
  });

  test('the queue scrollbar: thumb size and drag, track press, edge scrolling during a drag', async (t) => {
    const { fake, page } = await openConsole(t, (f) => f.setQueue(Array.from({ length: 40 }, (_, i) => `/m/Track ${i + 1}.mp3`)));
    const metrics = () => page.evaluate(() => {
      const l = document.getElementById('queueList');
      const th = document.getElementById('queueScrollThumb');
      return { top: l.scrollTop, range: l.scrollHeight - l.clientHeight, thumbTop: th.offsetTop, thumbH: th.offsetHeight, hidden: th.hidden, track: document.getElementById('queueScrollTrack').clientHeight };
    });
    let m = await metrics();
    assert.equal(m.hidden, false);
    assert.ok(m.thumbH >= 44 && m.thumbH < m.track);
    const thumb = await page.locator('#queueScrollThumb').boundingBox();
    await page.mouse.move(thumb.x + 5, thumb.y + 10);
    await page.mouse.down();
    await page.mouse.move(thumb.x + 5, thumb.y + 10 + 60, { steps: 4 });
    await page.mouse.up();
    m = await metrics();
    const travel = m.track - 4 - m.thumbH;
    assert.ok(Math.abs(m.top - (60 / travel) * m.range) <= 2, `scrolled ${m.top} of ${m.range}`);
    assert.ok(Math.abs(m.thumbTop - 2 - Math.round((m.top / m.range) * travel)) <= 1, 'the thumb follows the scroll');
    const track = await page.locator('#queueScrollTrack').boundingBox();
    await page.mouse.click(track.x + 9, track.y + track.height - 3);
    m = await metrics();
    assert.ok(m.top >= m.range - 1, 'a press at the bottom of the track scrolls to the end');

    await page.evaluate(() => { document.getElementById('queueList').scrollTop = 0; });
    const row = await rowBox(page, 1);
    const list = await page.locator('#queueList').boundingBox();
    await page.mouse.move(row.x + 100, row.y + row.height / 2);
    await page.mouse.down();
    await page.mouse.move(row.x + 100, list.y + list.height - 4, { steps: 6 });
    await waitFor('edge scrolling', async () => (await metrics()).top > 30);
    await page.mouse.up();
    await sentTo(fake, '/api/reorder');
    assert.ok(fake.commandsTo('/api/reorder')[0].body.to > 8, JSON.stringify(fake.commandsTo('/api/reorder')[0].body));

    fake.setQueue(['/m/Only.mp3']);
    await waitFor('the thumb hidden for a short list', async () => (await metrics()).hidden);
  });

  test('dialog stacking, the focus target of an error, help links and the key-needed dialog', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    await page.click('#menus .menu[data-menu="help"] .menu-title');
    await page.click('[data-cmd="about"]');
    await page.waitForSelector('#aboutModal.open');
    await page.evaluate(() => openHelpModal('quickstart'));
    await page.waitForSelector('#helpModal.open [data-help-pane="quickstart"].selected');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#helpModal.open', { state: 'detached' });
    assert.equal(await page.locator('#aboutModal.open').count(), 1, 'Escape closes the help window first');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#aboutModal.open', { state: 'detached' });

    await page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'probeKey';
      input.value = 'sk-wrong';
      document.body.appendChild(input);
      showBigError('  The key was refused  ', input);
    });
    assert.equal(await overlayText(page), 'The key was refused');
    assert.equal(await page.locator('#probeKey.field-error').count(), 1);
    await page.keyboard.press('Enter');
    await waitFor('the input focused and selected', () => page.evaluate(() => {
      const el = document.getElementById('probeKey');
      return document.activeElement === el && el.selectionStart === 0 && el.selectionEnd === el.value.length;
    }));
    assert.equal(await page.locator('#probeKey.field-error').count(), 1, 'still highlighted until edited');
    await page.keyboard.type('x');
    assert.equal(await page.locator('#probeKey.field-error').count(), 0);
    await page.evaluate(() => { document.getElementById('probeKey').blur(); showBigError('', null); });
    assert.equal(await overlayText(page), 'An unexpected error occurred.');
    await page.keyboard.press('Escape');

    await page.evaluate(() => openAIKeyNeededModal(document.getElementById('probeKey')));
    await page.waitForSelector('#aiKeyNeededModal.open');
    await page.click('#aiKeyEnterBtn');
    await waitFor('the key input focused', () => page.evaluate(() => document.activeElement.id === 'probeKey'));

    await page.click('#helpBtn');
    await page.click('#helpModal a.ext-link');
    assert.deepEqual((await sentTo(fake, '/api/open-url'))[0].body, { url: 'https://elevenlabs.io' });
    fake.refuse('/api/open-url', 'unsupported external URL');
    const popup = page.waitForEvent('popup', { timeout: 4000 }).catch(() => null);
    await page.click('#helpModal a.ext-link');
    await sentTo(fake, '/api/open-url', 2);
    const opened = await popup;
    assert.ok(opened, 'a refused address is opened by the page itself');
    assert.equal(await overlayHidden(page), true, 'the refusal is silent');
    await opened.close().catch(() => {});
  });

  test('presence: the page holds /api/events open and sends the closing beacon when hidden', async (t) => {
    const { fake, page } = await openConsole(t, fiveTracks);
    await waitFor('the presence stream', () => fake.presenceOpen === 1);
    await page.reload();
    await waitFor('a new stream after the reload', () => fake.presenceTotal === 2 && fake.presenceOpen === 1);
    assert.ok(fake.beacons >= 1, 'a reload sends the closing beacon');
    const beacons = fake.beacons;
    await page.close({ runBeforeUnload: true });
    await waitFor('the beacon and the stream closed', () => fake.beacons > beacons && fake.presenceOpen === 0);
  });

  // An introduction row as the snapshot carries it.
  const introRow = (id, kind, role, extra = {}) => ({
    id, kind, role, include: false, include1: true, label1: '', name1: '', include2: true, label2: '', name2: '',
    script: '', scriptEdited: false, generatedScript: '', audioName: '', audioPath: '', audioSource: '',
    audioUpdatedAt: 0, audioReady: false, modified: false, ...extra,
  });
  const clip = (id) => ({ include: true, audioReady: true, audioSource: 'ai', audioName: `${id}.mp3`, audioPath: `/w/introductions/${id}.mp3` });
  const twoClips = (f) => {
    f.model.intro = {
      items: [introRow('r1', 'parents_bride', 'Parents of the Bride', { name1: 'Marie', ...clip('r1') }),
        introRow('r2', 'moh_bm', 'Maid of Honor & Best Man', { name1: 'Zoë', ...clip('r2') })],
      spacebarCooldown: 0,
    };
  };
  const sixPads = (f) => {
    f.model.sfxSlots = Array.from({ length: 6 }, (_, i) => ({ slot: i + 1, label: `Pad ${i + 1}`, source: 'house', houseId: 'airhorn', customPath: '', customName: '' }));
  };
  const menu = async (page, name, cmd) => {
    await page.click(`#menus .menu[data-menu="${name}"] .menu-title`);
    await page.click(`[data-cmd="${cmd}"]`);
  };
  const lineupRow = (page, id) => page.locator(`#wizIntroList .il-row[data-id="${id}"]`);
  async function openLineup(page) {
    await menu(page, 'tools', 'wizardIntros');
    await page.waitForSelector('#wizIntroList .il-row');
  }

  test('Spacebar Intro Mode: "\u25A0 Stop Intro" on the held row stops its clip', async (t) => {
    const { fake, page } = await openConsole(t, twoClips);
    // The program plays row 1's clip and moves its current row on to row 2 at once.
    fake.replyWith('/api/intros/mc/trigger', () => {
      Object.assign(fake.model.intro, { playing: true, playingIntroId: 'r1', currentSlide: 1 });
      return { wasFinal: false, state: fake.snapshot() };
    });
    await page.click('#mcSpaceToggle');
    await page.keyboard.press('Space');
    await sentTo(fake, '/api/intros/mc/trigger');
    await waitFor('the held row playing', async () => (await page.textContent('#mcPlayBtn')) === '\u25A0 Stop Intro');
    assert.match(await page.textContent('#mcSlideBadge'), /^1 of 2/);
    await page.click('#mcPlayBtn');
    await sentTo(fake, '/api/intros/mc/stop');
    assert.deepEqual(fake.commandsTo('/api/intros/mc/play'), []);
  });

  // The controls a DJ clicks during the show. After a click Space is play/pause again (the next
  // introduction in Spacebar Intro Mode): a pad must not keep the focus and take the key itself.
  // A pad reached with Tab takes Enter and Space, and then nothing else happens.
  test('Space after a click on a show control is play/pause; a pad reached with Tab takes Enter and Space', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.playIndex(0);
      sixPads(f);
      twoClips(f);
    });
    fake.replyWith('/api/sfx/trigger', (body) => {
      fake.model.sfxActive[body.slot - 1] = true;
      return { ok: true, slot: body.slot, durationMs: 60000 };
    });
    fake.replyWith('/api/intros/mc/trigger', () => ({ wasFinal: false, state: fake.snapshot() }));
    const pad = (n) => `#sfxPads .sfx-pad[data-slot="${n}"]`;
    const introMode = async (on) => {
      if (on !== (await page.locator('#mcSpaceToggle.active').count()) > 0) await page.click('#mcSpaceToggle');
    };
    const counts = () => Object.fromEntries(['/api/toggle', '/api/intros/mc/trigger', '/api/sfx/trigger', '/api/sfx/stop']
      .map((r) => [r.split('/').slice(2).join('/'), fake.commandsTo(r).length]));
    const dragKnob = async (p) => {
      const b = await p.locator('#eqKnobs .eq-knob[data-band="mid"] .knob').boundingBox();
      await p.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
      await p.mouse.down();
      await p.mouse.move(b.x + b.width / 2, b.y + b.height / 2 - 12, { steps: 3 });
      await p.mouse.up();
    };

    // [control, its click, Spacebar Intro Mode on, what the click itself sends of the counted routes]
    const clicks = [
      ['a double click on an idle pad (fires it)', (p) => p.dblclick(pad(1)), false, { 'sfx/trigger': 1 }],
      ['a double click on a pad in Spacebar Intro Mode', (p) => p.dblclick(pad(2)), true, { 'sfx/trigger': 1 }],
      ['a single click on an idle pad (arms it)', (p) => p.click(pad(3)), false, {}],
      ['a click on a playing pad (stops it)', async (p) => {
        await p.evaluate(() => SfxPads.fire(4));
        await p.waitForSelector(`${pad(4)}.playing`);
        await p.click(pad(4));
      }, false, { 'sfx/trigger': 1, 'sfx/stop': 1 }],
      ['a click on a playing pad in Spacebar Intro Mode', (p) => p.click(pad(1)), true, { 'sfx/stop': 1 }],
      ['a press on an idle pad released off it (arms it)', async (p) => {
        const b = await p.locator(pad(6)).boundingBox();
        await p.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
        await p.mouse.down();
        await p.mouse.move(b.x + b.width / 2, b.y - 60, { steps: 3 });
        await p.mouse.up();
      }, false, {}],
      ['a timeline row', (p) => p.click('#timelineList .tl-row:nth-child(3) .tl-name'), false, {}],
      ['a timeline mode tag', (p) => p.click('#timelineList .tl-row:nth-child(3) .tl-tag'), false, {}],
      ['a queue row', (p) => p.click('#queueList .q-row:nth-child(4) .q-title'), false, {}],
      ['the mode badge', (p) => p.click('#modeBadge'), false, {}],
      ['play/pause', (p) => p.click('#playPauseBtn'), false, { toggle: 1 }],
      ['skip', (p) => p.click('#skipBtn'), false, {}],
      ['fade', (p) => p.click('#fadeBtn'), false, {}],
      ['Stop, one press (arms it)', (p) => p.click('#stopBtn'), false, {}],
      ['Fade & Hold', (p) => p.click('#fadeHoldBtn'), false, {}],
      ['Auto-Remove Played', (p) => p.click('#autoRemoveBtn'), false, {}],
      ['the seek slider', (p) => p.click('#seekSlider'), false, {}],
      ['a scene button', (p) => p.click('#sceneGrid .scene-btn:first-child'), false, {}],
      ['Whiteout', (p) => p.click('#whiteoutBtn'), false, {}],
      ['Freeze', (p) => p.click('#freezeBtn'), false, {}],
      ['the lighting brightness slider', (p) => p.click('#dmxBrightness'), false, {}],
      ['an EQ knob, dragged', dragKnob, false, {}],
      ['an EQ preset', (p) => p.click('#eqPresets .eq-preset:first-child'), false, {}],
      ['master volume \u2212', (p) => p.click('#masterVolDown'), false, {}],
      ['Talk-Over', (p) => p.click('#talkOverBtn'), false, {}],
      ['the intro panel\'s Next', (p) => p.click('#mcNextBtn'), false, {}],
      ['a Booth TV mode button', (p) => p.click('#tvFloralBtn'), false, {}],
    ];
    // Every control is tried; the ones where Space went astray are listed together.
    const astray = [];
    for (const [what, click, intro, own] of clicks) {
      await introMode(intro);
      // Playing, so that every transport button is enabled.
      Object.assign(fake.model.audio, { isPlaying: true, isPaused: false });
      await waitFor('the deck playing', () => page.evaluate(() => state.audio.isPlaying));
      const before = counts();
      await click(page);
      await page.keyboard.press('Space');
      const want = { ...before };
      for (const [route, n] of Object.entries(own)) want[route] += n;
      const spaceRoute = intro ? 'intros/mc/trigger' : 'toggle';
      want[spaceRoute] += 1;
      // Space's post, or 1.5 s without it; what was sent is compared below either way.
      const end = Date.now() + 1500;
      while (counts()[spaceRoute] < want[spaceRoute] && Date.now() < end) await delay(25);
      await delay(350);
      const sent = (c) => Object.entries(c).filter(([r]) => c[r] !== before[r]).map(([r, n]) => `${r} ×${n - before[r]}`).join(', ');
      if (sent(counts()) !== sent(want)) astray.push(`${what}: sent ${sent(counts())}, not ${sent(want)}`);
    }
    assert.deepEqual(astray, [], 'after these clicks Space did not (only) play/pause');

    // [pad, key, Spacebar Intro Mode on]: two presses fire it, one more stops it.
    for (const [slot, key, intro] of [[3, 'Space', false], [4, 'Enter', false], [5, 'Space', true], [6, 'Enter', true]]) {
      await introMode(intro);
      await page.focus(pad(slot - 1));
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.dataset.slot), String(slot), `Tab reaches pad ${slot}`);
      const before = counts();
      await page.keyboard.press(key);
      await page.keyboard.press(key);
      await waitFor(`${key} fires pad ${slot}`, () => fake.commandsTo('/api/sfx/trigger').some((c) => c.body.slot === slot));
      await page.waitForSelector(`${pad(slot)}.playing`);
      await page.keyboard.press(key);
      await waitFor(`${key} stops pad ${slot}`, () => fake.commandsTo('/api/sfx/stop').some((c) => c.body.slot === slot));
      await delay(350);
      assert.deepEqual(counts(), { ...before, 'sfx/trigger': before['sfx/trigger'] + 1, 'sfx/stop': before['sfx/stop'] + 1 },
        `pad ${slot} reached with Tab, ${key} three times`);
    }
  });

  // A tap gives the pad the focus only at its click, after the pointer was released.
  test('Space after two taps on a pad is play/pause', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      fiveTracks(f);
      f.playIndex(0);
      sixPads(f);
    }, undefined, { hasTouch: true });
    fake.replyWith('/api/sfx/trigger', (body) => {
      fake.model.sfxActive[body.slot - 1] = true;
      return { ok: true, slot: body.slot, durationMs: 60000 };
    });
    const b = await page.locator('#sfxPads .sfx-pad[data-slot="2"]').boundingBox();
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
    await page.waitForSelector('#sfxPads .sfx-pad[data-slot="2"].playing');
    await page.keyboard.press('Space');
    await sentTo(fake, '/api/toggle');
    assert.equal(fake.commandsTo('/api/sfx/trigger').length, 1);
    await nothingSentTo(fake, '/api/sfx/stop');
  });

  test('the mouse wheel over an EQ knob: up and down turn it by 0.5 dB, a sideways scroll changes nothing', async (t) => {
    const { fake, page } = await openConsole(t);
    const knob = page.locator('#eqKnobs .eq-knob[data-band="bass"]');
    const box = await knob.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 3);
    // Each sideways scroll is followed by a vertical one, whose result shows the sideways one did nothing.
    for (const [sideways, dy, shown] of [[40, -100, '+0.5'], [-40, -100, '+1'], [30, 100, '+0.5']]) {
      await page.mouse.wheel(sideways, 0);
      await page.mouse.wheel(0, dy);
      await waitFor(`the bass at ${shown}`, async () => (await knob.locator('.knob-value').textContent()) === shown);
    }
    await waitFor('the last value sent', () => fake.commandsTo('/api/audio/eq').at(-1)?.body.bassDb === 0.5);
  });

  test('the companion dialog opens with the vault password masked, whatever the last opening left', async (t) => {
    const { page } = await openConsole(t);
    for (let opening = 1; opening <= 2; opening++) {
      await menu(page, 'tools', 'spotifyCompanion');
      await page.waitForSelector('#spotifyModal.open');
      assert.deepEqual([await page.getAttribute('#spVaultPassword', 'type'), await page.textContent('#spShowPassword')],
        ['password', 'Show'], `opening ${opening}`);
      await page.fill('#spVaultPassword', 'swordfish');
      await page.click('#spShowPassword');
      assert.deepEqual([await page.getAttribute('#spVaultPassword', 'type'), await page.textContent('#spShowPassword')], ['text', 'Hide']);
      await page.click('#spotifyModal button:text-is("Done")');
      await page.waitForSelector('#spotifyModal.open', { state: 'detached' });
    }
  });

  test('the uplight brightness readout follows the slider while it is dragged', async (t) => {
    const { page } = await openConsole(t);
    await page.click('#uplightsBtn');
    await page.waitForSelector('#uplightsModal.open');
    const slider = await page.locator('#uplightBrightness').boundingBox();
    const y = slider.y + slider.height / 2;
    const shown = () => page.evaluate(() => [document.getElementById('uplightBrightness').value, document.getElementById('uplightBrightnessValue').textContent]);
    await page.mouse.move(slider.x + slider.width * 0.6, y);
    await page.mouse.down();
    let last = '60';
    for (const frac of [0.25, 0.9, 0.5]) {
      await page.mouse.move(slider.x + slider.width * frac, y, { steps: 4 });
      const [value, readout] = await waitFor('the slider moved', async () => {
        const v = await shown();
        return v[0] !== last ? v : null;
      });
      assert.equal(readout, `${value}%`, 'the readout during the drag');
      last = value;
    }
    await page.mouse.up();
  });

  test('lineup rows: only a typed name ticks a row; a cleared box, a script or the grand entrance do not', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      f.model.intro = {
        items: [introRow('r1', 'parents_bride', 'Parents of the Bride', { include: true, name1: 'Marie' }),
          introRow('r2', 'moh_bm', 'Maid of Honor & Best Man'),
          introRow('r3', 'grand_entrance', 'Grand Entrance'),
          introRow('r4', 'flower_girl', 'Flower Girl', { name1: 'Lily' })],
      };
    });
    await openLineup(page);
    const typeInto = (sel, text) => async (row) => {
      await row.locator(sel).fill(text);
      await row.locator(sel).press('Tab');
    };
    for (const c of [
      { what: 'the box of a named row cleared', id: 'r1', act: (row) => row.locator('[data-field=include]').click(), include: false },
      { what: 'a name typed into an unticked row', id: 'r2', act: typeInto('[data-field=name1]', 'Zoë'), include: true },
      { what: 'a name typed into the grand entrance', id: 'r3', act: typeInto('[data-field=name1]', 'Mr & Mrs Dupont'), include: false },
      { what: 'the script of an unticked named row edited', id: 'r4', act: typeInto('[data-field=script]', 'Here comes Lily!'), include: false },
    ]) {
      const n = fake.commandsTo('/api/intros/save').length;
      await c.act(lineupRow(page, c.id));
      const sent = (await sentTo(fake, '/api/intros/save', n + 1)).at(-1).body.items.find((r) => r.id === c.id);
      assert.equal(sent.include, c.include, c.what);
      await waitFor(`${c.what}: the box shown`, async () => (await lineupRow(page, c.id).locator('[data-field=include]').isChecked()) === c.include);
    }
  });

  test('a lineup name stays while its save is under way, and the next name is saved with it', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      f.model.intro = { items: [introRow('r1', 'moh_bm', 'Maid of Honor & Best Man')] };
    });
    await openLineup(page);
    const name = (n) => lineupRow(page, 'r1').locator(`[data-field=name${n}]`);
    const release = fake.holdReplies('/api/intros/save');
    await name(1).fill('Zoë');
    await name(1).press('Tab');
    await sentTo(fake, '/api/intros/save');
    // A poll answered meanwhile does not know the name yet; the row must keep it.
    await page.evaluate(() => poll());
    assert.equal(await name(1).inputValue(), 'Zoë');
    await name(2).fill('Marc');
    await name(2).press('Tab');
    await sentTo(fake, '/api/intros/save', 2);
    release();
    await waitFor('both names stored', () => {
      const row = fake.model.intro.items.find((r) => r.id === 'r1');
      return row.name1 === 'Zoë' && row.name2 === 'Marc';
    });
  });

  test('the voice list loaded once is there again when the introductions step is shown again', async (t) => {
    const { fake, page } = await openConsole(t, (f) => {
      f.model.intro = { items: [introRow('r1', 'flower_girl', 'Flower Girl')], hasApiKey: true, voiceId: 'v2', voiceName: 'Adam' };
    });
    fake.replyWith('/api/intros/voices', () => ({ voices: [{ voiceId: 'v1', name: 'Rachel', category: 'premade' }, { voiceId: 'v2', name: 'Adam', category: '' }] }));
    await openLineup(page);
    const options = () => page.locator('#wizELVoiceSelect option').allTextContents();
    const loaded = ['Select Voice...', 'Rachel (premade)', 'Adam'];
    await waitFor('the voices loaded quietly', async () => JSON.stringify(await options()) === JSON.stringify(loaded));
    await page.click('#wizSteps .wiz-tab[data-step="5"]');
    await page.click('#wizSteps .wiz-tab[data-step="4"]');
    await page.waitForSelector('#wizIntroList .il-row');
    assert.deepEqual(await options(), loaded);
    assert.equal(await page.inputValue('#wizELVoiceSelect'), 'v2');
    assert.equal(fake.commandsTo('/api/intros/voices').length, 1);
  });

  // A panel may draw the field a refusal names anew while the error shows (a poll rebuilds the row
  // or card): the highlight and the focus go to the field as drawn when the overlay closes.
  const refusedFieldCases = [
    {
      name: 'a refused generation: the script field of its row',
      setup: (f) => {
        f.model.intro = { items: [introRow('r1', 'flower_girl', 'Flower Girl', { include: true, name1: 'Lily' }), introRow('r2', 'custom', 'Officiant')],
          hasApiKey: true, voiceId: 'v1' };
      },
      route: '/api/intros/generate',
      act: async (page) => {
        await openLineup(page);
        await lineupRow(page, 'r1').locator('button:text-is("Generate")').click();
      },
      container: '#wizIntroList .il-row[data-id="r1"]',
      field: '#wizIntroList .il-row[data-id="r1"] [data-field=script]',
      changeElsewhere: (fake, n) => { fake.model.intro.items = fake.model.intro.items.map((r) => (r.id === 'r2' ? { ...r, name1: `Pastor ${n}` } : r)); },
    },
    {
      name: 'a refused playlist address: the address field of its card',
      setup: (f) => { f.model.sources['Dance Party'] = 'spotify'; },
      route: '/api/section/source',
      act: async (page) => {
        await page.evaluate(() => WeddingWizard.openWeddingWizard('edit', 3));
        const card = page.locator('#wizMusicCards .wiz-card[data-section="Dance Party"]');
        await card.locator('input.uri').fill('not a playlist');
        await card.locator('.src-save').click();
      },
      container: '#wizMusicCards .wiz-card[data-section="Dance Party"]',
      field: '#wizMusicCards .wiz-card[data-section="Dance Party"] input.uri',
      changeElsewhere: (fake, n) => { fake.model.playlists['Dance Party'] = { uri: '', label: `Changed ${n}` }; },
    },
  ];
  for (const c of refusedFieldCases) {
    for (const dismiss of ['Enter', 'OK']) {
      test(`${c.name} is highlighted and focused as drawn when the error is dismissed (${dismiss})`, async (t) => {
        const { fake, page } = await openConsole(t, c.setup);
        fake.refuse(c.route, 'Refused for the test.');
        await c.act(page);
        assert.equal(await overlayText(page), 'Refused for the test.');
        for (let n = 1; n <= 2; n++) {
          await page.evaluate((sel) => { window.__drawn = document.querySelector(sel); }, c.container);
          c.changeElsewhere(fake, n);
          await waitFor(`redraw ${n} behind the error`, () => page.evaluate((sel) => {
            const now = document.querySelector(sel);
            return !!now && now !== window.__drawn;
          }, c.container));
        }
        assert.equal(await overlayHidden(page), false);
        if (dismiss === 'Enter') await page.keyboard.press('Enter');
        else await page.click('#bigErrorOk');
        await waitFor('the field as drawn focused', () => page.evaluate((sel) => document.activeElement === document.querySelector(sel), c.field));
        assert.equal(await page.locator(c.field).evaluate((e) => e.classList.contains('field-error')), true);
      });
    }
  }

  test('a Spotify card of the wizard keeps the field typed in and the press on "Save" when its section changes', async (t) => {
    const { fake, page } = await openConsole(t, (f) => { f.model.sources['Dance Party'] = 'spotify'; });
    await page.evaluate(() => WeddingWizard.openWeddingWizard('edit', 3));
    const card = page.locator('#wizMusicCards .wiz-card[data-section="Dance Party"]');
    const changedElsewhere = (label) => { fake.model.playlists['Dance Party'] = { uri: 'spotify:playlist:37i9dQZF1DX0BcQWzuB7ZO', label }; };

    await card.locator('input.label').click();
    await page.keyboard.type('Floor');
    changedElsewhere('');
    // Keys typed right after a poll's redraw go to the field that has the focus at that moment.
    assert.equal(await page.evaluate(async () => {
      await poll();
      return document.activeElement.dataset.srcKey;
    }), 'label', 'the field typed in keeps the focus');
    await page.keyboard.type(' Fillers');
    assert.equal(await card.locator('input.label').inputValue(), 'Floor Fillers');
    await page.keyboard.press('Tab');
    await waitFor('the stored label drawn', () => page.evaluate(() => state.sections.find((x) => x.name === 'Dance Party').spotifyLabel === 'Floor Fillers'));

    const n = fake.commandsTo('/api/section/source').length;
    const save = await waitFor('the Save button', () => card.locator('.src-save').boundingBox());
    await page.mouse.move(save.x + save.width / 2, save.y + save.height / 2);
    await page.mouse.down();
    changedElsewhere('Changed Elsewhere');
    await page.evaluate(() => poll());
    await page.mouse.up();
    assert.equal((await sentTo(fake, '/api/section/source', n + 1)).at(-1).body.label, 'Floor Fillers');
    await waitFor('"Saved \u2713" shown', async () => (await card.locator('.src-save').textContent()) === 'Saved \u2713');
  });
}
