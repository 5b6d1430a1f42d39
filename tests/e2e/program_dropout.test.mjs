// The music never drops out on a crowded machine: three MP3s play in "Crossfade" into the null sink
// of a sound server started as a desktop's is (real-time where the system allows), while two dozen
// CPU loops, on no core in particular, keep every core busy. Once with the priority the program gets
// for itself, once with real-time priority refused to it: ordinary users on many systems get none.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import { join } from 'node:path';
import {
  startWorld, startProgram, stopProgram, startRecording, writeToneWav, toneLevelsOf, missingTools, waitFor,
} from './lib/harness.mjs';

const tones = [330, 440, 550];
const trackSeconds = 12;
const crossfadeSeconds = 3;
const windowFrames = 441; // 10 ms
const hogs = 24;
// The loops end by themselves after this, whatever happens to the test.
const hogSeconds = 150;

function whyNot() {
  if (spawnSync('sh', ['-c', 'command -v lame && command -v prlimit && command -v timeout']).status !== 0) {
    return 'lame, prlimit or timeout is not installed';
  }
  return missingTools();
}

function mp3Tone(dir, freq) {
  const wav = writeToneWav(join(dir, `Tone ${freq}.wav`), { seconds: trackSeconds, freq, amplitude: 0.5 });
  const mp3 = join(dir, `Tone ${freq}.mp3`);
  const r = spawnSync('lame', ['--quiet', '--noreplaygain', '-b', '320', wav, mp3], { encoding: 'utf8' });
  assert.equal(r.status, 0, `lame: ${r.stderr}`);
  return mp3;
}

// Runs of 10 ms windows without sound between the first and the last sound of the recording,
// and which tones were heard anywhere.
function silencesOf(buf) {
  const windows = [];
  for (let at = 0; (at + windowFrames) * 4 <= buf.length; at += windowFrames) {
    let sum = 0;
    for (let i = 0; i < windowFrames * 2; i++) sum += (buf.readInt16LE((at * 2 + i) * 2) / 32768) ** 2;
    windows.push(Math.sqrt(sum / (windowFrames * 2)) >= 0.01);
  }
  const first = windows.indexOf(true);
  const last = windows.lastIndexOf(true);
  const silences = [];
  for (let w = first; first >= 0 && w <= last;) {
    if (windows[w]) { w++; continue; }
    const start = w;
    while (!windows[w]) w++;
    silences.push({ atMs: (start - first) * 10, ms: (w - start) * 10 });
  }
  const heard = tones.filter((freq) => {
    for (let at = first * windowFrames; at >= 0 && (at + 22050) * 4 <= buf.length; at += 22050) {
      if (toneLevelsOf(buf.subarray(at * 4, (at + 22050) * 4), [freq])[0] > 0.2) return true;
    }
    return false;
  });
  return { silences, heard, musicMs: first < 0 ? 0 : (last - first + 1) * 10 };
}

// How much of the program's stream the sound server holds, in ms: its queue plus the sink's latency.
function heldMs(world) {
  const r = spawnSync('pactl', ['list', 'sink-inputs'], { env: world.env, encoding: 'utf8' });
  const m = r.stdout.match(/Buffer Latency: (\d+) usec[\s\S]*?Sink Latency: (\d+) usec/);
  return m ? (Number(m[1]) + Number(m[2])) / 1000 : null;
}

// Real-time priority refused: no real-time limit, no capability to pass it (root's is dropped
// from the bounding set), and no system bus for rtkit.
function refusedPrefix() {
  const prefix = ['prlimit', '--rtprio=0:0', '--'];
  if (process.getuid() === 0) prefix.push('setpriv', '--inh-caps=-all', '--ambient-caps=-all', '--bounding-set=-all', '--');
  return prefix;
}

const runs = [
  { name: 'at the priority the program gets for itself', prefix: [], env: {}, refused: false },
  {
    name: 'with real-time priority refused', prefix: refusedPrefix(),
    env: { DBUS_SYSTEM_BUS_ADDRESS: 'unix:path=/nonexistent/system_bus_socket' }, refused: true,
  },
];

