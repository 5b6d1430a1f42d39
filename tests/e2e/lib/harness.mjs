// End-to-end harness: runs the real vowcaster binary in a private home with its own PulseAudio
// daemon (a null sink whose monitor can be recorded), a stand-in xdg-open that records what the
// program asked to open, and headless Chromium through playwright-core.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync, readdirSync, readlinkSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import { setTimeout as delay } from 'node:timers/promises';

export const binary = resolve(process.env.VOWCASTER_BIN ?? join(import.meta.dirname, '../../../build/vowcaster'));
export const sinkName = 'vc_e2e_sink';

function have(cmd) {
  return spawnSync('sh', ['-c', `command -v ${cmd}`]).status === 0;
}

// Why the end-to-end tests cannot run here, or null when they can.
export function missingTools() {
  for (const t of ['pulseaudio', 'parec', 'pactl']) if (!have(t)) return `${t} is not installed`;
  if (!existsSync(binary)) return `${binary} is not built`;
  return null;
}

export async function waitFor(what, fn, { timeoutMs = 15000, everyMs = 50 } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await delay(everyMs);
  }
}

// With realtime true the server asks for real-time priority for its threads and a raised nice
// level, as a desktop's does (where the system refuses, it runs at normal priority); false keeps
// it at normal priority; left out, its configuration decides.
async function startPulse(env, { realtime } = {}) {
  const priority = realtime === undefined ? [] : [`--realtime=${realtime ? 'yes' : 'no'}`, `--high-priority=${realtime ? 'yes' : 'no'}`];
  const pulse = spawn('pulseaudio', [
    '-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--log-target=stderr', '--log-level=error',
    ...priority,
    `--load=module-null-sink sink_name=${sinkName} rate=44100 channels=2`,
    '--load=module-native-protocol-unix',
  ], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let pulseErr = '';
  pulse.stderr.on('data', (d) => { pulseErr += d; });
  await waitFor('pulseaudio', () => spawnSync('pactl', ['info'], { env }).status === 0, { timeoutMs: 10000 })
    .catch((e) => { throw new Error(`${e.message}: ${pulseErr}`); });
  spawnSync('pactl', ['set-default-sink', sinkName], { env });
  return pulse;
}

async function stopPulse(pulse, signal) {
  if (pulse.exitCode !== null || pulse.signalCode !== null) return;
  const gone = new Promise((r) => pulse.once('exit', r));
  pulse.kill(signal);
  await gone;
}

// A private world: HOME, XDG folders, a PulseAudio daemon with a null sink, and a bin folder on
// PATH whose xdg-open appends its arguments to a file. `realtime` starts the sound server as a
// desktop does (see startPulse).
export async function startWorld({ realtime } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'vc-e2e-'));
  const home = join(root, 'home');
  const runtime = join(root, 'run');
  const tmp = join(root, 'tmp');
  const bin = join(root, 'bin');
  for (const d of [home, runtime, tmp, bin]) mkdirSync(d, { recursive: true, mode: 0o700 });
  chmodSync(runtime, 0o700);
  const opened = join(root, 'opened.txt');
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${opened}'\n`, { mode: 0o755 });
  const env = {
    PATH: `${bin}:${process.env.PATH}`,
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_RUNTIME_DIR: runtime,
    TMPDIR: tmp,
    LANG: 'C.UTF-8',
    PULSE_RUNTIME_PATH: join(runtime, 'pulse'),
  };
  let pulse = await startPulse(env, { realtime });

  const world = {
    root, home, env, opened, tmp,
    openedLines() {
      return existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : [];
    },
    // The sound server dies (as when it crashes or the interface is unplugged) ...
    async killSound() {
      await stopPulse(pulse, 'SIGKILL');
    },
    // ... and a new one comes up on the same socket.
    async startSound() {
      pulse = await startPulse(env, { realtime });
    },
    async stop() {
      await stopPulse(pulse, 'SIGTERM');
      rmSync(root, { recursive: true, force: true });
    },
  };
  return world;
}

