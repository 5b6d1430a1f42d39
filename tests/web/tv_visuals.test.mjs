import test from 'node:test';
import assert from 'node:assert/strict';
import { tvScript } from './load.mjs';
import { recordingContext, seeded } from './recording_canvas.mjs';

const BoothTVVisuals = tvScript('tv_visuals.js');
const { createEngine, renderSnapshot, dancePresetIds, romancePresetIds } = BoothTVVisuals;

const FRAME = 1 / 60;
const SIZES = [
  { name: 'full', compact: false, w: 1920, h: 1080 },
  { name: 'compact', compact: true, w: 160, h: 90 },
];

// Runs `seconds` of frames, feeding input(t) and returning what each frame reported.
function run(engine, seconds, input, { dt = FRAME, t0 = 0 } = {}) {
  const frames = [];
  const n = Math.round(seconds / dt);
  let t = t0;
  for (let i = 0; i < n; i++) {
    t += dt;
    const before = engine.audio.beats;
    const energy = engine.stepAudio(t, dt, input(t));
    frames.push({ t, energy, beat: engine.audio.beats > before });
  }
  return frames;
}

const playing = (level, peak, bass) => () => ({ isPlaying: true, audioActive: true, audioLevel: level, audioPeak: peak, audioBass: bass, reactivity: 100 });

// ---- audio model ----------------------------------------------------------------------------------

test('energy stays inside its bounds whatever the readings', () => {
  const rnd = seeded(7);
  const cases = [
    ['playing, random readings, reactivity 250', true, () => ({ isPlaying: true, audioLevel: rnd(), audioPeak: rnd(), audioBass: rnd(), reactivity: 250 }), 0.12, 1.32],
    ['playing, full scale', true, playing(1, 1, 1), 0.12, 1.32],
    ['playing, silence', true, playing(0, 0, 0), 0.12, 1.32],
    ['audio active only, bad readings', true, () => ({ audioActive: true, audioLevel: NaN, audioPeak: -3, audioBass: Infinity }), 0.12, 1.32],
    ['idle', false, () => ({ isPlaying: false }), 0.16, 1.15],
    ['no input at all', false, () => undefined, 0.16, 1.15],
  ];
  for (const [name, , input, lo, hi] of cases) {
    for (const compact of [false, true]) {
      const engine = createEngine({ compact, random: seeded(1) });
      for (const f of run(engine, 12, input, { dt: 0.021 })) {
        assert.ok(f.energy >= lo && f.energy <= hi, `${name}: energy ${f.energy} at ${f.t}`);
      }
      const a = engine.audio;
      for (const [k, v] of [['level', a.level], ['peak', a.peak], ['bass', a.bass], ['pulse', a.pulse]]) {
        assert.ok(v >= 0 && v <= 1, `${name}: ${k} ${v}`);
      }
      assert.equal(a.bars.length, 32);
      for (let i = 0; i < 32; i++) {
        assert.ok(a.bars[i] >= 0 && a.bars[i] <= 1, `${name}: bar ${i} = ${a.bars[i]}`);
        assert.ok(a.peaks[i] >= 0 && a.peaks[i] <= 1, `${name}: held peak ${i} = ${a.peaks[i]}`);
      }
    }
  }
  const calm = createEngine({});
  run(calm, 2, playing(1, 1, 1));
  for (const f of run(calm, 3, () => ({ calmAmbient: true, isPlaying: true, audioLevel: 1 }))) assert.equal(f.energy, 0.28);
});

test('bad or missing readings count as silence; a missing bass follows 85 % of the peak', () => {
  const settle = (input) => {
    const engine = createEngine({ random: seeded(3) });
    run(engine, 3, () => input);
    return engine.audio;
  };
  const silent = settle({ isPlaying: true, audioLevel: 0, audioPeak: 0, audioBass: 0 });
  for (const bad of [NaN, -0.5, undefined, null, '0.9', Infinity]) {
    const a = settle({ isPlaying: true, audioLevel: bad, audioPeak: bad, audioBass: 0 });
    assert.equal(a.level, silent.level, `level reading ${bad}`);
    assert.equal(a.peak, silent.peak, `peak reading ${bad}`);
  }
  assert.ok(Math.abs(settle({ isPlaying: true, audioLevel: 0.5, audioPeak: 0.8 }).bass - 0.68) < 1e-3);
  assert.ok(settle({ isPlaying: true, audioLevel: 0.5, audioPeak: 0.8, audioBass: NaN }).bass < 1e-3);
  // A broken clock does not poison the model: it keeps answering numbers afterwards.
  const engine = createEngine({});
  assert.ok(Number.isFinite(engine.stepAudio(NaN, NaN, { isPlaying: false })));
  assert.ok(Number.isFinite(engine.stepAudio(Infinity, -1, { isPlaying: false })));
  const e = engine.stepAudio(1, FRAME, playing(0.5, 0.5, 0.5)());
  assert.ok(Number.isFinite(e) && Number.isFinite(engine.audio.level) && Number.isFinite(engine.audio.bars[5]));
});

