// The Booth TV visuals' audio model on its own: what one calm (romance) step moves and what it
// leaves standing, so that switching back to dance resumes beats, bands and timers where they were.
import test from 'node:test';
import assert from 'node:assert/strict';
import { tvScript } from './load.mjs';
import { seeded } from './recording_canvas.mjs';

const { createAudio, stepAudio } = tvScript('visuals/audio_model.js');
const { createPools } = tvScript('visuals/pools.js');

// The model's state after two seconds of loud music with a kick every half second.
function afterMusic() {
  const rand = seeded(3);
  const eng = { audio: createAudio(), compact: false, rand, pools: createPools(false, rand) };
  for (let t = 0; t < 2.03; t += 0.01) {
    const kick = t % 0.5 < 0.02;
    stepAudio(eng, t, 0.01, { isPlaying: true, audioLevel: 0.8, audioPeak: kick ? 0.98 : 0.5, audioBass: kick ? 0.95 : 0.3 });
  }
  return eng;
}

const copy = (a) => ({ ...a, bars: [...a.bars], peaks: [...a.peaks] });

test('a calm step glides the levels, decays the pulse and leaves beats, bands and timers standing', () => {
  const cases = [
    // dt, share of the way to the calm levels, pulse lost
    [0.05, 0.3, 0.25],
    [0.1, 0.6, 0.5],
    [0.5, 1, 2.5],
    [0, 0, 0],
  ];
  for (const [dt, share, pulseLost] of cases) {
    const eng = afterMusic();
    const before = copy(eng.audio);
    assert.ok(before.pulse > 0 && before.holdOff > 0 && before.fireworkHoldOff > 0 && before.beats > 0, 'the music left a beat under way');
    const rings = eng.pools.rings.live;
    const sparks = eng.pools.sparks.live;

    const energy = stepAudio(eng, 2.1, dt, { calmAmbient: true, isPlaying: true, audioLevel: 1, audioPeak: 1, audioBass: 1 });

    const a = eng.audio;
    const what = `dt ${dt}`;
    assert.equal(energy, 0.28, what);
    assert.equal(a.energy, 0.28, what);
    for (const [key, calm] of [['level', 0.24], ['peak', 0.26], ['bass', 0.16]]) {
      assert.ok(Math.abs(a[key] - (before[key] + (calm - before[key]) * share)) < 1e-12, `${what}: ${key} ${a[key]}`);
    }
    assert.ok(Math.abs(a.pulse - Math.max(0, before.pulse - pulseLost)) < 1e-12, `${what}: pulse ${a.pulse}`);
    const standing = ['baseline', 'lastPeakTarget', 'lastBassTarget', 'holdOff', 'idleTimer', 'fireworkHoldOff', 'beats', 'bars', 'peaks'];
    for (const key of standing) assert.deepEqual(copy(a)[key], before[key], `${what}: ${key} moved`);
    assert.equal(eng.pools.rings.live, rings, `${what}: a ring started`);
    assert.equal(eng.pools.sparks.live, sparks, `${what}: a firework started`);
  }
});
