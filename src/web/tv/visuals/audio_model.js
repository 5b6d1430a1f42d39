'use strict';
// The Booth TV visuals' audio model: turns the program's level, peak and bass readings (or, with
// nothing playing, a slow idle wave) into a smoothed energy, a decaying beat pulse and 32 animated
// spectrum bands, and on each beat adds a shock ring and a firework. One state per engine; the
// presets read it, only stepAudio writes it.
const BoothTVAudioModel = (() => {
  const { clamp, mod, finiteOr } = typeof BoothTVDrawing !== 'undefined' ? BoothTVDrawing : require('./drawing.js');
  const { spawnFirework } = typeof BoothTVPools !== 'undefined' ? BoothTVPools : require('./pools.js');

  const BAND_COUNT = 32;
  const ENERGY_MAX = 1.32;

  // A meter reading from the live state; anything that is not a finite, positive number is silence.
  function reading(v) {
    return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0;
  }

  function createAudio() {
    return {
      level: 0.24, peak: 0.30, bass: 0.20, baseline: 0.18, pulse: 0,
      lastPeakTarget: 0, lastBassTarget: 0, holdOff: 0, idleTimer: 0, fireworkHoldOff: 0,
      bars: new Float64Array(BAND_COUNT), peaks: new Float64Array(BAND_COUNT),
      energy: 0.28, beats: 0,
    };
  }

  function approach(x, target, dt, riseRate, fallRate) {
    const rate = target > x ? riseRate : fallRate;
    return x + (target - x) * Math.min(1, dt * rate);
  }

  // Romance: a calm glide to quiet levels and a fixed energy; beats, bands and timers stand still.
  function settleCalm(a, dt) {
    const k = Math.min(1, 6 * dt);
    a.level += (0.24 - a.level) * k;
    a.peak += (0.26 - a.peak) * k;
    a.bass += (0.16 - a.bass) * k;
    a.pulse = Math.max(0, a.pulse - 5 * dt);
    a.energy = 0.28;
    return a.energy;
  }

  // What the smoothed values head for while music plays: the readings times the reactivity gain.
  function musicTargets(inp) {
    const react = inp.reactivity;
    const gain = clamp(typeof react === 'number' && react > 0 ? react / 100 : 1, 0.25, 2.5);
    // No bass reading at all: the bass follows the peak. A bad one is silence like any other.
    const bassIn = typeof inp.audioBass === 'number' ? reading(inp.audioBass) : reading(inp.audioPeak) * 0.85;
    return {
      level: Math.min(1, reading(inp.audioLevel) * gain),
      peak: Math.min(1, reading(inp.audioPeak) * gain),
      bass: Math.min(1, bassIn * gain),
    };
  }

  // With nothing playing, slow waves keep the picture moving.
  function idleTargets(t) {
    return {
      level: 0.22 + 0.10 * Math.sin(1.55 * t) + 0.05 * Math.sin(3.1 * t),
      peak: 0.28 + 0.12 * Math.sin(2.2 * t),
      bass: 0.20 + 0.10 * Math.sin(1.8 * t),
    };
  }

  function followTargets(a, target, dt) {
    a.level = approach(a.level, target.level, dt, 22, 8);
    a.peak = approach(a.peak, target.peak, dt, 26, 10);
    a.bass = approach(a.bass, target.bass, dt, 30, 7.5);
    a.baseline += (target.bass - a.baseline) * Math.min(1, dt * 2.2);
  }

  // A beat is a bass or peak hit outside the hold-off while music plays, and a soft one every
  // 1.35 s (0.95 s on thumbnails) while idle. Also remembers the targets and decays the pulse.
  function detectBeat(a, target, active, dt, compact) {
    a.holdOff = Math.max(0, a.holdOff - dt);
    let beat = false;
    if (active) {
      const bassHit = target.bass > 0.20 && (target.bass - a.baseline > 0.08 || target.bass - a.lastBassTarget > 0.09);
      const peakHit = target.peak > 0.42 && target.peak - a.lastPeakTarget > 0.095;
      if (a.holdOff === 0 && (bassHit || peakHit)) {
        a.pulse = Math.min(1, Math.max(a.pulse, Math.min(1, 0.55 + 0.65 * target.bass)));
        a.holdOff = 0.16;
        beat = true;
      }
    } else {
      a.idleTimer += dt;
      if (a.idleTimer > (compact ? 0.95 : 1.35)) {
        a.idleTimer = 0;
        a.pulse = Math.min(0.60, a.pulse + 0.38);
        beat = true;
      }
    }
    a.lastPeakTarget = target.peak;
    a.lastBassTarget = target.bass;
    a.pulse = Math.max(0, a.pulse - 3.1 * dt);
    return beat;
  }

  function energyOf(a, active) {
    return active
      ? clamp(0.55 * a.level + 0.62 * a.bass + 0.54 * a.pulse, 0.12, ENERGY_MAX)
      : clamp(0.85 * a.level + 0.42 * a.pulse, 0.16, 1.15);
  }

  // The 32 bands: bass and pulse in the low ones, energy-driven waves in the middle and the peak
  // in the high ones; each held peak falls back slowly.
  function stepBands(a, t, dt, energy) {
    const decay = 0.55 * dt;
    for (let i = 0; i < BAND_COUNT; i++) {
      const u = i / (BAND_COUNT - 1);
      const b = Math.exp(-2.8 * u);
      const midWave = 0.5 + 0.5 * Math.sin(t * (4.2 + 0.37 * i) + 0.72 * i);
      const highWave = 0.5 + 0.5 * Math.cos(t * (7.1 + 0.55 * i) - 0.45 * i);
      const target = Math.min(1,
        (0.82 * a.bass + 0.52 * a.pulse) * b +
        energy * (0.28 + 0.44 * (1 - b)) * (0.48 + 0.52 * midWave) +
        a.peak * (1 - b) * 0.28 * highWave);
      const bar = approach(a.bars[i], target, dt, 26, 8.5);
      a.bars[i] = bar;
      a.peaks[i] = bar > a.peaks[i] ? bar : Math.max(0, a.peaks[i] - decay);
    }
  }

  // A beat starts a shock ring while the list has room, and a firework outside its hold-off.
  function onBeat(eng, t, energy, active) {
    const a = eng.audio;
    a.beats++;
    const rings = eng.pools.rings;
    if (rings.live < rings.items.length) {
      const r = rings.items[rings.live++];
      r.radius = 0.03;
      r.opacity = 0.92;
      r.hue = mod(85 * t + eng.rand(0, 90), 360);
      r.thickness = (eng.compact ? 0.018 : 0.008) + 0.009 * a.pulse;
    }
    if (a.fireworkHoldOff === 0) {
      spawnFirework(eng, energy);
      a.fireworkHoldOff = active ? 0.38 : 0.95;
    }
  }

  // One frame of the model (eng: the engine's audio state, pools, compact flag and random source);
  // returns the energy.
  function stepAudio(eng, tIn, dtIn, input) {
    const a = eng.audio;
    const t = finiteOr(tIn, 0);
    const dt = Math.max(0, finiteOr(dtIn, 0));
    const inp = input || {};
    if (inp.calmAmbient) return settleCalm(a, dt);

    const active = !!(inp.audioActive || inp.isPlaying);
    const target = active ? musicTargets(inp) : idleTargets(t);
    followTargets(a, target, dt);
    const beat = detectBeat(a, target, active, dt, eng.compact);
    const energy = energyOf(a, active);
    a.energy = energy;
    stepBands(a, t, dt, energy);
    if (beat) onBeat(eng, t, energy, active);
    a.fireworkHoldOff = Math.max(0, a.fireworkHoldOff - dt);
    return energy;
  }

  return { BAND_COUNT, createAudio, stepAudio };
})();

if (typeof module === 'object' && module && module.exports) module.exports = BoothTVAudioModel;