test('reactivity scales the readings: 250 % capped at full scale, 10 % counts as 25 %, non-positive as 100 %', () => {
  const levelAfter = (reactivity, level) => {
    const engine = createEngine({});
    run(engine, 2, () => ({ isPlaying: true, audioLevel: level, audioPeak: 0, audioBass: 0, reactivity }));
    return engine.audio.level;
  };
  const cases = [[250, 0.3, 0.75], [250, 0.6, 1], [10, 0.8, 0.2], [25, 0.8, 0.2], [0, 0.4, 0.4], [-50, 0.4, 0.4], [undefined, 0.4, 0.4], [NaN, 0.4, 0.4]];
  for (const [reactivity, level, want] of cases) {
    assert.ok(Math.abs(levelAfter(reactivity, level) - want) < 1e-3, `reactivity ${reactivity}, level ${level}`);
  }
});

test('level rises fast and decays slower; the beat pulse dies away within half a second of silence', () => {
  const engine = createEngine({});
  run(engine, 1, playing(0, 0, 0));
  run(engine, 0.1, playing(0.9, 0.9, 0.9));
  assert.ok(engine.audio.level > 0.8, `after 0.1 s of music the level is ${engine.audio.level}`);
  run(engine, 1, playing(0.9, 0.9, 0.9));
  run(engine, 0.1, playing(0, 0, 0));
  assert.ok(engine.audio.level > 0.3 && engine.audio.level < 0.6, `0.1 s into silence the level is ${engine.audio.level}`);
  run(engine, 0.4, playing(0, 0, 0));
  assert.equal(engine.audio.pulse, 0);
  assert.ok(engine.audio.level < 0.05);
  for (let i = 0; i < 32; i++) assert.ok(engine.audio.bars[i] < 0.3, `bar ${i} still at ${engine.audio.bars[i]}`);
});

test('beat detection on a pulse train: one beat per kick, none on a steady level, hits within the hold-off merge', () => {
  const kicks = (period, width, bassKey) => (t) => {
    const on = t % period < width;
    const input = { isPlaying: true, audioLevel: on ? 0.7 : 0.3, audioPeak: on ? 0.9 : 0.3 };
    if (bassKey) input.audioBass = on ? 0.9 : 0.1;
    return input;
  };
  const cases = [
    ['bass kicks every 0.5 s', kicks(0.5, 0.05, true), 10],
    ['peak-only kicks (no bass reading) every 0.4 s', kicks(0.4, 0.05, false), 13],
    ['kicks 0.1 s apart merge into one per pair', (t) => kicks(1, 0.03, true)(t % 1 < 0.2 ? t % 0.1 : 0.5), 5],
    ['a steady loud level, once settled', playing(0.8, 0.8, 0.8), 0],
  ];
  for (const [name, input, want] of cases) {
    const engine = createEngine({ random: seeded(2) });
    run(engine, 2, () => input(0.3)); // settled on the quiet part of the input first
    const frames = run(engine, 5, input, { dt: 0.01, t0: 0.295 });
    assert.equal(frames.filter((f) => f.beat).length, want, name);
  }
});

test('with nothing playing a soft beat comes every 1.35 s (0.95 s on thumbnails) and brings rings and fireworks', () => {
  for (const [compact, want] of [[false, 7], [true, 10]]) {
    const engine = createEngine({ compact, random: seeded(4) });
    const frames = run(engine, 10, () => ({ isPlaying: false }), { dt: 0.02 });
    assert.equal(frames.filter((f) => f.beat).length, want);
    assert.ok(frames.every((f) => engine.audio.pulse <= 0.6));
    assert.ok(engine.pools.rings.live > 0, 'shock rings');
    assert.ok(engine.pools.sparks.live > 0, 'firework particles');
  }
});

