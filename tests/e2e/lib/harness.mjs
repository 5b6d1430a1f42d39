// End-to-end harness: runs the real vowcaster binary in a private home with its own PulseAudio
// daemon (a null sink whose monitor can be recorded), a stand-in xdg-open that records what the
// program asked to open, and headless Chromium through playwright-core.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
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

async function startPulse(env) {
  const pulse = spawn('pulseaudio', [
    '-n', '--daemonize=no', '--exit-idle-time=-1', '--disallow-exit', '--log-target=stderr', '--log-level=error',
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
// PATH whose xdg-open appends its arguments to a file.
export async function startWorld() {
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
  let pulse = await startPulse(env);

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
      pulse = await startPulse(env);
    },
    async stop() {
      await stopPulse(pulse, 'SIGTERM');
      rmSync(root, { recursive: true, force: true });
    },
  };
  return world;
}

// Starts vowcaster in browser mode (no DISPLAY) and waits for the console address it opens.
export async function startProgram(world) {
  const before = world.openedLines().length;  // a restart opens its own address
  const proc = spawn(binary, [], { env: world.env, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stdout.resume();
  proc.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((r) => proc.once('exit', (code, signal) => r({ code, signal })));
  const url = await waitFor('the console address', () => {
    if (proc.exitCode !== null) throw new Error(`vowcaster exited with ${proc.exitCode}: ${stderr}`);
    return world.openedLines().slice(before).find((l) => l.startsWith('http://127.0.0.1:'));
  });
  return { proc, url: url.trim(), exited, stderr: () => stderr };
}

// Records the null sink's monitor for ms milliseconds; returns the raw 16-bit stereo bytes.
export async function recordSink(world, ms) {
  const rec = spawn('parec', ['-d', `${sinkName}.monitor`, '--raw', '--format=s16le', '--rate=44100', '--channels=2'],
    { env: world.env, stdio: ['ignore', 'pipe', 'ignore'] });
  const chunks = [];
  rec.stdout.on('data', (d) => chunks.push(d));
  await delay(ms);
  rec.kill('SIGTERM');
  await new Promise((r) => rec.once('exit', r));
  return Buffer.concat(chunks);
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
export function writeToneWav(path, { seconds = 3, rate = 44100, freq = 440, amplitude = 0.5 } = {}) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; i++) {
    const v = Math.round(Math.sin((2 * Math.PI * freq * i) / rate) * amplitude * 32767);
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

// Why the browser tests against the real program cannot run here, or null when they can.
export function missingBrowserTools() {
  if (!existsSync('/usr/bin/chromium')) return '/usr/bin/chromium is not installed';
  if (!existsSync(join(import.meta.dirname, '..', 'node_modules', 'playwright-core'))) return 'tests/e2e/node_modules is missing';
  return missingTools();
}

// Headless Debian Chromium, with the flags this closed network needs.
// extraArgs: further Chromium switches (for instance its fake microphone).
export async function launchBrowser(extraArgs = []) {
  const { chromium } = await import('playwright-core');
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required', ...extraArgs],
  });
}