for (const run of runs) {
  test(`three MP3s crossfade without a dropout under two dozen CPU loops, ${run.name}`, { skip: whyNot() ?? false, timeout: 240000 }, async (t) => {
    const world = await startWorld({ realtime: true });
    let program;
    const burners = [];
    try {
      program = await startProgram(world, { prefix: run.prefix, env: run.env });
      const api = async (path, body, method = 'POST', headers = {}) => {
        const res = await fetch(new URL(path, program.url), method === 'GET' ? {} : { method, body, headers });
        const text = await res.text();
        assert.ok(res.status < 300, `${path}: ${res.status} ${text}`);
        return text ? JSON.parse(text) : null;
      };
      let queue = [];
      for (const freq of tones) {
        const mp3 = mp3Tone(world.root, freq);
        queue = (await api('/api/upload-track', readFileSync(mp3), 'POST',
          { 'X-Filename': `Tone ${freq}.mp3`, 'Content-Type': 'application/octet-stream' })).queue;
      }
      const first = queue.findIndex((q) => q.title === `Tone ${tones[0]}`);
      assert.deepEqual(queue.slice(first).map((q) => q.title), tones.map((f) => `Tone ${f}`));
      await api('/api/settings/crossfade', JSON.stringify({ seconds: crossfadeSeconds }));
      await api('/api/transition-set', JSON.stringify({ section: '', mode: 'Crossfade' }));

      for (let i = 0; i < hogs; i++) {
        burners.push(spawn('timeout', [String(hogSeconds), 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
      }
      const rec = startRecording(world);
      await api('/api/play', JSON.stringify({ index: first }));
      const said = await waitFor('the output thread to say its priority', () => program.stderr().match(/audio output thread [^\n]*/)?.[0]);
      t.diagnostic(said);
      if (run.refused) assert.match(said, /keeps normal priority/, 'real-time priority was refused');
      // At normal priority the stream trades latency for a queue long enough to outlast a wait for a core.
      await delay(2000);
      const held = heldMs(world);
      t.diagnostic(`the sound server holds ${held} ms of the stream`);
      assert.notEqual(held, null, 'the program\u2019s stream is listed by the sound server');
      if (/keeps normal priority/.test(said)) assert.ok(held >= 400, `${held} ms held at normal priority`);
      else assert.ok(held <= 100, `${held} ms held at real-time priority`);
      const played = new Set();
      // The recording is looked at even when the queue did not finish: its silences say why.
      const finished = await waitFor('the queue to play through', async () => {
        const s = await api('/api/state', undefined, 'GET');
        if (s.audio.isPlaying) played.add(s.audio.currentTrack);
        return played.size === tones.length && !s.audio.isPlaying;
      }, { timeoutMs: 3 * trackSeconds * 1000 + 60000, everyMs: 250 }).catch((e) => e);
      // The sound server still holds what the program sent last (half a second at normal priority).
      await delay(1000);
      const { silences, heard, musicMs } = silencesOf(await rec.stop());

      const longest = Math.max(0, ...silences.map((s) => s.ms));
      t.diagnostic(`longest gap ${longest} ms; ${musicMs} ms from the first sound to the last; silences over 100 ms: ${JSON.stringify(silences.filter((s) => s.ms > 100))}`);
      assert.equal(finished, true, `${finished.message ?? finished}: ${[...played].join(', ')} played`);
      assert.deepEqual(heard, tones, 'every track was heard');
      // Each track is one unbroken tone: any silence between the first sound and the last is a dropout.
      assert.ok(longest <= 100, `the music dropped out: ${JSON.stringify(silences.filter((s) => s.ms > 100))}`);
      const expected = (tones.length * trackSeconds - (tones.length - 1) * crossfadeSeconds) * 1000;
      assert.ok(Math.abs(musicMs - expected) < 1500, `${musicMs} ms of music, ${expected} expected`);
    } finally {
      await Promise.all(burners.filter((b) => b.exitCode === null).map((b) => {
        const gone = new Promise((r) => b.once('exit', r));
        b.kill('SIGTERM');
        return gone;
      }));
      await stopProgram(program);
      await world.stop();
    }
  });
}