test('spectrum: 32 bands, bass in the low bands and treble in the high ones', () => {
  const average = (input) => {
    const engine = createEngine({});
    const sum = new Float64Array(32);
    const frames = run(engine, 4, input);
    for (let f = 0; f < frames.length; f++) engine.stepAudio(frames[f].t, FRAME, input());
    run(engine, 1, input).forEach(() => {
      for (let i = 0; i < 32; i++) sum[i] += engine.audio.bars[i];
    });
    return sum;
  };
  const bassHeavy = average(playing(0.3, 0.1, 1));
  assert.ok(bassHeavy[0] > 2 * bassHeavy[31], `bass: low band ${bassHeavy[0]} vs high band ${bassHeavy[31]}`);
  const bright = average(playing(0.3, 1, 0));
  const rise = bright[31] / bright[0];
  assert.ok(rise > bassHeavy[31] / bassHeavy[0] * 2, 'treble lifts the high bands relative to the low ones');
});

test('pools and lists are allocated once: caps hold and no array grows under endless beats', () => {
  for (const compact of [false, true]) {
    const engine = createEngine({ compact, random: seeded(5) });
    const before = Object.fromEntries(Object.entries(engine.pools).map(([k, v]) => [k, Array.isArray(v) ? v : v.items]));
    const lengths = Object.fromEntries(Object.entries(before).map(([k, v]) => [k, v.length]));
    const members = Object.fromEntries(Object.entries(before).map(([k, v]) => [k, new Set(v)]));
    const kicks = (t) => ({ isPlaying: true, audioLevel: 0.9, audioPeak: t % 0.2 < 0.02 ? 1 : 0.2, audioBass: t % 0.2 < 0.02 ? 1 : 0 });
    let t = 0;
    for (let i = 0; i < 1200; i++) {
      t += FRAME;
      const e = engine.stepAudio(t, FRAME, kicks(t));
      const preset = dancePresetIds[Math.floor(i / 120) % dancePresetIds.length];
      engine.draw(recordingContext(320, 180).ctx, 320, 180, 'dance', preset, t, FRAME, e);
      assert.ok(engine.pools.rings.live <= (compact ? 5 : 10));
      assert.ok(engine.pools.sparks.live <= engine.pools.sparks.items.length);
    }
    for (const [k, v] of Object.entries(engine.pools)) {
      const items = Array.isArray(v) ? v : v.items;
      assert.equal(items.length, lengths[k], `${k} length`);
      assert.ok(items.every((it) => members[k].has(it)), `${k} holds only its original members`);
    }
    assert.equal(engine.failures, 0);
  }
  const full = createEngine({});
  assert.deepEqual(
    ['bokeh', 'nightStars', 'clubSparks', 'warpStars', 'discoDots', 'petals', 'lanterns', 'fireflies', 'snowflakes'].map((k) => full.pools[k].length),
    [46, 160, 60, 200, 90, 52, 28, 58, 115]);
  const compact = createEngine({ compact: true });
  assert.deepEqual(
    ['bokeh', 'nightStars', 'clubSparks', 'warpStars', 'discoDots', 'petals', 'lanterns', 'fireflies', 'snowflakes'].map((k) => compact.pools[k].length),
    [19, 67, 25, 84, 38, 22, 12, 24, 48]);
});

// ---- presets --------------------------------------------------------------------------------------

const loud = (t) => ({ isPlaying: true, audioLevel: 0.85, audioPeak: t % 0.5 < 0.05 ? 0.98 : 0.5, audioBass: t % 0.5 < 0.05 ? 0.95 : 0.3, reactivity: 100 });

function drawFrames(mode, preset, size, frames, inputFn) {
  const engine = createEngine({ compact: size.compact, random: seeded(11) });
  const records = [];
  let t = 3;
  for (let i = 0; i < frames; i++) {
    t += FRAME;
    const e = mode === 'dance' ? engine.stepAudio(t, FRAME, inputFn(t)) : engine.stepAudio(t, FRAME, { calmAmbient: true });
    const rec = recordingContext(size.w, size.h);
    engine.draw(rec.ctx, size.w, size.h, mode, preset, t, i === 0 ? 0 : FRAME, e);
    records.push(rec);
  }
  return { engine, records };
}

