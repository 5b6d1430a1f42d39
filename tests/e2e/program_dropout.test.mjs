// The music never drops out on a busy machine: the real program and an equal-priority CPU loop
// share one core while three MP3s play in "Crossfade" into the null sink. The sound server and
// the recorder run on the other cores, so a silence in the recording is the program's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import {
  startWorld, startProgram, stopProgram, startRecording, writeToneWav, toneLevelsOf, missingTools, waitFor,
} from './lib/harness.mjs';

const tones = [330, 440, 550];
const trackSeconds = 12;
const crossfadeSeconds = 3;
const windowFrames = 441; // 10 ms

// The CPUs this process may run on, from the kernel's list ("0-3,6").
function allowedCpus() {
  const line = readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(\S+)/m)?.[1] ?? '';
  return line.split(',').filter(Boolean).flatMap((part) => {
    const [from, to = from] = part.split('-').map(Number);
    return Array.from({ length: to - from + 1 }, (_, i) => from + i);
  });
}

function whyNot() {
  if (availableParallelism() < 2) return `one core only (${availableParallelism()}): the program and the CPU loop need one of their own beside the sound server`;
  if (spawnSync('sh', ['-c', 'command -v taskset && command -v lame']).status !== 0) return 'taskset or lame is not installed';
  return missingTools();
}

// Pins a process and every thread it has; threads it starts later inherit the set.
function pin(pid, cpus) {
  const r = spawnSync('taskset', ['-a', '-p', '-c', cpus.join(','), String(pid)], { encoding: 'utf8' });
  assert.equal(r.status, 0, `taskset ${pid}: ${r.stderr}`);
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

test('three MP3s crossfade without a dropout while a CPU loop shares the program\'s core', { skip: whyNot() ?? false, timeout: 180000 }, async (t) => {
  const cpus = allowedCpus();
  const core = cpus.at(-1);
  // This process, and so the sound server and the recorder it starts, stay off the shared core.
  pin(process.pid, cpus.slice(0, -1));
  const world = await startWorld();
  let program;
  let burner;
  try {
    program = await startProgram(world);
    pin(program.proc.pid, [core]);
    burner = spawn('taskset', ['-c', String(core), 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' });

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
    const first = queue.findIndex((t) => t.title === `Tone ${tones[0]}`);
    assert.deepEqual(queue.slice(first).map((t) => t.title), tones.map((f) => `Tone ${f}`));
    await api('/api/settings/crossfade', JSON.stringify({ seconds: crossfadeSeconds }));
    await api('/api/transition-set', JSON.stringify({ section: '', mode: 'Crossfade' }));

    const rec = startRecording(world);
    await api('/api/play', JSON.stringify({ index: first }));
    // Sharing a core with an equal-priority loop is survivable only at real-time priority; where
    // the system refuses it the program says so and there is nothing to hold it to.
    await waitFor('the output thread to say its priority', () => /audio output thread/.test(program.stderr()));
    if (/keeps normal priority/.test(program.stderr())) {
      await rec.stop();
      t.skip(`no real-time priority here: ${program.stderr().match(/keeps normal priority[^\n]*/)[0]}`);
      return;
    }
    const played = new Set();
    await waitFor('the queue to play through', async () => {
      const s = await api('/api/state', undefined, 'GET');
      if (s.audio.isPlaying) played.add(s.audio.currentTrack);
      return played.size === tones.length && !s.audio.isPlaying;
    }, { timeoutMs: 3 * trackSeconds * 1000 + 30000, everyMs: 250 });
    const { silences, heard, musicMs } = silencesOf(await rec.stop());

    assert.deepEqual(heard, tones, 'every track was heard');
    // Each track is one unbroken tone: any silence between the first sound and the last is a dropout.
    const longest = Math.max(0, ...silences.map((s) => s.ms));
    assert.ok(longest <= 100, `the music dropped out: ${JSON.stringify(silences.filter((s) => s.ms > 100))}`);
    const expected = (tones.length * trackSeconds - (tones.length - 1) * crossfadeSeconds) * 1000;
    assert.ok(Math.abs(musicMs - expected) < 1500, `${musicMs} ms of music, ${expected} expected`);
  } finally {
    if (burner && burner.exitCode === null) burner.kill('SIGKILL');
    await stopProgram(program);
    await world.stop();
  }
});
