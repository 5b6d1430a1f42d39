// The sound-effect pads through the real program and the sound server: a built-in effect fired
// over music is heard on the null sink and stopped again, talk-over ducks the music to a quarter,
// and at volume 0 nothing is heard at all. One program start for the whole file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startWorld, startProgram, recordSinkRms, sinkRmsUntil, writeToneWav, missingTools, waitFor } from './lib/harness.mjs';

const why = missingTools();
let world;
let program;

async function api(path, body, method = 'POST') {
  const res = await fetch(new URL(path, program.url), method === 'GET' ? {} : { method, body: JSON.stringify(body ?? {}) });
  const text = await res.text();
  return { status: res.status, json: text ? JSON.parse(text) : null };
}

// A steady RMS once the sound server has settled on a change: takes until two in a row agree
// and are above the floor. A loaded machine can stall the stream for a moment, and a stalled
// take (silence, or a burst of what was held back) must not be taken for the level.
async function steadyRms(floor) {
  let last = -1;
  for (let i = 0; i < 25; i++) {
    const rms = await recordSinkRms(world, 400);
    if (rms > floor && last > floor && Math.abs(rms - last) < 0.1 * rms) return (rms + last) / 2;
    last = rms;
  }
  return last;
}

// Silence that lasts: three quiet takes in a row.
async function lastingSilence(limit) {
  let quiet = 0;
  let rms = 1;
  for (let i = 0; i < 40 && quiet < 3; i++) {
    rms = await recordSinkRms(world, 300);
    quiet = rms < limit ? quiet + 1 : 0;
  }
  return rms;
}

before(async () => {
  if (why) return;
  world = await startWorld();
  program = await startProgram(world);
  const wav = writeToneWav(join(world.root, 'Music.wav'), { seconds: 90, amplitude: 0.2 });
  const res = await fetch(new URL('/api/upload-track', program.url), {
    method: 'POST', body: readFileSync(wav),
    headers: { 'X-Filename': 'Music.wav', 'Content-Type': 'application/octet-stream' },
  });
  assert.equal(res.status, 200);
});

after(async () => {
  if (program && program.proc.exitCode === null) program.proc.kill('SIGKILL');
  if (world) await world.stop();
});

test('the snapshot lists the seven built-in effects and the six default pads', { skip: why ?? false }, async () => {
  const { json } = await api('/api/state', null, 'GET');
  assert.deepEqual(json.houseSFX.map((h) => h.name), [
    'Champagne Kiss Clinks', 'Club Siren', 'Club Siren 2', 'Crowd Cheer Applause', 'Drumroll Crash', 'Laser Burst',
    'Sub Bass Drop']);
  assert.deepEqual(json.sfxSlots.map((p) => p.label), ['Dub Siren', 'Laser Burst', '808 Bass Drop', 'Drumroll', 'Toast & Kiss', 'Crowd Cheer']);
  assert.deepEqual(json.sfxActive, [false, false, false, false, false, false]);
});

test('a pad is heard over the music, stop silences it, talk-over ducks the music to a quarter', { skip: why ?? false, timeout: 120000 }, async () => {
  assert.equal((await api('/api/play', { index: 0 })).status, 200);
  await waitFor('the music', async () => (await api('/api/state', null, 'GET')).json.audio?.isPlaying);
  // A loaded machine can take a while to get the first buffers to the sound server.
  await sinkRmsUntil(world, { above: 0.05, timeoutMs: 30000 });
  const music = await steadyRms(0.05);
  assert.ok(music > 0.08 && music < 0.2, `the music alone (rms ${music})`);

  const fired = await api('/api/sfx/trigger', { slot: 6 });
  assert.deepEqual(fired.json, { durationMs: 5800, ok: true, slot: 6 });
  const withPad = await sinkRmsUntil(world, { above: music * 1.6, takeMs: 300, timeoutMs: 15000 });
  assert.ok(withPad > music * 1.6, `the cheer rises over the music (rms ${withPad} vs ${music})`);
  assert.equal((await api('/api/state', null, 'GET')).json.sfxActive[5], true);

  assert.deepEqual((await api('/api/sfx/stop', { slot: 6 })).json, { ok: true, slot: 6 });
  const afterStop = await sinkRmsUntil(world, { below: music * 1.15, takeMs: 300, timeoutMs: 15000 });
  assert.ok(afterStop < music * 1.15, `stopping the pad leaves the music alone (rms ${afterStop} vs ${music})`);
  assert.equal((await api('/api/state', null, 'GET')).json.sfxActive[5], false);

  await api('/api/audio/talkover', { enabled: true });
  await sinkRmsUntil(world, { below: music * 0.35, takeMs: 300, timeoutMs: 15000 });
  const ducked = await steadyRms(0.01);
  const ratio = ducked / music;
  assert.ok(ratio > 0.2 && ratio < 0.3, `talk-over plays the music at 25 % (ratio ${ratio.toFixed(3)})`);
  await api('/api/audio/talkover', { enabled: false });
  await sinkRmsUntil(world, { above: music * 0.9, takeMs: 300, timeoutMs: 15000 });
});

test('at volume 0 neither the music nor a pad is heard', { skip: why ?? false, timeout: 60000 }, async () => {
  await api('/api/volume', { volume: 0 });
  const quiet = await lastingSilence(0.0005);
  assert.ok(quiet < 0.0005, `the music fell silent at volume 0 (rms ${quiet})`);
  assert.equal((await api('/api/sfx/trigger', { slot: 3 })).status, 200);
  await delay(200);
  const rms = await recordSinkRms(world, 1000);
  assert.ok(rms < 0.0005, `nothing is heard at volume 0 (rms ${rms})`);
  assert.equal((await api('/api/state', null, 'GET')).json.sfxActive[2], true, 'the pad plays, silently');
  await api('/api/volume', { volume: 100 });
  const back = await sinkRmsUntil(world, { above: 0.05, takeMs: 300, timeoutMs: 15000 });
  assert.ok(back > 0.05, `the music returns with the volume (rms ${back})`);
});

test('refused pads answer 400 with the core\'s text', { skip: why ?? false }, async () => {
  const bad = await api('/api/sfx/trigger', { slot: 9 });
  assert.equal(bad.status, 400);
  assert.deepEqual(bad.json, { error: 'invalid SFX slot 9' });
  const saved = await api('/api/sfx/config', { slots: [{ slot: 1, label: '', source: 'custom' }] });
  assert.equal(saved.status, 200);
  assert.equal(saved.json.sfxSlots[0].label, 'SFX 1');
  const noFile = await api('/api/sfx/trigger', { slot: 1 });
  assert.deepEqual(noFile.json, { error: 'no custom audio file selected for this SFX button' });
  const reset = await api('/api/sfx/reset');
  assert.equal(reset.json.sfxSlots[0].label, 'Dub Siren');
});