test('every preset draws a whole frame: background over the canvas, something on it, no NaN, nothing left on the context', () => {
  const all = [...dancePresetIds.map((id) => ['dance', id]), ...romancePresetIds.map((id) => ['romance', id])];
  assert.equal(all.length, 16);
  for (const [mode, id] of all) {
    for (const size of SIZES) {
      const { engine, records } = drawFrames(mode, id, size, 40, loud);
      const label = `${mode} ${id} (${size.name})`;
      assert.equal(engine.failures, 0, `${label}: ${engine.lastError}`);
      // A layer that paints its own opaque background may be copied as the frame's background.
      const opaqueImages = records.flatMap((r) => r.layers).filter((l) => l.recording && l.recording.coversCanvas());
      for (const rec of records) {
        assert.deepEqual(rec.problems, [], label);
        assert.ok(rec.balanced, `${label}: save/restore balanced`);
        assert.equal(rec.state.globalCompositeOperation, 'source-over', `${label}: blending restored`);
        assert.ok(rec.coversCanvas({ opaqueImages }), `${label}: the background covers the canvas`);
        assert.ok(rec.paints().length > 3, `${label}: paints more than its background`);
      }
      // The picture moves from frame to frame.
      assert.notEqual(records[20].trace(), records[21].trace(), `${label}: frames differ`);
    }
  }
});

test('unknown presets fall back to the first of their mode; an unknown mode paints nothing', () => {
  for (const [mode, fallback] of [['dance', 'neon_spectrum'], ['romance', 'drifting_rose_petals']]) {
    const a = drawFrames(mode, 'no_such_visual', SIZES[0], 3, loud).records.map((r) => r.trace());
    const b = drawFrames(mode, fallback, SIZES[0], 3, loud).records.map((r) => r.trace());
    assert.deepEqual(a, b, mode);
  }
  for (const mode of ['graphic', 'slideshow', '', undefined]) {
    const rec = recordingContext(100, 100);
    createEngine({}).draw(rec.ctx, 100, 100, mode, 'neon_spectrum', 1, FRAME, 0.5);
    assert.equal(rec.paints().length, 0, String(mode));
  }
  const rec = recordingContext(0, 0);
  createEngine({}).draw(rec.ctx, 0, 0, 'dance', 'neon_spectrum', 1, FRAME, 0.5);
  assert.equal(rec.ops.length, 0, 'an empty canvas is left alone');
});

test('a preset that throws is skipped for that frame and the next frame draws again', () => {
  const engine = createEngine({ random: seeded(9) });
  for (const failOn of ['fill', 'fillRect', 'stroke', 'createRadialGradient', 'lineTo']) {
    const preset = dancePresetIds.find((id) => {
      const probe = recordingContext(64, 36);
      createEngine({ random: seeded(9) }).draw(probe.ctx, 64, 36, 'dance', id, 2, FRAME, 0.8);
      return probe.ops.some((o) => o.name === failOn);
    });
    const failing = recordingContext(640, 360, { failOn });
    const before = engine.failures;
    assert.doesNotThrow(() => engine.draw(failing.ctx, 640, 360, 'dance', preset, 2, FRAME, 0.8));
    assert.equal(engine.failures, before + 1, failOn);
    assert.ok(failing.balanced, `${failOn}: the context is restored`);
    const next = recordingContext(640, 360);
    engine.draw(next.ctx, 640, 360, 'dance', preset, 2 + FRAME, FRAME, 0.8);
    assert.ok(next.coversCanvas() && next.paints().length > 3, `${failOn}: the next frame draws`);
  }
  // The clipped mirror ball and the rotated petals keep the context balanced when they fail inside.
  for (const [mode, id, failOn] of [['dance', 'disco_mirror_ball', 'fillRect'], ['romance', 'drifting_rose_petals', 'bezierCurveTo']]) {
    const rec = recordingContext(640, 360);
    let calls = 0;
    const inner = rec.ctx[failOn];
    rec.ctx[failOn] = (...args) => {
      if (++calls === 3) throw new Error('late failure');
      return inner(...args);
    };
    engine.draw(rec.ctx, 640, 360, mode, id, 2, FRAME, 0.8);
    assert.ok(rec.balanced, `${id}: balanced after a failure inside`);
  }
});

test('romance presets ignore the music: the same frame with a loud dance floor or in silence', () => {
  for (const id of romancePresetIds) {
    const traces = [];
    for (const [input, energy] of [[playing(1, 1, 1), 1.3], [() => ({ calmAmbient: true }), 0.28], [() => ({ isPlaying: false }), 0.5]]) {
      const engine = createEngine({ random: seeded(21) });
      run(engine, 1, input);
      const rec = recordingContext(1280, 720);
      engine.draw(rec.ctx, 1280, 720, 'romance', id, 10, FRAME, energy);
      traces.push(rec.trace());
    }
    assert.equal(traces[0], traces[1], id);
    assert.equal(traces[1], traces[2], id);
  }
});

