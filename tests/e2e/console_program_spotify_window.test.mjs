// The Spotify dock placed by the console's own window: the real program with its GTK window on a
// private Xvfb at GDK scale 2 (no window manager runs, so windows stay where they are put) and the
// fake "spotify" program on the same display. A dock request carrying the slot's area in the page
// must put the fake's window over that area where the console's window really is, in the
// display's pixels; a request without it goes by the page's own estimate.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import {
  browserSuite, grabScreen, missingTools, rgbPng, startDesktop, startProgram, startWorld, stopProgram, waitFor, windowPlace,
} from './lib/harness.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results');
const fake = resolve(process.env.FAKE_SPOTIFY ?? join(here, '../../build/tests/spotify_desktop/fake/spotify'));
const SCALE = 2;

function missing() {
  const m = missingTools();
  if (m) return m;
  for (const t of ['Xvfb', 'dbus-daemon', 'xwininfo', 'xwd']) {
    if (spawnSync('sh', ['-c', `command -v ${t}`]).status !== 0) return `${t} is not installed`;
  }
  if (!existsSync(fake)) return `${fake} is not built`;
  return null;
}

browserSuite('Spotify dock from the console window', suite, missing);

function suite() {
  let world;
  let desktop;
  let program;
  let fakeProc;

  before(async () => {
    mkdirSync(results, { recursive: true });
    world = await startWorld();
    // 3200 × 2000 at scale 2 is 1600 × 1000 logical pixels: the console's window fits whole.
    desktop = await startDesktop(world, { screen: '3200x2000x24' });
    Object.assign(world.env, desktop.env, { GDK_SCALE: String(SCALE), FAKE_SPOTIFY_LOG: join(world.root, 'fake.log') });
    symlinkSync(fake, join(world.root, 'bin', 'spotify'));
    program = await startProgram(world, { windowed: true });
    fakeProc = spawn(fake, [], { env: { ...process.env, ...world.env }, stdio: 'ignore' });
  });

  after(async () => {
    await stopProgram(program);
    if (fakeProc && fakeProc.exitCode === null) {
      fakeProc.kill('SIGTERM');
      await new Promise((r) => fakeProc.once('exit', r));
    }
    if (desktop) await desktop.stop();
    if (world) await world.stop();
  });

  const until = (what, fn) => waitFor(what, fn, { timeoutMs: 20000, everyMs: 50 });
  const dock = (body) => fetch(`${program.url}/api/spotify/dock`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
  });
  const fakePlace = () => windowPlace(world.env, 'Artist - Song');
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

  test('the dock lands over the slot where the console window really is, at its scale', async () => {
    const consoleWindow = await until('the console window', () => windowPlace(world.env, 'Vowcaster'));
    await until('the fake\'s window', fakePlace);
    // The page's estimate says (5, 5): a console that knows its window must not go by it.
    const r = await dock({ x: 5, y: 5, width: 300, height: 300, client: { x: 40, y: 30, width: 320, height: 280 } });
    assert.equal(r.status, 200, await r.text());
    const want = {
      x: consoleWindow.x + 40 * SCALE, y: consoleWindow.y + 30 * SCALE, width: 320 * SCALE, height: 280 * SCALE,
    };
    await until(`the fake at ${JSON.stringify(want)}`, () => same(fakePlace(), want));
    const state = await (await fetch(`${program.url}/api/state`)).json();
    assert.equal(state.spotify.docked, true);
    assert.equal(state.statusMessage, 'Spotify window docked into Companion slot');
    // For the eye: the console once its page has painted (the deck along the bottom is dark) and
    // settled (a grid of samples the same twice running).
    let last = '';
    const settled = () => {
      const shot = grabScreen(desktop.display, consoleWindow);
      const [r, g, b] = shot.rgb(40 * SCALE, shot.height - 20 * SCALE);
      let samples = '';
      for (let y = 1; y < 16; y++) for (let x = 1; x < 16; x++) samples += shot.rgb((shot.width * x) >> 4, (shot.height * y) >> 4).join();
      const same = samples === last;
      last = samples;
      return r + g + b < 200 && same && shot;
    };
    const shot = await waitFor('the console page painted', settled, { timeoutMs: 20000, everyMs: 700 });
    writeFileSync(join(results, 'spotify-docked-console-window.png'), rgbPng(shot.width, shot.height, shot.rgb));
  });

  test('a request without the slot\'s area goes by the page\'s estimate', async () => {
    const r = await dock({ x: 5, y: 7, width: 300, height: 310 });
    assert.equal(r.status, 200, await r.text());
    await until('the fake at the page\'s rectangle', () => same(fakePlace(), { x: 5, y: 7, width: 300, height: 310 }));
  });
}