// Starts vowcaster and waits for its console address: in browser mode (no DISPLAY) the address
// it opens; with `windowed` (its own window on the world's X display) the loopback port it
// listens on. `prefix` is a command line that runs the binary (e.g. to change its limits), `env`
// adds to the world's environment.
export async function startProgram(world, { windowed = false, prefix = [], env = {} } = {}) {
  const before = world.openedLines().length;  // a restart opens its own address
  const [cmd, ...args] = [...prefix, binary];
  const proc = spawn(cmd, args, { env: { ...world.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stdout.resume();
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((r) => proc.once('exit', (code, signal) => r({ code, signal })));
  const url = await waitFor('the console address', () => {
    if (proc.exitCode !== null) throw new Error(`vowcaster exited with ${proc.exitCode}: ${stderr}`);
    if (windowed) return listeningAddress(proc.pid);
    return world.openedLines().slice(before).find((l) => l.startsWith('http://127.0.0.1:'));
  }, { timeoutMs: 30000 });
  return { proc, url: url.trim(), exited, stderr: () => stderr };
}

// The loopback address a process listens on, found through its socket descriptors, or null.
function listeningAddress(pid) {
  const inodes = new Set();
  try {
    for (const fd of readdirSync(`/proc/${pid}/fd`)) {
      try {
        const m = readlinkSync(`/proc/${pid}/fd/${fd}`).match(/^socket:\[(\d+)\]$/);
        if (m) inodes.add(m[1]);
      } catch { /* closed meanwhile */ }
    }
    for (const line of readFileSync(`/proc/${pid}/net/tcp`, 'utf8').split('\n').slice(1)) {
      const f = line.trim().split(/\s+/);
      // local address, state 0A (listening), inode
      if (f.length > 9 && f[3] === '0A' && inodes.has(f[9]) && f[1].startsWith('0100007F:')) {
        return `http://127.0.0.1:${parseInt(f[1].split(':')[1], 16)}`;
      }
    }
  } catch { /* not started yet, or gone */ }
  return null;
}

// Ends a program that is still running and waits for it.
export async function stopProgram(program) {
  if (program && program.proc.exitCode === null) {
    program.proc.kill('SIGTERM');
    await program.exited;
  }
}

// Starts recording the null sink's monitor; stop() ends it and gives the raw 16-bit stereo bytes.
export function startRecording(world) {
  // A short fragment: what the server still holds for the recorder when it is stopped is lost.
  const rec = spawn('parec', ['-d', `${sinkName}.monitor`, '--raw', '--format=s16le', '--rate=44100', '--channels=2', '--latency-msec=50'],
    { env: world.env, stdio: ['ignore', 'pipe', 'ignore'] });
  const chunks = [];
  rec.stdout.on('data', (d) => chunks.push(d));
  const ended = new Promise((r) => rec.once('exit', r));
  return {
    async stop() {
      rec.kill('SIGTERM');
      await ended;
      return Buffer.concat(chunks);
    },
  };
}

// Records the null sink's monitor for ms milliseconds; returns the raw 16-bit stereo bytes.
export async function recordSink(world, ms) {
  const rec = startRecording(world);
  await delay(ms);
  return rec.stop();
}

// The level of each frequency in recorded bytes (Goertzel on the left channel, 0..1 of full scale).
export function toneLevelsOf(buf, freqs) {
  const n = Math.floor(buf.length / 4);
  return freqs.map((freq) => {
    if (n === 0) return 0;
    const coeff = 2 * Math.cos((2 * Math.PI * freq) / 44100);
    let s1 = 0;
    let s2 = 0;
    for (let i = 0; i < n; i++) {
      const s0 = buf.readInt16LE(i * 4) / 32768 + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return (2 * Math.sqrt(Math.max(s1 * s1 + s2 * s2 - coeff * s1 * s2, 0))) / n;
  });
}

// Records the sink for ms and returns the level of each frequency asked for, so a music tone is
// measured apart from a voice clip. A take that got no samples (the recorder started late on a
// busy machine) is taken again.
export async function toneLevels(world, ms, freqs) {
  for (let attempt = 0; ; attempt++) {
    const buf = await recordSink(world, ms);
    if (buf.length / 4 < 4410 && attempt < 3) continue;
    return toneLevelsOf(buf, freqs);
  }
}

// Records the null sink's monitor for ms milliseconds; returns the RMS of the 16-bit samples (0..1).
export async function recordSinkRms(world, ms) {
  const buf = await recordSink(world, ms);
  let sum = 0;
  const n = Math.floor(buf.length / 2);
  for (let i = 0; i < n; i++) {
    const s = buf.readInt16LE(i * 2) / 32768;
    sum += s * s;
  }
  return n ? Math.sqrt(sum / n) : 0;
}

// Records the sink in short takes until one is louder than `above` (sound reached the server) or
// quieter than `below` (it stopped); the sound server may start or drain a stream late on a busy
// machine, so one fixed take right after the program's state changes can miss it. Returns the
// last take's RMS; the caller asserts on it.
export async function sinkRmsUntil(world, { above, below, timeoutMs = 8000, takeMs = 500 }) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const rms = await recordSinkRms(world, takeMs);
    if (above !== undefined && rms > above) return rms;
    if (below !== undefined && rms < below) return rms;
    if (Date.now() > end) return rms;
  }
}

// A WAV of a sine tone (16-bit stereo).
// With `bpm` the tone pulses like a beat: each beat starts loud and decays to a fifth, so levels
// move the way music moves them.
export function writeToneWav(path, { seconds = 3, rate = 44100, freq = 440, amplitude = 0.5, bpm = 0 } = {}) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(frames * 4);
  const beatFrames = bpm > 0 ? (rate * 60) / bpm : 0;
  for (let i = 0; i < frames; i++) {
    const envelope = beatFrames ? 0.2 + 0.8 * Math.exp((-5 * (i % beatFrames)) / beatFrames) : 1;
    const v = Math.round(Math.sin((2 * Math.PI * freq * i) / rate) * amplitude * envelope * 32767);
    data.writeInt16LE(v, i * 4);
    data.writeInt16LE(v, i * 4 + 2);
  }
  const h = Buffer.alloc(44);
  h.write('RIFF', 0); h.writeUInt32LE(36 + data.length, 4); h.write('WAVE', 8);
  h.write('fmt ', 12); h.writeUInt32LE(16, 16); h.writeUInt16LE(1, 20); h.writeUInt16LE(2, 22);
  h.writeUInt32LE(rate, 24); h.writeUInt32LE(rate * 4, 28); h.writeUInt16LE(4, 32); h.writeUInt16LE(16, 34);
  h.write('data', 36); h.writeUInt32LE(data.length, 40);
  writeFileSync(path, Buffer.concat([h, data]));
  return path;
}

// Tone WAVs in the world's media folder: { key: [file name, writeToneWav options] } gives
// { key: path }.
export function writeTones(world, tones) {
  const media = join(world.root, 'media');
  mkdirSync(media, { recursive: true });
  return Object.fromEntries(Object.entries(tones).map(([key, [name, options]]) => [key, writeToneWav(join(media, name), options)]));
}

// Why the browser tests against the real program cannot run here, or null when they can.
// Posts a command to the program at base and gives its reply, failing the test on any status but 200.
export async function postCommand(base, path, body) {
  const r = await fetch(base + path, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body ?? {}),
  });
  const text = await r.text();
  assert.equal(r.status, 200, `${path}: ${text}`);
  return JSON.parse(text);
}