test('dance presets follow the music: a loud floor paints differently from a silent one', () => {
  for (const id of dancePresetIds) {
    const traces = [];
    for (const input of [playing(0.9, 0.9, 0.9), playing(0, 0, 0)]) {
      const engine = createEngine({ random: seeded(21) });
      run(engine, 1, input);
      const rec = recordingContext(1280, 720);
      engine.draw(rec.ctx, 1280, 720, 'dance', id, 10, FRAME, engine.audio.energy);
      traces.push(rec.trace() + JSON.stringify(rec.ops.map((o) => (o.style && o.style.stops) || o.style || '')));
    }
    assert.notEqual(traces[0], traces[1], id);
  }
});

test('renderSnapshot paints a still thumbnail of every preset in 14 frames', () => {
  for (const [mode, ids] of [['dance', dancePresetIds], ['romance', romancePresetIds], ['dance', ['unknown']]]) {
    for (const id of ids) {
      const rec = recordingContext(160, 90);
      renderSnapshot(rec.ctx, 160, 90, mode, id, '#F5C2D1', '#9AC2EA');
      assert.deepEqual(rec.problems, [], id);
      assert.ok(rec.balanced, id);
      const backgrounds = rec.ops.filter((o) => o.name === 'fillRect' && o.args[0] === 0 && o.args[1] === 0 && o.args[2] === 160 && !o.transformed);
      assert.ok(backgrounds.length >= 14, `${id}: ${backgrounds.length} frames`);
    }
  }
  // The bass shockwave's thumbnail shows rings that the beats of steps 5, 10 and 13 started.
  const rec = recordingContext(160, 90);
  renderSnapshot(rec.ctx, 160, 90, 'dance', 'bass_shockwave');
  const lastFrame = rec.ops.slice(rec.ops.findLastIndex((o) => o.name === 'fillRect' && o.args[2] === 160 && o.args[3] === 90));
  const arcs = lastFrame.filter((o) => o.name === 'arc');
  assert.ok(arcs.length > 3, 'ambient rings plus shock rings');
});

