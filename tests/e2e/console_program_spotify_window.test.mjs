// The Spotify dock placed by the console's own window: the real program with its GTK window on a
// private Xvfb at GDK scale 2 (no window manager runs, so windows stay where they are put) and the
// fake "spotify" program on the same display. A dock request carrying the slot's area in the page
// must put the fake's window over that area where the console's window really is, in the
// display's pixels; a request without it goes by the page's own estimate.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, readlinkSync, symlinkSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { binary, missingTools, startWorld, waitFor } from './lib/harness.mjs';
import { startDesktop, windowPlace } from './lib/desktop.mjs';

const here = import.meta.dirname;
const fake = resolve(process.env.FAKE_SPOTIFY ?? join(here, '../../build/tests/spotify_desktop/fake/spotify'));
const SCALE = 2;

function missing() {
  const m = missingTools();
  if (m) return m;
  for (const t of ['Xvfb', 'dbus-daemon', 'xwininfo']) {
    if (spawnSync('sh', ['-c', `command -v ${t}`]).status !== 0) return `${t} is not installed`;
  }
  if (!existsSync(fake)) return `${fake} is not built`;
  return null;
}

// The address of the control server a process listens on, from its sockets in /proc; null until
// it listens.
function listeningURL(pid) {
  const inodes = new Set();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const m = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (m) inodes.add(m[1]);
    } catch { /* closed meanwhile */ }
  }
  for (const line of readFileSync(`/proc/${pid}/net/tcp`, 'utf8').split('\n').slice(1)) {
    const f = line.trim().split(/\s+/);
    if (f.length > 9 && f[3] === '0A' && inodes.has(f[9])) return `http://127.0.0.1:${parseInt(f[1].split(':')[1], 16)}`;
  }
  return null;
}

const skip = missing();
if (skip) {
  console.log(`# skipping the Spotify window tests: ${skip}`);
  test('Spotify dock from the console window', { skip }, () => {});
} else {
  suite();
}

function suite() {
  let world;
  let desktop;
  let proc;
  let url;
  let fakeProc;

  before(async () => {
    world = await startWorld();
    // 3200 × 2000 at scale 2 is 1600 × 1000 logical pixels: the console's window fits whole.
    desktop = await startDesktop(world, { screen: '3200x2000x24' });
    Object.assign(world.env, desktop.env, { GDK_SCALE: String(SCALE), FAKE_SPOTIFY_LOG: join(world.root, 'fake.log') });
    symlinkSync(fake, join(world.root, 'bin', 'spotify'));
    proc = spawn(binary, [], { env: world.env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    proc.stderr.on('data', (d) => { stderr += d; });
    url = await waitFor('the control server', () => {
      if (proc.exitCode !== null) throw new Error(`vowcaster exited with ${proc.exitCode}: ${stderr}`);
      return listeningURL(proc.pid);
    });
    fakeProc = spawn(fake, [], { env: { ...process.env, ...world.env }, stdio: 'ignore' });
  });

  after(async () => {
    for (const p of [proc, fakeProc]) {
      if (p && p.exitCode === null) {
        p.kill('SIGTERM');
        await new Promise((r) => p.once('exit', r));
      }
    }
    if (desktop) await desktop.stop();
    if (world) await world.stop();
  });

  const until = (what, fn) => waitFor(what, fn, { timeoutMs: 20000, everyMs: 50 });
  const dock = (body) => fetch(`${url}/api/spotify/dock`, { method: 'POST', body: JSON.stringify(body) });
  const fakePlace = () => windowPlace(world.env, 'Artist - Song');
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

  test('the dock lands over the slot where the console window really is, at its scale', async () => {
    const console_ = await until('the console window', () => windowPlace(world.env, 'Vowcaster'));
    await until('the fake\'s window', fakePlace);
    // The page's estimate says (5, 5): a console that knows its window must not go by it.
    const r = await dock({ x: 5, y: 5, width: 300, height: 300, client: { x: 40, y: 30, width: 320, height: 280 } });
    assert.equal(r.status, 200, await r.text());
    const want = { x: console_.x + 40 * SCALE, y: console_.y + 30 * SCALE, width: 320 * SCALE, height: 280 * SCALE };
    await until(`the fake at ${JSON.stringify(want)}`, () => same(fakePlace(), want));
    const state = await (await fetch(`${url}/api/state`)).json();
    assert.equal(state.spotify.docked, true);
    assert.equal(state.statusMessage, 'Spotify window docked into Companion slot');
  });

  test('a request without the slot\'s area goes by the page\'s estimate', async () => {
    const r = await dock({ x: 5, y: 7, width: 300, height: 310 });
    assert.equal(r.status, 200, await r.text());
    await until('the fake at the page\'s rectangle', () => same(fakePlace(), { x: 5, y: 7, width: 300, height: 310 }));
  });
}