export function missingBrowserTools() {
  if (!existsSync('/usr/bin/chromium')) return '/usr/bin/chromium is not installed';
  if (!existsSync(join(import.meta.dirname, '..', 'node_modules', 'playwright-core'))) return 'tests/e2e/node_modules is missing';
  return missingTools();
}

// Headless Debian Chromium that talks only to the program: no background requests, component
// updates or sync, and sound plays without a click. extraArgs: further Chromium switches (for
// instance its fake microphone).
// The flags every test browser runs with.
export function chromiumFlags() {
  return ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
}

export async function launchBrowser(extraArgs = []) {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: [...chromiumFlags(), ...extraArgs] });
}


// Runs `suite` where the browser tests can run, or reports one skipped test saying why not.
export function browserSuite(what, suite, whyNot = missingBrowserTools) {
  const skip = whyNot();
  if (skip) {
    console.log(`# skipping the ${what} tests: ${skip}`);
    test(`${what} on the program`, { skip }, () => {});
  } else {
    suite();
  }
}

// Opens the console at `url` in a context of its own and waits for its first snapshot (and for
// `ready` in the page, when given). The page's uncaught errors (and with consoleErrors its
// console.error lines) go to `errors`; every POST it sends is handed to `onPost` as
// { at, path, body, type, bytes }.
export async function openConsolePage(browser, url, {
  viewport = { width: 1280, height: 820 }, initScript, permissions, errors, consoleErrors = false, onPost, ready,
} = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  if (permissions) await context.grantPermissions(permissions, { origin: url });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  if (errors) {
    page.on('pageerror', (e) => errors.push(e.message));
    if (consoleErrors) page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  }
  if (onPost) {
    page.on('request', (req) => {
      if (req.method() !== 'POST') return;
      onPost({
        at: Date.now(), path: new URL(req.url()).pathname, body: req.postData(),
        type: req.headers()['content-type'], bytes: req.postDataBuffer(),
      });
    });
  }
  await page.goto(url);
  await page.waitForFunction(() => typeof state !== 'undefined' && state !== null);
  if (ready) await page.waitForFunction(ready);
  return page;
}