test('on a large page canvas each backdrop is painted once and copied, its growth, glows and outlines added over it', () => {
  const all = [...dancePresetIds.map((id) => ['dance', id]), ...romancePresetIds.map((id) => ['romance', id])];
  const growing = { synthwave_grid: 1, starfield_warp: 1 };
  const glowing = ['neon_spectrum', 'kaleidoscope_burst', 'bass_shockwave', 'electric_plasma', 'virtual_club_beams'];
  const smoothed = ['kaleidoscope_burst', 'bass_shockwave', 'virtual_club_beams'];
  const outlined = ['kaleidoscope_burst'];
  const overBackdrop = ['neon_spectrum', 'kaleidoscope_burst', 'bass_shockwave', 'electric_plasma', 'virtual_club_beams'];
  // The outline layer is cleared before it is drawn on; a picture is painted whole.
  const outlineLayer = (l) => l.recording.ops[0]?.name === 'clearRect';
  // The one copy of a layer onto the canvas, added over all of it (or, with the backdrop painted
  // in it, copied over all of it).
  const addedOnce = (rec, layer, id, composite = 'lighter') => {
    const copies = rec.ops.filter((o) => o.name === 'drawImage' && o.image === layer);
    assert.equal(copies.length, 1, id);
    assert.equal(copies[0].composite, composite, id);
    const { args } = copies[0];
    assert.deepEqual(args.length === 2 ? [...args, layer.width, layer.height] : args.slice(-4), [0, 0, 1920, 1080], id);
  };
  for (const [mode, id] of all) {
    const engine = createEngine({ random: seeded(3) });
    let pictures = null;
    let glow = null;
    let half = null;
    let outlines = null;
    for (let i = 0; i < 4; i++) {
      const t = 3 + i * FRAME;
      const e = engine.stepAudio(t, FRAME, loud(t));
      const rec = recordingContext(1920, 1080, { document: true });
      engine.draw(rec.ctx, 1920, 1080, mode, id, t, FRAME, e);
      assert.equal(engine.failures, 0, `${id}: ${engine.lastError}`);
      assert.deepEqual(rec.problems, [], id);
      assert.ok(rec.balanced, id);
      if (i === 0) {
        pictures = rec.layers.filter((l) => l.width === 1920 && !outlineLayer(l));
        [outlines = null] = rec.layers.filter((l) => l.width === 1920 && outlineLayer(l));
        [glow = null] = rec.layers.filter((l) => l.width === 480);
        [half = null] = rec.layers.filter((l) => l.width === 960);
        assert.equal(rec.layers.length, pictures.length + [glow, half, outlines].filter(Boolean).length);
      } else {
        assert.equal(rec.layers.length, 0, `${id}: pictures are made once`);
      }
      assert.equal(!!glow, glowing.includes(id), `${id}: a glow layer only for glows`);
      assert.equal(!!half, smoothed.includes(id), `${id}: a half-size layer only for smoothed glows`);
      assert.equal(!!outlines, outlined.includes(id), `${id}: an outline layer only for outlines`);
      if (glow) {
        assert.deepEqual(glow.recording.problems, [], `${id} (glow layer)`);
        assert.ok(glow.recording.balanced, `${id} (glow layer)`);
        assert.ok(glow.recording.paints().some((o) => o.composite === 'lighter'), `${id}: glows painted additively`);
        const over = overBackdrop.includes(id);
        const copied = half || glow;
        if (over) {
          // The backdrop painted opaque in the layer that is copied, and nowhere else.
          assert.ok(glow.recording.coversCanvas(), `${id}: the backdrop fills the glow layer`);
          assert.ok(copied.recording.coversCanvas({ opaqueImages: [glow] }), `${id}: and the copied layer`);
          assert.equal(pictures.length, 0, `${id}: no backdrop picture`);
          assert.ok(rec.coversCanvas({ opaqueImages: [copied] }), `${id}: copied over the whole canvas`);
        }
        if (half) {
          // Smoothed up to half the size in a fresh layer, then doubled onto the canvas.
          const ops = half.recording.ops;
          const copy = ops.find((o) => o.name === 'drawImage');
          assert.equal(ops[0].name, 'clearRect', id);
          assert.equal(copy.image, glow);
          assert.equal(copy.composite, 'source-over');
          assert.deepEqual(copy.args.slice(-4), [0, 0, 960, 540], id);
          ops.length = 0;
        }
        addedOnce(rec, copied, id, over ? 'source-over' : 'lighter');
        glow.recording.ops.length = 0;
      }
      if (outlines) {
        // Cleared, then drawn in normal blending (each outline as four side pieces), then added at once.
        const ops = outlines.recording.ops;
        assert.equal(ops[0].name, 'clearRect', id);
        const painted = outlines.recording.paints().filter((o) => o.name !== 'clearRect');
        assert.ok(painted.length > 3 && painted.length % 4 === 0, `${id}: ${painted.length} side pieces`);
        assert.ok(painted.every((o) => o.name === 'fill' && o.composite === 'source-over'), `${id}: outlines drawn normally`);
        addedOnce(rec, outlines, id);
        assert.ok(!rec.ops.some((o) => o.name === 'stroke'), `${id}: no outline stroked on the canvas itself`);
        ops.length = 0;
      }
      if (pictures.length === 0) {
        if (!overBackdrop.includes(id)) assert.ok(rec.coversCanvas(), `${id}: without a backdrop the frame paints its own background`);
        continue;
      }
      assert.equal(pictures.length, 1, `${id}: one picture of the fixed backdrop`);
      const [base] = pictures;
      assert.deepEqual(base.recording.problems, [], `${id} (picture)`);
      assert.ok(base.recording.coversCanvas(), `${id}: the fixed picture is a whole background`);
      assert.ok(rec.coversCanvas({ opaqueImages: [base] }), `${id}: copied over the whole canvas`);
      // Right after the copy, one additive gradient per growing layer.
      const copy = rec.ops.findIndex((o) => o.name === 'drawImage' && o.image === base);
      const growth = rec.ops.slice(copy + 1).filter((o) => o.name === 'fillRect');
      const added = growth.slice(0, growing[id] || 0);
      assert.ok(added.every((o) => o.composite === 'lighter' && typeof o.style === 'object' && o.style.stops.length >= 2), `${id}: the energy lifts the background`);
      assert.equal(added.length, growing[id] || 0, id);
    }
  }
  // Thumbnails and small previews paint directly.
  for (const [engine, w, h] of [[createEngine({ compact: true }), 1920, 1080], [createEngine({}), 640, 360]]) {
    const rec = recordingContext(w, h, { document: true });
    engine.draw(rec.ctx, w, h, 'dance', 'neon_spectrum', 1, FRAME, 0.8);
    assert.equal(rec.layers.length, 0);
    assert.ok(rec.coversCanvas());
  }
});
