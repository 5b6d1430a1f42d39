// The Spotify panel on the real program with the fake "spotify" program: a section switched to
// Spotify in the music-source cards, the dock before and after Spotify starts, the transport and
// the duck reaching the fake, docking and floating its window, the companion dialog and its vault,
// and the section switched back to local. The program and the fake share a private Xvfb, session
// bus and PulseAudio. One program serves the whole file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, symlinkSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import {
  browserSuite, consoleSession, missingBrowserTools, startDesktop, waitFor, windowPlace,
} from './lib/harness.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results');
const fake = resolve(process.env.FAKE_SPOTIFY ?? join(here, '../../build/tests/spotify_desktop/fake/spotify'));
const LIST = 'spotify:playlist:37i9dQZF1DXcBWIGoYBM5M';

function missing() {
  const m = missingBrowserTools();
  if (m) return m;
  for (const t of ['Xvfb', 'dbus-daemon', 'xwininfo']) {
    if (spawnSync('sh', ['-c', `command -v ${t}`]).status !== 0) return `${t} is not installed`;
  }
  if (!existsSync(fake)) return `${fake} is not built`;
  return null;
}

browserSuite('Spotify panel', suite, missing);

function suite() {
  const session = consoleSession();
  let world;
  let program;
  let page;
  let fakeProc = null;
  const { pageErrors } = session;

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start({
      prepare: async (w) => {
        const desktop = await startDesktop(w);
        Object.assign(w.env, desktop.env, {
          // The console itself runs in the browser: GTK finds no display of its kind, while the
          // Spotify layer reaches the X display.
          GDK_BACKEND: 'wayland', WAYLAND_DISPLAY: 'vc-none',
          FAKE_SPOTIFY_LOG: join(w.root, 'fake.log'),
        });
        symlinkSync(fake, join(w.root, 'bin', 'spotify'));
        return async () => {
          if (fakeProc && fakeProc.exitCode === null) {
            fakeProc.kill('SIGTERM');
            await new Promise((r) => fakeProc.once('exit', r));
          }
          spawnSync('pkill', ['-TERM', '-P', String(process.pid), 'spotify']);
          await desktop.stop();
        };
      },
      consoleErrors: true,
    });
    ({ world, program, page } = session);
  });

  after(async () => {
    // A start of the fake the program made itself would outlive it.
    if (program) spawnSync('pkill', ['-TERM', '-P', String(program.proc.pid), 'spotify']);
    await session.stop();
  });

  const snapshot = () => session.snapshot();
  const until = (what, fn, timeoutMs = 10000) => waitFor(what, fn, { timeoutMs, everyMs: 50 });
  const text = (sel) => page.locator(sel).innerText();
  const shot = (name) => page.screenshot({ path: join(results, name) });
  const fakeLog = () => (existsSync(world.env.FAKE_SPOTIFY_LOG) ? readFileSync(world.env.FAKE_SPOTIFY_LOG, 'utf8') : '');

  test('a section switched to Spotify in the music-source cards shows the dock', async () => {
    // The set-up wizard's third step holds the music-source cards.
    await page.evaluate(() => WeddingWizard.openWeddingWizard('create', 3));
    const card = page.locator('#wizMusicCards .wiz-card[data-section="Dinner"]');
    await card.locator('.src-switch button', { hasText: 'Spotify' }).click();
    await until('Dinner sourced from Spotify', async () => (await snapshot()).sections.find((s) => s.name === 'Dinner').sourceMode === 'spotify');
    const editor = page.locator('#wizMusicCards .wiz-card[data-section="Dinner"]');
    // The fields are filled as typed text, then saved in one press.
    await page.evaluate((values) => {
      const card = document.querySelector('#wizMusicCards .wiz-card[data-section="Dinner"]');
      for (const [sel, index, value] of values) {
        const input = card.querySelectorAll(sel)[index];
        input.value = value;
        input.dispatchEvent(new Event('input', { bubbles: true }));
      }
    }, [['input.uri', 0, 'https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M?si=abc'], ['input.label', 0, 'Dinner Jazz'],
      ['.jump-label', 0, 'Slow Songs'], ['.jump-uri', 0, 'spotify:playlist:AAAAAAAAAAAAAAAA'], ['.jump-label', 1, 'Label without an address']]);
    await editor.locator('.src-save').click();
    await until('the playlist saved', async () => (await snapshot()).sections.find((s) => s.name === 'Dinner').spotifyURI === LIST);
    const dinner = (await snapshot()).sections.find((s) => s.name === 'Dinner');
    assert.equal(dinner.spotifyLabel, 'Dinner Jazz');
    assert.deepEqual(dinner.spotifySubPlaylists, [{ label: 'Slow Songs', uri: 'spotify:playlist:AAAAAAAAAAAAAAAA' }]);
    await until('the card says the playlist is linked', async () => (await page.locator('#wizMusicCards .wiz-card[data-section="Dinner"] .src-state').innerText()) === 'Playlist Linked');
    await shot('spotify-sources.png');
    await page.locator('#wizardModal .modal-x').click();

    await page.locator('.tl-row', { hasText: 'Dinner' }).click();
    await until('the dock', async () => page.locator('#spotifyDock').isVisible());
    assert.equal(await page.locator('#queueBody').isVisible(), false);
    // The process set spans the machine: another test run's fake would count as Spotify running.
    const othersRunning = spawnSync('pgrep', ['-x', 'spotify']).status === 0;
    if (!othersRunning) assert.equal(await text('#spBadge'), 'SPOTIFY NOT RUNNING');
    assert.equal(await text('#spDockTitle'), 'Dinner Jazz', pageErrors.join('\n'));
    assert.equal(await text('#spTrack'), 'Dinner Jazz');
    assert.equal(await text('#spUri'), LIST);
    assert.deepEqual(await page.locator('#spPills .sp-pill').allInnerTexts(), ['Dinner Jazz', 'Slow Songs']);
    await shot('spotify-dock-not-running.png');
  });

  test('with Spotify running the dock follows its track and the transport reaches it', async () => {
    fakeProc = spawn(fake, [], { env: { ...process.env, ...world.env }, stdio: 'ignore' });
    await until('the fake\'s track in the dock', async () => (await text('#spTrack')) === 'Song');
    assert.equal(await text('#spArtist'), 'Artist');
    assert.equal(await text('#spBadge'), 'SPOTIFY LIVE \u00B7 PLAYING');
    assert.equal(await text('#npTitle'), 'Song \u2014 Artist');
    await shot('spotify-dock-playing.png');

    await page.locator('#skipBtn').click();
    await until('the next song', async () => (await text('#spTrack')) === 'Song 2');
    await page.locator('#prevBtn').click();
    await until('the previous song', async () => (await text('#spTrack')) === 'Song');
    await page.locator('#playPauseBtn').click();
    await until('paused', async () => (await text('#spBadge')) === 'SPOTIFY RUNNING \u00B7 READY');
    await page.locator('#playPauseBtn').click();
    await until('playing again', async () => (await text('#spBadge')) === 'SPOTIFY LIVE \u00B7 PLAYING');
    assert.match(fakeLog(), /Next\nPrevious\nPlayPause\nPlayPause\n/);
  });

  test('duck lowers the fake\'s stream to 15 % amplitude and restores it', async () => {
    const volumeDB = () => {
      const out = spawnSync('pactl', ['list', 'sink-inputs'], { env: world.env, encoding: 'utf8' }).stdout;
      // The fake's own stream, whichever start of it runs: when another "spotify" on the machine
      // made the program count Spotify as running, the section switch started one itself and the
      // test's start handed over to it.
      const block = out.split('Sink Input #').find((b) => b.includes('application.name = "spotify"'));
      if (!block) return null;
      const m = block.match(/Volume:[^\n]*?\/\s*(-?[0-9.]+|-inf) dB/);
      return m ? Number(m[1]) : null;
    };
    await until('the fake\'s stream', () => volumeDB() !== null);
    await page.locator('#spDuckBtn').click();
    await until('ducked', async () => (await text('#spDuckBtn')) === 'Restore 100% (Ducked 15%)');
    await until('-16.5 dB', () => Math.abs(volumeDB() - 20 * Math.log10(0.15)) < 0.2);
    assert.equal(await page.locator('#npDuckPill').isVisible(), true);
    await shot('spotify-dock-ducked.png');
    await page.locator('#spDuckBtn').click();
    await until('full volume', () => Math.abs(volumeDB()) < 0.05);
    await until('the duck offered again', async () => (await text('#spDuckBtn')) === 'Duck 15% (Announce)');
  });

  test('dock, undock and float place the fake\'s window', async () => {
    // For the same reason the switch may have docked it already (it docks when Spotify runs).
    if ((await snapshot()).spotify.docked) {
      await page.locator('#spDockBtn').click();
      await until('undocked first', async () => (await snapshot()).spotify.docked === false);
    }
    const since = Date.now();
    await page.locator('#spDockBtn').click();
    // In a browser the program has no window of its own: the page's estimate places the fake.
    const posts = () => session.postsTo('/api/spotify/dock', since);
    await until('the dock request', () => posts().length > 0);
    const body = JSON.parse(posts()[0].body);
    assert.ok(body.client && body.client.width >= 300 && body.client.height >= 260, posts()[0].body);
    const want = { x: body.x, y: body.y, width: body.width, height: body.height };
    await until('the fake over the page\'s estimate',
      () => JSON.stringify(windowPlace(world.env, 'Artist - Song')) === JSON.stringify(want));
    await until('docked', async () => (await snapshot()).spotify.docked === true);
    await until('the button offers undocking', async () => (await text('#spDockBtn')) === 'Undock Window');
    assert.match((await snapshot()).statusMessage, /docked into Companion slot/);
    await page.locator('#spDockBtn').click();
    await until('undocked', async () => (await snapshot()).spotify.docked === false);
    await page.locator('#floatSpotifyBtn').click();
    await until('floating', async () => (await text('#floatSpotifyBtn')) === 'Spotify Pinned');
    await page.locator('#floatSpotifyBtn').click();
    await until('unpinned', async () => (await text('#floatSpotifyBtn')) === 'Float Spotify');
    assert.equal((await snapshot()).statusMessage, 'Spotify unpinned & minimized');
  });

  test('the companion dialog shows the status and keeps the vault', async () => {
    await page.evaluate(() => SpotifyPanel.openSpotifyModal());
    await until('the status rows', async () => (await page.locator('#spStatusRows .sp-status-row').count()) === 4);
    const rows = await page.locator('#spStatusRows .sp-status-row').allInnerTexts();
    assert.match(rows[0], /Spotify Desktop\s+Installed/);
    assert.match(rows[1], /Live Status\s+Running \(Playing\)/);
    assert.match(rows[2], /PulseAudio/);
    assert.match(rows[3], /X11/);
    await page.locator('#spVaultEmail').fill('  dj@venue.example ');
    await page.locator('#spVaultPassword').fill('s3cret pass');
    await page.locator('#spVaultSave').click();
    await until('saved', async () => (await text('#spVaultMsg')) === 'Saved locally (AES-256 encrypted, excluded from .vcq.json)');
    assert.deepEqual(await (await fetch(`${program.url}/api/spotify/vault`)).json(), { email: 'dj@venue.example', password: 's3cret pass' });
    const state = await snapshot();
    assert.equal(JSON.stringify(state).includes('s3cret'), false);
    await page.keyboard.press('Escape');
    await until('closed', async () => !(await page.locator('#spotifyModal').isVisible()));
    // Reopening reads the vault again.
    await page.evaluate(() => { document.getElementById('spVaultPassword').value = ''; });
    await page.evaluate(() => SpotifyPanel.openSpotifyModal());
    await until('the stored password', async () => (await page.locator('#spVaultPassword').inputValue()) === 's3cret pass');
    assert.equal(await page.locator('#spVaultPassword').getAttribute('type'), 'password');
    await shot('spotify-companion.png');
    await page.locator('#spShowPassword').click();
    assert.equal(await page.locator('#spVaultPassword').getAttribute('type'), 'text');
    assert.equal(await text('#spShowPassword'), 'Hide');
    await page.locator('#spotifyModal .modal-x').click();
  });

  test('the section switches back to local music from the dock', async () => {
    await page.locator('#spEditBtn').click();
    await page.locator('#wizMusicCards .wiz-card[data-section="Dinner"] .src-switch button', { hasText: 'Local MP3s' }).click();
    await until('Dinner local again', async () => (await snapshot()).sections.find((s) => s.name === 'Dinner').sourceMode === 'local');
    await page.locator('#wizardModal .modal-x').click();
    await until('the queue back', async () => page.locator('#queueBody').isVisible());
    assert.equal(await page.locator('#spotifyDock').isVisible(), false);
    assert.equal((await snapshot()).sections.find((s) => s.name === 'Dinner').spotifyURI, LIST);
    assert.deepEqual(pageErrors, []);
  });
}