// The sound-level meter as drawn: the part of the bar its fill shows (0..1), and how far the fill's
// gradient sits from the bar's own start in pixels (0 when its colours stand where the bar's levels do).
export function meterDrawn(page) {
  return page.evaluate(() => {
    const bar = document.getElementById('meterBar').getBoundingClientRect();
    const win = document.getElementById('meterFillWindow').getBoundingClientRect();
    const fill = document.getElementById('meterFill').getBoundingClientRect();
    const left = Math.max(bar.left, win.left, fill.left);
    const right = Math.min(bar.right, win.right, fill.right);
    return { shown: Math.max(0, right - left) / bar.width, fillOffset: fill.left - bar.left };
  });
}

// Resolves once the console page has applied `n` snapshots from its poll, counted from `afterMs`
// on the page's own clock: "several polls later" without guessing how long polls take.
export function snapshotsTaken(page, n, afterMs = 0) {
  return page.evaluate(({ n, afterMs }) => new Promise((resolve) => {
    const from = performance.now() + afterMs;
    const apply = window.applySnapshot;
    let taken = 0;
    window.applySnapshot = (seq, s) => {
      const applied = apply(seq, s);
      if (applied && performance.now() >= from && ++taken === n) {
        window.applySnapshot = apply;
        resolve();
      }
      return applied;
    };
  }), { n, afterMs });
}

// One console on the real program for a whole test file: a private world, one program start,
// Chromium and the console page. start() may fail half-way; stop() ends whatever was started, in
// reverse order. `prepare(world)` runs before the program starts (media files, environment) and
// may return a function that ends what it started, run after the program has ended.
export function consoleSession() {
  const s = {
    world: null, program: null, browser: null, page: null, pageErrors: [], posted: [], cleanUps: [],
    async start({ prepare, browserArgs = [], ...pageOptions } = {}) {
      s.world = await startWorld();
      if (prepare) {
        const cleanUp = await prepare(s.world);
        if (cleanUp) s.cleanUps.unshift(cleanUp);
      }
      s.program = await startProgram(s.world);
      s.browser = await launchBrowser(browserArgs);
      s.page = await s.openPage(pageOptions);
      return s;
    },
    // A further console page on the same program, recording into the same lists.
    openPage(options = {}) {
      return openConsolePage(s.browser, s.program.url, {
        errors: s.pageErrors, onPost: (r) => s.posted.push(r), ...options,
      });
    },
    async snapshot() {
      return (await fetch(`${s.program.url}/api/state`)).json();
    },
    postsTo(path, since = 0) {
      return s.posted.filter((r) => r.path === path && r.at >= since);
    },
    async stop() {
      if (s.browser) await s.browser.close().catch(() => {});
      await stopProgram(s.program);
      for (const cleanUp of s.cleanUps) await cleanUp();
      if (s.world) await s.world.stop();
    },
  };
  return s;
}

