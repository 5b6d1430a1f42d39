// The real program as a new user meets it: started in a private home, it opens its console in the
// "browser" (a stand-in xdg-open), takes an uploaded WAV, plays it through the sound server into a
// PulseAudio null sink whose monitor is recorded, and exits with code 0 when asked, leaving no drop folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { startWorld, startProgram, recordSinkRms, sinkRmsUntil, writeToneWav, missingTools, waitFor } from './lib/harness.mjs';

const why = missingTools();

async function api(url, path, { method = 'POST', body, headers = {} } = {}) {
  const res = await fetch(new URL(path, url), { method, body, headers });
  const text = await res.text();
  return { status: res.status, json: text ? JSON.parse(text) : null };
}

// A test on the real program in a private world; a restart replaces ctx.program.
function programTest(name, body) {
  test(name, { skip: why ?? false, timeout: 120000 }, async () => {
    const ctx = { world: await startWorld() };
    try {
      ctx.program = await startProgram(ctx.world);
      await body(ctx);
    } finally {
      if (ctx.program && ctx.program.proc.exitCode === null) ctx.program.proc.kill('SIGKILL');
      await ctx.world.stop();
    }
  });
}

programTest('an uploaded track plays through the sound server and the program exits cleanly', async (ctx) => {
  const { world, program } = ctx;
  const { url } = program;

  const silent = await recordSinkRms(world, 400);
  assert.ok(silent < 0.001, `the sink is silent before playing (rms ${silent})`);

  const wav = writeToneWav(join(world.root, 'Tone <i>440 & more.wav'), { seconds: 8, amplitude: 0.5 });
  const up = await api(url, '/api/upload-track', {
    body: readFileSync(wav),
    headers: { 'X-Filename': encodeURIComponent('Tone <i>440 & more.wav'), 'Content-Type': 'application/octet-stream' },
  });
  assert.equal(up.status, 200, JSON.stringify(up.json));
  const row = up.json.queue.findIndex((t) => t.title === 'Tone <i>440 & more');
  assert.ok(row >= 0, 'the upload is queued under its own title');
  const drops = readdirSync(world.tmp).filter((n) => n.startsWith('vowcaster-drop-'));
  assert.equal(drops.length, 1, 'one drop folder in the temporary folder');

  const play = await api(url, '/api/play', { body: JSON.stringify({ index: row }) });
  assert.equal(play.status, 200, JSON.stringify(play.json));
  await waitFor('the player to report playing', async () => (await api(url, '/api/state', { method: 'GET' })).json.audio?.isPlaying);

  const rms = await sinkRmsUntil(world, { above: 0.05 });
  assert.ok(rms > 0.05, `the tone reached the sound server (rms ${rms})`);

  const refused = await api(url, '/api/play', { body: '{"index": 1.5}' });
  assert.equal(refused.status, 400);
  assert.deepEqual(Object.keys(refused.json), ['error']);

  const exit = await api(url, '/api/exit', { body: '{}' });
  assert.ok(exit.status < 300);
  const { code, signal } = await program.exited;
  assert.equal(signal, null);
  assert.equal(code, 0, program.stderr());
  assert.deepEqual(readdirSync(world.tmp).filter((n) => n.startsWith('vowcaster-drop-')), [], 'the drop folder is gone');
});

programTest('a song whose sound server dies waits where its sound stopped, shows why, and goes on when a server returns', async (ctx) => {
  const { world, program } = ctx;
  const { url } = program;
  const state = async () => (await api(url, '/api/state', { method: 'GET' })).json.audio;

  const wav = writeToneWav(join(world.root, 'Long tone.wav'), { seconds: 60, amplitude: 0.5 });
  const up = await api(url, '/api/upload-track', {
    body: readFileSync(wav),
    headers: { 'X-Filename': encodeURIComponent('Long tone.wav'), 'Content-Type': 'application/octet-stream' },
  });
  assert.equal(up.status, 200, JSON.stringify(up.json));
  const play = await api(url, '/api/play', { body: JSON.stringify({ index: up.json.queue.length - 1 }) });
  assert.equal(play.status, 200, JSON.stringify(play.json));
  assert.ok((await sinkRmsUntil(world, { above: 0.05 })) > 0.05, 'the tone reached the first sound server');

  await world.killSound();
  const lost = await waitFor('the audio error', async () => {
    const a = await state();
    return a.audioError ? a : null;
  }, { timeoutMs: 8000 });
  assert.match(lost.audioError, /sound server/);
  assert.equal(lost.isPlaying, true, 'the song is still the one playing');
  const stoppedAt = (await state()).elapsedSec;
  await delay(1500);
  const later = await state();
  assert.ok(later.elapsedSec - stoppedAt < 0.3, `elapsed time stopped (${stoppedAt} -> ${later.elapsedSec})`);
  assert.notEqual(later.audioError, '', 'the error stays while no server answers');

  await world.startSound();
  await waitFor('the audio error to clear', async () => (await state()).audioError === '', { timeoutMs: 10000 });
  const rms = await sinkRmsUntil(world, { above: 0.05 });
  assert.ok(rms > 0.05, `the song went on through the new server (rms ${rms})`);
  const resumed = await state();
  assert.ok(resumed.elapsedSec > later.elapsedSec, 'elapsed time runs again');
  assert.ok(resumed.elapsedSec - stoppedAt < 15, `the song went on from where it stopped (${resumed.elapsedSec})`);
});

programTest('a file dropped with a wedding project open is in the queue and its section folder after a restart', async (ctx) => {
  const { world } = ctx;
  let { program } = ctx;
  const created = await api(program.url, '/api/project/create', { body: JSON.stringify({ name: 'Ann & Bob' }) });
  assert.equal(created.status, 200, JSON.stringify(created.json));
  const wav = writeToneWav(join(world.root, 'First Dance.wav'), { seconds: 2 });
  const up = await api(program.url, '/api/upload-track', {
    body: readFileSync(wav),
    headers: { 'X-Filename': encodeURIComponent('First Dance.wav'), 'Content-Type': 'application/octet-stream' },
  });
  assert.equal(up.status, 200, JSON.stringify(up.json));
  const kept = up.json.queue.find((t) => t.title === 'First Dance');
  assert.ok(kept, 'the dropped file is queued');
  assert.ok(kept.path.startsWith(join(world.home, 'Music')), `kept in the project's folders: ${kept.path}`);
  assert.deepEqual(readFileSync(kept.path), readFileSync(wav), 'the section folder holds the dropped bytes');
  assert.deepEqual(readdirSync(world.tmp).filter((n) => n.startsWith('vowcaster-drop-')), [], 'nothing in the drop folder');
  await api(program.url, '/api/exit', { body: '{}' });
  assert.equal((await program.exited).code, 0, program.stderr());

  program = ctx.program = await startProgram(world);
  const state = (await api(program.url, '/api/state', { method: 'GET' })).json;
  const again = state.queue.find((t) => t.title === 'First Dance');
  assert.ok(again, `the reopened project's queue has the dropped track: ${JSON.stringify(state.queue)}`);
  assert.equal(again.path, kept.path);
  assert.deepEqual(readFileSync(again.path), readFileSync(wav));
});
