// The real program as a new user meets it: started in a private home, it opens its console in the
// "browser" (a stand-in xdg-open), takes an uploaded WAV, plays it through the sound server into a
// PulseAudio null sink whose monitor is recorded, and exits with code 0 when asked, leaving no drop folder.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import {
  startWorld, startProgram, recordSinkRms, sinkRmsUntil, toneLevels, writeToneWav, missingTools, waitFor,
} from './lib/harness.mjs';

const why = missingTools();
const whyNoPrlimit = why ?? (spawnSync('sh', ['-c', 'command -v prlimit']).status === 0 ? null : 'prlimit is not installed');

async function api(url, path, { method = 'POST', body, headers = {} } = {}) {
  const res = await fetch(new URL(path, url), { method, body, headers });
  const text = await res.text();
  return { status: res.status, json: text ? JSON.parse(text) : null };
}

// A test on the real program in a private world; a restart replaces ctx.program. `prefix` runs the
// binary through another command (to change its limits), `skip` says why it cannot run here.
function programTest(name, body, { prefix = [], skip = why } = {}) {
  test(name, { skip: skip ?? false, timeout: 120000 }, async () => {
    const ctx = { world: await startWorld() };
    try {
      ctx.program = await startProgram(ctx.world, { prefix });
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

// The partial files (".vowcaster-upload-…") under root, found at any depth.
function partialUploads(root) {
  return readdirSync(root, { recursive: true }).filter((p) => p.split('/').pop().startsWith('.vowcaster-upload-'));
}

programTest('an upload cut off by a kill leaves no partial file once the program starts again', async (ctx) => {
  const { world } = ctx;
  let { program } = ctx;
  const created = await api(program.url, '/api/project/create', { body: JSON.stringify({ name: 'Ann & Bob' }) });
  assert.equal(created.status, 200, JSON.stringify(created.json));
  const music = join(world.home, 'Music');

  // 8 MB of a 40 MB upload, then the program is killed.
  const total = 40 << 20;
  const sent = 8 << 20;
  const upload = request(new URL('/api/upload-track', program.url), {
    method: 'POST', headers: { 'X-Filename': 'big.wav', 'Content-Length': total, 'Content-Type': 'application/octet-stream' },
  });
  upload.on('error', () => {}); // the program dies under it
  upload.write(Buffer.alloc(sent, 1));
  const [partial] = await waitFor('the partial upload written', () => {
    const found = partialUploads(music);
    return found.length === 1 && statSync(join(music, found[0])).size >= sent / 2 ? found : null;
  });
  program.proc.kill('SIGKILL');
  await program.exited;
  upload.destroy();
  assert.ok(partial.includes('02_Cocktail_Hour'), `in the section's folder: ${partial}`);

  program = ctx.program = await startProgram(world);
  assert.equal((await api(program.url, '/api/state', { method: 'GET' })).status, 200);
  assert.deepEqual(partialUploads(music), [], 'the restart removed the partial file');
});

// More idle connections than the program may open descriptors (a hard limit of 1,024): the next
// queued song still opens and plays, and once the connections close the server answers again.
programTest('idle connections past the open-file limit neither stop the music nor the server', async (ctx) => {
  const { world, program } = ctx;
  const { url } = program;
  // Queued in "Cocktail Hour", whose songs end in "1s Gap".
  for (const [name, seconds, freq] of [['Opening', 8, 440], ['Second', 40, 660]]) {
    const wav = writeToneWav(join(world.root, `${name}.wav`), { seconds, freq, amplitude: 0.5 });
    const up = await api(url, '/api/upload-track', { body: readFileSync(wav), headers: { 'X-Filename': `${name}.wav` } });
    assert.equal(up.status, 200, JSON.stringify(up.json));
  }
  const play = await api(url, '/api/play', { body: JSON.stringify({ index: 0 }) });
  assert.equal(play.status, 200, JSON.stringify(play.json));
  await waitFor('the first song playing', async () => (await api(url, '/api/state', { method: 'GET' })).json.audio?.currentTrack === 'Opening');

  const port = Number(new URL(url).port);
  const sockets = await Promise.all(Array.from({ length: 1100 }, () => new Promise((resolve, reject) => {
    const s = connect(port, '127.0.0.1', () => resolve(s));
    s.on('error', reject);
  })));
  try {
    // The second song's tone reaches the sound server while every connection stays open.
    await waitFor('the second song through the sound server', async () => {
      const [, second] = await toneLevels(world, 400, [440, 660]);
      return second > 0.1;
    }, { timeoutMs: 30000 });
  } finally {
    for (const s of sockets) s.destroy();
  }
  const after = await waitFor('the server to answer again', async () => {
    const r = await api(url, '/api/state', { method: 'GET' }).catch(() => null);
    return r?.status === 200 ? r.json : null;
  });
  assert.equal(after.audio.currentTrack, 'Second', after.statusMessage);
  assert.equal(after.audio.isPlaying, true, after.statusMessage);
  assert.equal(after.statusMessage, 'Playing: Second');
}, { prefix: ['prlimit', '--nofile=1024:1024', '--'], skip: whyNoPrlimit });