// Xvfb on a display it picks itself (with `monitors`, its screen split into RandR monitors, the
// first one primary: [{ name, width, height, x }]), and a session bus on a socket of the world.
// Neither holds a descriptor of this process but the display pipe, and both end when it exits,
// however a test ends.
export async function startDesktop(world, { screen = '1920x1080x24', monitors = [] } = {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const endXvfb = () => xvfb.kill('SIGTERM');
  process.once('exit', endXvfb);
  const display = await new Promise((res, rej) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) res(':' + text.trim());
    });
    xvfb.once('exit', () => rej(new Error('Xvfb ended')));
  });
  const socket = join(world.root, 'bus');
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=unix:path=${socket}`], { stdio: 'ignore' });
  const endBus = () => bus.kill('SIGTERM');
  process.once('exit', endBus);
  const desktop = {
    display,
    env: { DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: `unix:path=${socket}` },
    async stop() {
      process.off('exit', endBus);
      process.off('exit', endXvfb);
      for (const p of [bus, xvfb]) {
        if (p.exitCode === null) {
          p.kill('SIGTERM');
          await new Promise((r) => p.once('exit', r));
        }
      }
    },
  };
  try {
    await waitFor('the session bus', () => existsSync(socket), { timeoutMs: 10000 });
    for (const [i, m] of monitors.entries()) {
      // The first monitor holds the screen's one output; the others hold none.
      const output = i === 0 ? xrandrOutput(display) : 'none';
      const geometry = `${m.width}/${Math.round(m.width / 4)}x${m.height}/${Math.round(m.height / 4)}+${m.x}+0`;
      const r = spawnSync('xrandr', ['-d', display, '--setmonitor', i === 0 ? `*${m.name}` : m.name, geometry, output]);
      if (r.status !== 0) throw new Error(`xrandr --setmonitor ${m.name}: ${r.stderr}`);
    }
  } catch (e) {
    await desktop.stop();
    throw e;
  }
  return desktop;
}

function xrandrOutput(display) {
  const out = spawnSync('xrandr', ['-d', display, '--query'], { encoding: 'utf8' }).stdout ?? '';
  const m = out.match(/^(\S+) connected/m);
  if (!m) throw new Error(`no connected output on ${display}: ${out}`);
  return m[1];
}

// The first viewable window named `name` on the world's display, as the X server places it:
// { x, y, width, height } in the display's pixels, or null while there is none.
export function windowPlace(env, name) {
  const r = spawnSync('xwininfo', ['-name', name], { env, encoding: 'utf8' });
  if (r.status !== 0 || !/Map State:\s+IsViewable/.test(r.stdout)) return null;
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(r.stdout)?.[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}

// The X screen's pixels in the rectangle, read with xwd: { width, height, rgb(x, y) }.
export function grabScreen(display, { x, y, width, height }) {
  const r = spawnSync('xwd', ['-root', '-silent', '-display', display], { maxBuffer: 256 * 1024 * 1024 });
  if (r.status !== 0) throw new Error(`xwd: ${r.stderr}`);
  const b = r.stdout;
  const field = (i) => b.readUInt32BE(i * 4);
  const [headerSize, , , depth, w, h, , byteOrder, , , , bitsPerPixel, bytesPerLine, , redMask, greenMask, blueMask, , ,
    colours] = Array.from({ length: 25 }, (_, i) => field(i));
  if (depth < 24 || (bitsPerPixel !== 24 && bitsPerPixel !== 32)) throw new Error(`xwd: a ${depth}-bit screen of ${bitsPerPixel} bits per pixel`);
  const data = headerSize + colours * 12;
  const bytes = bitsPerPixel / 8;
  const shift = (mask) => 31 - Math.clz32(mask & -mask);
  const pixel = (px, py) => {
    const at = data + py * bytesPerLine + px * bytes;
    let v = 0;
    for (let i = 0; i < bytes; i++) v = byteOrder === 0 ? v | (b[at + i] << (8 * i)) : (v << 8) | b[at + i];
    v >>>= 0;
    return [(v & redMask) >>> shift(redMask), (v & greenMask) >>> shift(greenMask), (v & blueMask) >>> shift(blueMask)];
  };
  if (x + width > w || y + height > h) throw new Error(`the region leaves the ${w}x${h} screen`);
  return { width, height, rgb: (px, py) => pixel(x + px, y + py) };
}

// An 8-bit RGB PNG of width x height whose pixels come from rgb(x, y) => [r, g, b].
export function rgbPng(width, height, rgb) {
  const row = width * 3 + 1;
  const raw = Buffer.alloc(row * height);
  for (let py = 0; py < height; py++) {
    for (let px = 0; px < width; px++) raw.set(rgb(px, py), py * row + 1 + px * 3);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', ihdr), pngChunk('IDAT', deflateSync(raw)), pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

// The CRC-32 of PNG chunks.
export function crc32(buf) {
  let c = 0xffffffff;
  for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, sum]);
}
