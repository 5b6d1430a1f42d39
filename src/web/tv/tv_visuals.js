'use strict';
// The Booth TV's visual engine: the audio model that turns the program's level, peak and bass into
// a smoothed energy, beat pulses and 32 animated bands, the particle pools, the ten audio-reactive
// dance presets and the six calm romance presets. The Booth TV page runs one full-size engine per
// visual canvas; the console's picker paints still thumbnails with renderSnapshot.
//
// Everything is drawn with the 2-D canvas interface. Pools and lists are allocated when an engine
// is created; a frame only moves and paints them. A preset that throws is skipped for that frame so
// the page's animation loop never stops.

(function (root) {
  const TAU = Math.PI * 2;
  const BAND_COUNT = 32;
  const ENERGY_MAX = 1.32;
  const DEFAULT_PRESET = { dance: 'neon_spectrum', romance: 'drifting_rose_petals' };

  // ---- small helpers ----------------------------------------------------------------------------

  function clamp(v, lo, hi) {
    return v < lo ? lo : v > hi ? hi : v;
  }

  function mod(v, n) {
    const r = v % n;
    return r < 0 ? r + n : r;
  }

  function frac(v) {
    return v - Math.floor(v);
  }

  function finiteOr(v, fallback) {
    return typeof v === 'number' && Number.isFinite(v) ? v : fallback;
  }

  // A meter reading from the live state; anything that is not a finite, positive number is silence.
  function reading(v) {
    return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0;
  }

  function r1(v) {
    return Math.round(v * 10) / 10;
  }

  function alpha(a) {
    return a > 0 ? (a < 1 ? Math.round(a * 1000) / 1000 : 1) : 0;
  }

  function hsl(h, s, l, a) {
    return 'hsla(' + r1(mod(h, 360)) + ',' + r1(s) + '%,' + r1(l) + '%,' + alpha(a) + ')';
  }

  function rgba(r, g, b, a) {
    return 'rgba(' + r + ',' + g + ',' + b + ',' + alpha(a) + ')';
  }

  // rgb() of channels computed from the energy, each rounded down and kept inside a byte.
  function rgbFloor(r, g, b) {
    return 'rgb(' + clamp(Math.floor(r), 0, 255) + ',' + clamp(Math.floor(g), 0, 255) + ',' + clamp(Math.floor(b), 0, 255) + ')';
  }

  function additive(ctx) {
    ctx.globalCompositeOperation = 'lighter';
  }

  function normal(ctx) {
    ctx.globalCompositeOperation = 'source-over';
  }

  function fillCanvas(ctx, w, h, style) {
    ctx.fillStyle = style;
    ctx.fillRect(0, 0, w, h);
  }

  function radial(ctx, x0, y0, r0, x1, y1, r1v, stops) {
    const g = ctx.createRadialGradient(x0, y0, r0, x1, y1, r1v);
    for (let i = 0; i < stops.length; i += 2) g.addColorStop(stops[i], stops[i + 1]);
    return g;
  }

  function linear(ctx, x0, y0, x1, y1, stops) {
    const g = ctx.createLinearGradient(x0, y0, x1, y1);
    for (let i = 0; i < stops.length; i += 2) g.addColorStop(stops[i], stops[i + 1]);
    return g;
  }

  // In a software canvas a gradient with a middle stop costs several times more per pixel than a
  // two-stop one. A large additive glow or cone with a middle stop is therefore painted in pieces:
  // where every point lies inside the middle stop's circle, or every point outside it, a two-stop
  // gradient of the stops that apply there; only along the circle the whole gradient. The pieces
  // meet along straight edges whose anti-aliased coverage adds up to one under additive blending,
  // so nothing shows the seams.
  const SPLIT_MIN_RADIUS = 160;
  // Off while an engine made to paint the plain way draws (set by each `draw`).
  let splitGradients = true;

  function splitsAt(ctx, r, mid) {
    return splitGradients && mid !== null && r >= SPLIT_MIN_RADIUS && ctx.globalCompositeOperation === 'lighter';
  }

  // The frame between two squares centred on (x, y) with half-sides a < b, as four rectangles.
  function squareFrame(ctx, x, y, a, b) {
    ctx.fillRect(x - b, y - b, 2 * b, b - a);
    ctx.fillRect(x - b, y + a, 2 * b, b - a);
    ctx.fillRect(x - b, y - a, b - a, 2 * a);
    ctx.fillRect(x + a, y - a, b - a, 2 * a);
  }

  // A radial glow around (x, y) of radius r, painted only over its own square (outside the circle
  // the gradient is transparent, so the result is the same as filling the whole canvas).
  function glow(ctx, x, y, r, c0, mid, cMid, c1) {
    if (!(r > 0)) return;
    if (splitsAt(ctx, r, mid)) {
      // Inside the square inscribed in the middle circle, between it and the square around that
      // circle, and outside.
      const rm = mid * r;
      const ri = rm / Math.SQRT2;
      ctx.fillStyle = radial(ctx, x, y, 0, x, y, rm, [0, c0, 1, cMid]);
      ctx.fillRect(x - ri, y - ri, 2 * ri, 2 * ri);
      ctx.fillStyle = radial(ctx, x, y, 0, x, y, r, [0, c0, mid, cMid, 1, c1]);
      squareFrame(ctx, x, y, ri, rm);
      ctx.fillStyle = radial(ctx, x, y, rm, x, y, r, [0, cMid, 1, c1]);
      squareFrame(ctx, x, y, rm, r);
      return;
    }
    const g = ctx.createRadialGradient(x, y, 0, x, y, r);
    g.addColorStop(0, c0);
    if (mid !== null) g.addColorStop(mid, cMid);
    g.addColorStop(1, c1);
    ctx.fillStyle = g;
    ctx.fillRect(x - r, y - r, 2 * r, 2 * r);
  }

  // A light cone from (x, y) along `ang`, `spread` radians either side, fading with the distance.
  function cone(ctx, x, y, len, ang, spread, mid, c0, cMid, c1) {
    const x0 = Math.cos(ang - spread);
    const y0 = Math.sin(ang - spread);
    const x1 = Math.cos(ang + spread);
    const y1 = Math.sin(ang + spread);
    // The part of the cone between two distances along its axis (a triangle from the apex).
    const band = (near, far) => {
      const n = near / Math.cos(spread);
      const f = far / Math.cos(spread);
      ctx.beginPath();
      ctx.moveTo(x + n * x0, y + n * y0);
      ctx.lineTo(x + f * x0, y + f * y0);
      ctx.lineTo(x + f * x1, y + f * y1);
      if (n > 0) ctx.lineTo(x + n * x1, y + n * y1);
      ctx.closePath();
      ctx.fill();
    };
    const whole = radial(ctx, x, y, 0, x, y, len, [0, c0, mid, cMid, 1, c1]);
    if (!splitsAt(ctx, len, mid)) {
      ctx.fillStyle = whole;
      band(0, len * Math.cos(spread));
      return;
    }
    // Points nearer along the axis than the middle circle's distance times cos(spread) lie inside
    // it; points farther than that distance lie outside.
    const rm = mid * len;
    const inner = rm * Math.cos(spread);
    ctx.fillStyle = radial(ctx, x, y, 0, x, y, rm, [0, c0, 1, cMid]);
    band(0, inner);
    ctx.fillStyle = whole;
    band(inner, rm);
    ctx.fillStyle = radial(ctx, x, y, rm, x, y, len, [0, cMid, 1, c1]);
    band(rm, len * Math.cos(spread));
  }

  // A backdrop stop colour whose channels are base + e·perE + P·perP (see paintBackdrop).
  function grows(base, perE, perP) {
    return { base, perE: perE || [0, 0, 0], perP: perP || [0, 0, 0] };
  }

  function circle(ctx, x, y, r) {
    ctx.beginPath();
    ctx.arc(x, y, r, 0, TAU);
  }

  // ---- pools ------------------------------------------------------------------------------------

  function makePool(count, make) {
    const pool = new Array(count);
    for (let i = 0; i < count; i++) pool[i] = make(i, count);
    return pool;
  }

  // A fixed-capacity list: `items` is allocated once; the first `live` entries are alive and a
  // removal swaps the last live entry into the hole.
  function makeList(capacity, make) {
    return { items: makePool(capacity, make), live: 0 };
  }

  function listRemove(list, i) {
    const last = list.live - 1;
    if (i !== last) {
      const tmp = list.items[i];
      list.items[i] = list.items[last];
      list.items[last] = tmp;
    }
    list.live = last;
  }

  const SPARK_HUES = [175, 325, 200, 275, 48];
  const WARP_HUES = [185, 320, 210, 280, 48, 150];

  function createPools(compact, rand) {
    const k = compact ? 0.42 : 1;
    const n = (full) => Math.max(1, Math.round(full * k));
    return {
      bokeh: makePool(n(46), () => ({
        x: rand(0, 1), y: rand(0, 1),
        r: compact ? rand(0.032, 0.107) : rand(0.016, 0.071),
        vy: rand(0.010, 0.032), phase: rand(0, TAU),
      })),
      nightStars: makePool(n(160), () => ({ x: rand(0, 1), y: rand(0, 1), phase: rand(0, TAU), speed: rand(0.8, 3.0) })),
      clubSparks: makePool(n(60), (i) => ({
        x: rand(0, 1), y: rand(0, 1), vy: rand(0.06, 0.20), vx: rand(-0.025, 0.025),
        size: rand(1.6, 5.1), hue: SPARK_HUES[i % SPARK_HUES.length],
      })),
      warpStars: makePool(n(200), (i) => ({
        x: rand(-1, 1), y: rand(-1, 1), z: rand(0, 1), pz: 1, hue: WARP_HUES[i % WARP_HUES.length],
      })),
      discoDots: makePool(n(90), (i, count) => ({
        angle: (TAU * i) / count + rand(0, 0.4), dist: rand(0.18, 0.86),
        speed: (rand(0, 1) < 0.5 ? -1 : 1) * rand(0.12, 0.37), size: rand(2.2, 6.7),
        hue: (29 * i) % 360, phase: rand(0, TAU),
      })),
      petals: makePool(n(52), (i) => ({
        x: rand(0, 1), y: rand(0, 1), vy: rand(0.022, 0.058), vx: rand(0.012, 0.034),
        size: compact ? rand(0.024, 0.046) : rand(0.012, 0.028), rot: rand(0, TAU), spin: rand(-0.7, 0.7),
        swayPhase: rand(0, TAU), swayFreq: rand(0.7, 1.8), tone: i % 3,
      })),
      lanterns: makePool(n(28), (i, count) => {
        const depth = 0.35 + (0.65 * i) / count;
        return {
          depth, x: rand(0.06, 0.94), y: rand(0, 1), vy: rand(0.014, 0.032) * depth,
          phase: rand(0, TAU), flicker: rand(2.2, 4.6),
        };
      }),
      fireflies: makePool(n(58), () => ({
        x: rand(0, 1), y: rand(0.12, 0.96), vx: rand(-0.011, 0.011), vy: rand(-0.008, 0.008),
        phase: rand(0, TAU), pulse: rand(0.55, 1.70), size: compact ? rand(2.2, 4.6) : rand(1.6, 4.0),
      })),
      snowflakes: makePool(n(115), () => ({
        x: rand(0, 1), y: rand(0, 1), depth: rand(0.3, 1.0), vy: rand(0.016, 0.052),
        swayPhase: rand(0, TAU), swayFreq: rand(0.55, 1.55), radius: compact ? rand(1.1, 3.7) : rand(1.0, 4.4),
      })),
      rings: makeList(compact ? 5 : 10, () => ({ radius: 0, opacity: 0, hue: 0, thickness: 0 })),
      // A burst is spawned only while at most the cap lives, so the cap plus one burst always fits.
      sparks: makeList(compact ? 54 + 14 : 160 + 24 + 29, () => ({
        x: 0, y: 0, vx: 0, vy: 0, life: 0, decay: 0, hue: 0, size: 0,
      })),
    };
  }

  // ---- the audio model --------------------------------------------------------------------------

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

  function spawnFirework(eng, energy) {
    const list = eng.pools.sparks;
    const compact = eng.compact;
    if (list.live > (compact ? 54 : 160)) return;
    const rand = eng.rand;
    const cx = rand(0.16, 0.84);
    const cy = rand(0.18, 0.64);
    const baseHue = rand(0, 360);
    const count = compact ? 14 : 24 + Math.floor(22 * energy);
    for (let j = 0; j < count && list.live < list.items.length; j++) {
      const p = list.items[list.live++];
      const angle = (TAU * j) / count + rand(-0.09, 0.09);
      const speed = rand(0.14, 0.42) * (0.8 + 0.65 * energy);
      p.x = cx;
      p.y = cy;
      p.vx = Math.cos(angle) * speed;
      p.vy = Math.sin(angle) * speed;
      p.life = 1;
      p.decay = rand(0.54, 0.96);
      p.hue = baseHue + rand(-22.5, 22.5);
      p.size = compact ? rand(2.8, 5.4) : rand(1.8, 4.4);
    }
  }

  function stepAudio(eng, tIn, dtIn, input) {
    const a = eng.audio;
    const t = finiteOr(tIn, 0);
    const dt = Math.max(0, finiteOr(dtIn, 0));
    const inp = input || {};

    if (inp.calmAmbient) {
      const k = Math.min(1, 6 * dt);
      a.level += (0.24 - a.level) * k;
      a.peak += (0.26 - a.peak) * k;
      a.bass += (0.16 - a.bass) * k;
      a.pulse = Math.max(0, a.pulse - 5 * dt);
      a.energy = 0.28;
      return a.energy;
    }

    const active = !!(inp.audioActive || inp.isPlaying);
    const react = inp.reactivity;
    const gain = clamp(typeof react === 'number' && react > 0 ? react / 100 : 1, 0.25, 2.5);

    let levelT;
    let peakT;
    let bassT;
    if (active) {
      levelT = Math.min(1, reading(inp.audioLevel) * gain);
      peakT = Math.min(1, reading(inp.audioPeak) * gain);
      // No bass reading at all: the bass follows the peak. A bad one is silence like any other.
      const bassIn = typeof inp.audioBass === 'number' ? reading(inp.audioBass) : reading(inp.audioPeak) * 0.85;
      bassT = Math.min(1, bassIn * gain);
    } else {
      levelT = 0.22 + 0.10 * Math.sin(1.55 * t) + 0.05 * Math.sin(3.1 * t);
      peakT = 0.28 + 0.12 * Math.sin(2.2 * t);
      bassT = 0.20 + 0.10 * Math.sin(1.8 * t);
    }

    a.level = approach(a.level, levelT, dt, 22, 8);
    a.peak = approach(a.peak, peakT, dt, 26, 10);
    a.bass = approach(a.bass, bassT, dt, 30, 7.5);
    a.baseline += (bassT - a.baseline) * Math.min(1, dt * 2.2);

    a.holdOff = Math.max(0, a.holdOff - dt);
    let beat = false;
    if (active) {
      const bassHit = bassT > 0.20 && (bassT - a.baseline > 0.08 || bassT - a.lastBassTarget > 0.09);
      const peakHit = peakT > 0.42 && peakT - a.lastPeakTarget > 0.095;
      if (a.holdOff === 0 && (bassHit || peakHit)) {
        a.pulse = Math.min(1, Math.max(a.pulse, Math.min(1, 0.55 + 0.65 * bassT)));
        a.holdOff = 0.16;
        beat = true;
      }
    } else {
      a.idleTimer += dt;
      if (a.idleTimer > (eng.compact ? 0.95 : 1.35)) {
        a.idleTimer = 0;
        a.pulse = Math.min(0.60, a.pulse + 0.38);
        beat = true;
      }
    }
    a.lastPeakTarget = peakT;
    a.lastBassTarget = bassT;
    a.pulse = Math.max(0, a.pulse - 3.1 * dt);

    const energy = active
      ? clamp(0.55 * a.level + 0.62 * a.bass + 0.54 * a.pulse, 0.12, ENERGY_MAX)
      : clamp(0.85 * a.level + 0.42 * a.pulse, 0.16, 1.15);
    a.energy = energy;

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

    if (beat) {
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
    a.fireworkHoldOff = Math.max(0, a.fireworkHoldOff - dt);
    return energy;
  }

  // ---- dance presets ----------------------------------------------------------------------------
  // Each preset paints a whole frame: (ctx, w, h, t, dt, e, eng), e the energy, eng the engine's
  // state (audio model, pools, compact flag).

  const neonSpectrum = {
    id: 'neon_spectrum',
    glowsOverBackdrop: true,
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.65 * h, 0.05 * w, 0.5 * w, 0.5 * h, 0.8 * w],
      stops: [0, grows([22, 14, 58], [45, 24, 75]), 0.6, '#070914', 1, '#020308'],
    }],
    // The floor glow.
    glows(ctx, w, h, t, dt, e) {
      glow(ctx, 0.5 * w, 0.78 * h, 0.55 * w, hsl(40 * t, 95, 55, 0.16 + 0.26 * e), null, null, 'rgba(0,0,0,0)');
    },
    draw(ctx, w, h, t, dt, e, eng) {
      const a = eng.audio;
      const P = a.pulse;
      const floorY = 0.78 * h;
      const n = eng.compact ? 16 : 32;
      const margin = 0.06 * w;
      const usable = w - 2 * margin;
      const gap = Math.max(2, 0.01 * usable);
      const barW = Math.max(1, (usable - gap * (n - 1)) / n);
      const maxH = 0.62 * h;

      const half = (n - 1) / 2;
      const capH = Math.max(2, 0.008 * h);
      const capGap = eng.compact ? 3 : 5;
      for (let i = 0; i < n; i++) {
        const s = Math.abs(i - half) / half;
        const band = Math.min(BAND_COUNT - 1, Math.floor(28 * s));
        const barH = Math.max(0.06, a.bars[band]) * maxH;
        const x = margin + i * (barW + gap);
        const hue = 180 + (165 * i) / n + 28 * t;
        // Two rectangles with two-stop gradients (cheaper than one with three), meeting on a
        // pixel row so that no row is painted twice.
        const top = floorY - barH;
        const c0 = hsl(hue, 98, 55, 0.92);
        const cMid = hsl(hue + 40, 100, 62, 0.95);
        const c1 = hsl(hue + 85, 100, 75, 1);
        if (splitGradients) {
          const midY = floorY - 0.6 * barH;
          const seam = Math.round(midY);
          ctx.fillStyle = linear(ctx, 0, floorY, 0, midY, [0, c0, 1, cMid]);
          ctx.fillRect(x, seam, barW, floorY - seam);
          ctx.fillStyle = linear(ctx, 0, midY, 0, top, [0, cMid, 1, c1]);
          ctx.fillRect(x, top, barW, seam - top);
        } else {
          ctx.fillStyle = linear(ctx, 0, floorY, 0, top, [0, c0, 0.6, cMid, 1, c1]);
          ctx.fillRect(x, top, barW, barH);
        }
        ctx.fillStyle = hsl(hue + 90, 100, 84, 0.95);
        ctx.fillRect(x, floorY - a.peaks[band] * maxH - capGap - capH, barW, capH);
        const refH = 0.28 * barH;
        ctx.fillStyle = linear(ctx, 0, floorY, 0, floorY + refH, [0, hsl(hue, 95, 58, 0.34), 1, hsl(hue, 95, 58, 0)]);
        ctx.fillRect(x, floorY, barW, refH);
      }
      ctx.fillStyle = rgba(255, 255, 255, 0.18 + 0.25 * P);
      ctx.fillRect(margin / 2, floorY, w - margin, Math.max(1, 0.004 * h));
    },
  };

  const hyperspaceTunnel = {
    id: 'hyperspace_tunnel',
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      fillCanvas(ctx, w, h, '#03040b');
      const cx = 0.5 * w + 0.07 * w * Math.sin(0.85 * t);
      const cy = 0.5 * h + 0.06 * h * Math.cos(0.65 * t);
      const R = 0.65 * Math.hypot(w, h);
      additive(ctx);
      const rings = eng.compact ? 10 : 18;
      for (let i = 0; i < rings; i++) {
        const phase = mod(t * (0.65 + 1.15 * e) + i / rings, 1);
        const depth = phase * phase * phase;
        const radius = Math.max(4, depth * R);
        const rot = 0.45 * t + 1.4 * phase;
        ctx.beginPath();
        for (let k = 0; k < 8; k++) {
          const ang = rot + (TAU * k) / 8;
          const x = cx + radius * Math.cos(ang);
          const y = cy + radius * Math.sin(ang);
          if (k === 0) ctx.moveTo(x, y);
          else ctx.lineTo(x, y);
        }
        ctx.closePath();
        ctx.strokeStyle = hsl(190 + 22 * i + 55 * t, 100, 64, Math.sin(Math.PI * phase) * (0.48 + 0.5 * e));
        ctx.lineWidth = Math.max(1.2, eng.compact ? depth * 4.5 : depth * (7 + 8 * P));
        ctx.stroke();
      }
      const streaks = eng.compact ? 12 : 24;
      ctx.lineWidth = Math.max(1, 0.0025 * w);
      const len = R * (0.14 + 0.22 * e);
      for (let k = 0; k < streaks; k++) {
        const ang = (TAU * k) / streaks + 0.2 * t;
        const r0 = mod(t * (1.2 + e) + 0.17 * k, 1) * 0.55 * R;
        const c = Math.cos(ang);
        const s = Math.sin(ang);
        ctx.strokeStyle = hsl(24 * k + 90 * t, 100, 72, 0.20 + 0.35 * e);
        ctx.beginPath();
        ctx.moveTo(cx + r0 * c, cy + r0 * s);
        ctx.lineTo(cx + (r0 + len) * c, cy + (r0 + len) * s);
        ctx.stroke();
      }
    },
  };

  const kaleidoscopeBurst = {
    id: 'kaleidoscope_burst',
    smoothGlows: true,
    glowsOverBackdrop: true,
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.5 * h, 0, 0.5 * w, 0.5 * h, 0.65 * Math.max(w, h)],
      stops: [0, '#140724', 1, '#03020a'],
    }],
    glows(ctx, w, h, t, dt, e, eng) {
      kites(ctx, w, h, t, e, eng, true);
    },
    outlines(ctx, w, h, t, dt, e, eng) {
      kites(ctx, w, h, t, e, eng, false);
    },
  };

  // The kites of all layers: their gradient fills (`fill`) or their outlines.
  function kites(ctx, w, h, t, e, eng, fill) {
    const a = eng.audio;
    const m = Math.min(w, h);
    const cx = 0.5 * w;
    const cy = 0.5 * h;
    const S = m * (0.42 + 0.08 * a.pulse + 0.06 * a.level);
    const folds = eng.compact ? 8 : 12;
    const layers = eng.compact ? 2 : 3;
    ctx.lineWidth = Math.max(1, 0.004 * m);
    for (let j = 0; j < layers; j++) {
      const turn = (j % 2 === 0 ? 1 : -1) * t * (0.35 + 0.22 * j);
      const r = S * (0.48 + 0.38 * j);
      const wing = r * (0.22 + 0.14 * e);
      for (let i = 0; i < folds; i++) {
        const ang = turn + (TAU * i) / folds;
        const c = Math.cos(ang);
        const s = Math.sin(ang);
        const tip = r * (0.72 + 0.35 * Math.sin(2.8 * t + 1.4 * j + i) + 0.45 * e);
        const hue = 48 * t + 105 * j + 20 * i;
        // Kite points along the fold's axis (u) and across it (v), turned to the fold's angle.
        const bx = 0.12 * r;
        const mx = 0.62 * tip;
        ctx.beginPath();
        ctx.moveTo(cx + bx * c, cy + bx * s);
        ctx.lineTo(cx + mx * c + wing * s, cy + mx * s - wing * c);
        ctx.lineTo(cx + tip * c, cy + tip * s);
        ctx.lineTo(cx + mx * c - wing * s, cy + mx * s + wing * c);
        ctx.closePath();
        if (fill) {
          const c0 = hsl(hue, 100, 70, 0.05);
          const cMid = hsl(hue + 45, 98, 60, 0.30 + 0.25 * e);
          const c1 = hsl(hue + 95, 100, 74, 0.44 + 0.32 * e);
          if (splitGradients) {
            kiteHalves(ctx, cx, cy, c, s, bx, mx, tip, wing, c0, cMid, c1);
          } else {
            ctx.fillStyle = linear(ctx, cx + bx * c, cy + bx * s, cx + tip * c, cy + tip * s, [0, c0, 0.55, cMid, 1, c1]);
            ctx.fill();
          }
        } else {
          ctx.strokeStyle = hsl(hue + 60, 100, 78, 0.45 + 0.35 * e);
          ctx.stroke();
        }
      }
      }
  }

  // A kite's fill as two pieces cut across its axis at the gradient's middle stop, each with a
  // two-stop gradient (see splitsAt; the kites are painted additively). Points are given along the
  // axis (u) and across it (v), the axis turned by (c, s) around (cx, cy).
  function kiteHalves(ctx, cx, cy, c, s, bx, mx, tip, wing, c0, cMid, c1) {
    const at = (u, v) => [cx + u * c + v * s, cy + u * s - v * c];
    const piece = (points) => {
      ctx.beginPath();
      ctx.moveTo(...points[0]);
      for (let k = 1; k < points.length; k++) ctx.lineTo(...points[k]);
      ctx.closePath();
      ctx.fill();
    };
    const cut = bx + 0.55 * (tip - bx);
    const half = cut <= mx ? (wing * (cut - bx)) / (mx - bx) : (wing * (tip - cut)) / (tip - mx);
    const [ux, uy] = at(cut, 0);
    ctx.fillStyle = linear(ctx, cx + bx * c, cy + bx * s, ux, uy, [0, c0, 1, cMid]);
    piece(cut <= mx
      ? [at(bx, 0), at(cut, half), at(cut, -half)]
      : [at(bx, 0), at(mx, wing), at(cut, half), at(cut, -half), at(mx, -wing)]);
    ctx.fillStyle = linear(ctx, ux, uy, cx + tip * c, cy + tip * s, [0, cMid, 1, c1]);
    piece(cut <= mx
      ? [at(cut, half), at(mx, wing), at(tip, 0), at(mx, -wing), at(cut, -half)]
      : [at(cut, half), at(tip, 0), at(cut, -half)]);
  }

  const discoMirrorBall = {
    id: 'disco_mirror_ball',
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.24 * h, 0, 0.5 * w, 0.45 * h, 0.8 * Math.max(w, h)],
      stops: [0, '#1e1638', 0.5, '#0b0818', 1, '#020207'],
    }],
    // The light rays are thin enough that painting them at full size costs less than a layer.
    rays(ctx, w, h, t, e, eng) {
      const cx = 0.5 * w;
      const cy = 0.28 * h;
      const rays = eng.compact ? 10 : 14;
      const spread = 0.035 + 0.035 * e;
      const len = 0.95 * Math.hypot(w, h);
      for (let i = 0; i < rays; i++) {
        const ang = 0.42 * t + (TAU * i) / rays;
        const hue = 36 * i + 55 * t;
        const op = (0.14 + 0.24 * e) * (0.65 + 0.35 * Math.sin(3 * t + i));
        cone(ctx, cx, cy, len, ang, spread, 0.6, hsl(hue, 95, 82, op), hsl(hue, 95, 65, 0.35 * op), hsl(hue, 95, 65, 0));
      }
    },
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      const m = Math.min(w, h);
      const cx = 0.5 * w;
      const cy = 0.28 * h;
      const R = m * ((eng.compact ? 0.18 : 0.145) + 0.015 * P);
      additive(ctx);
      this.rays(ctx, w, h, t, e, eng);
      const scale = w / (eng.compact ? 450 : 1000);
      for (const d of eng.pools.discoDots) {
        d.angle += d.speed * (0.7 + 1.1 * e) * dt;
        const x = cx + 0.65 * w * d.dist * Math.cos(d.angle);
        const y = cy + 0.72 * h * d.dist * Math.sin(d.angle) + 0.16 * h;
        const twinkle = 0.45 + 0.55 * Math.sin(4.5 * t + d.phase);
        const op = twinkle * (0.45 + 0.45 * e);
        if (op <= 0) continue;
        const half = Math.max(1.2, d.size * (0.8 + 0.9 * e) * scale);
        ctx.fillStyle = hsl(d.hue, 85, 84, op);
        ctx.beginPath();
        ctx.moveTo(x, y - half);
        ctx.lineTo(x + half, y);
        ctx.lineTo(x, y + half);
        ctx.lineTo(x - half, y);
        ctx.closePath();
        ctx.fill();
      }

      normal(ctx);
      ctx.strokeStyle = 'rgba(220,230,255,0.45)';
      ctx.lineWidth = Math.max(1, 0.0025 * w);
      ctx.beginPath();
      ctx.moveTo(cx, 0);
      ctx.lineTo(cx, cy - R);
      ctx.stroke();

      ctx.save();
      try {
        circle(ctx, cx, cy, R);
        ctx.clip();
        ctx.fillStyle = radial(ctx, cx - 0.32 * R, cy - 0.32 * R, 0, cx, cy, R, [0, '#ffffff', 0.45, '#94a3b8', 1, '#1e293b']);
        ctx.fillRect(cx - R, cy - R, 2 * R, 2 * R);
        const rows = eng.compact ? 6 : 9;
        const cols = eng.compact ? 10 : 14;
        const tileH = (0.82 * 2 * R) / rows;
        for (let row = 0; row < rows; row++) {
          const lat = ((row + 0.5) / rows - 0.5) * Math.PI;
          const rowR = R * Math.cos(lat);
          const ty = cy + R * Math.sin(lat);
          for (let col = 0; col < cols; col++) {
            const lon = mod((TAU * col) / cols + 0.9 * t, TAU);
            const facing = Math.cos(lon);
            if (facing < -0.1) continue;
            const tx = cx + rowR * Math.sin(lon);
            const tileW = Math.max(1.5, ((2 * rowR) / cols) * facing * 1.45);
            const glint = Math.pow(Math.max(0, Math.sin(lon + 0.7 * row + 2.2 * t)), 6);
            ctx.fillStyle = glint > 0.55
              ? rgba(255, 255, 255, 0.65 + 0.35 * glint)
              : hsl(38 * row + 24 * col + 60 * t, 40, 45 + 45 * glint, 0.75);
            ctx.fillRect(tx - tileW / 2, ty - tileH / 2, tileW, tileH);
          }
        }
      } finally {
        ctx.restore();
      }
    },
  };

  const bassShockwave = {
    id: 'bass_shockwave',
    smoothGlows: true,
    glowsOverBackdrop: true,
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.5 * h, 0, 0.5 * w, 0.5 * h, 0.72 * Math.max(w, h)],
      stops: [0, grows([42, 10, 78], [0, 30, 100], [95, 0, 0]), 0.55, '#070412', 1, '#020106'],
    }],
    // The core (the rings are added over it, which gives the same sum).
    glows(ctx, w, h, t, dt, e, eng) {
      const a = eng.audio;
      const m = Math.min(w, h);
      const c = m * (0.10 + 0.11 * a.level + 0.09 * a.pulse);
      glow(ctx, 0.5 * w, 0.5 * h, 2.2 * c, hsl(50 * t + 280, 100, 82, 0.65 + 0.35 * a.pulse), 0.42,
        hsl(50 * t + 330, 100, 58, 0.32 + 0.35 * e), 'rgba(0,0,0,0)');
    },
    draw(ctx, w, h, t, dt, e, eng) {
      const m = Math.min(w, h);
      const M = Math.max(w, h);
      const cx = 0.5 * w;
      const cy = 0.5 * h;
      additive(ctx);
      const ambient = eng.compact ? 3 : 5;
      for (let k = 0; k < ambient; k++) {
        const p = mod(t * (0.28 + 0.25 * e) + (eng.compact ? 0.33 : 0.2) * k, 1);
        circle(ctx, cx, cy, 0.78 * m * p);
        ctx.strokeStyle = hsl(275 + 34 * k + 40 * t, 95, 62, (1 - p) * (0.28 + 0.28 * e));
        ctx.lineWidth = Math.max(1.2, m * (eng.compact ? 0.012 : 0.004) * (1 - 0.5 * p));
        ctx.stroke();
      }
      const rings = eng.pools.rings;
      for (let i = rings.live - 1; i >= 0; i--) {
        const r = rings.items[i];
        r.radius += dt * (0.58 + 0.75 * e);
        r.opacity -= 0.85 * dt;
        if (r.opacity <= 0 || r.radius > 0.95) {
          listRemove(rings, i);
          continue;
        }
        const radius = r.radius * 0.75 * M;
        circle(ctx, cx, cy, radius);
        ctx.strokeStyle = hsl(r.hue, 100, 66, r.opacity);
        ctx.lineWidth = Math.max(1.8, m * r.thickness * (0.6 + r.opacity));
        ctx.stroke();
        circle(ctx, cx, cy, 0.86 * radius);
        ctx.strokeStyle = hsl(r.hue + 40, 100, 76, r.opacity / 2);
        ctx.lineWidth = Math.max(1, 0.005 * m);
        ctx.stroke();
      }
    },
  };

  const MOUNTAIN_X = [0, 0.08, 0.16, 0.25, 0.34, 0.44, 0.56, 0.67, 0.78, 0.89, 1.0];
  const MOUNTAIN_Y = [0.02, 0.12, 0.05, 0.15, 0.06, 0.03, 0.04, 0.14, 0.07, 0.13, 0.02];

  const synthwaveGrid = {
    id: 'synthwave_grid',
    // Sky above the horizon and floor below it; the sun is clipped to the sky.
    backdrop: [{
      linear: (w, h) => [0, 0, 0, 0.52 * h],
      rect: (w, h) => [0, 0, w, 0.52 * h],
      stops: [0, '#08021a', 0.55, '#230847', 1, grows([180, 34, 128], null, [65, 0, 0])],
    }, {
      linear: (w, h) => [0, 0.52 * h, 0, h],
      rect: (w, h) => [0, 0.52 * h, w, 0.48 * h],
      stops: [0, '#14042e', 1, '#04010c'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      const m = Math.min(w, h);
      const hz = 0.52 * h;

      const stars = eng.compact ? 16 : 45;
      const star = eng.compact ? 1 : 2;
      ctx.fillStyle = 'rgba(255, 240, 255, 0.55)';
      for (let i = 0; i < stars; i++) ctx.fillRect(frac(197.3 * i) * w, frac(83.7 * i) * 0.72 * hz, star, star);

      const R = m * (0.22 + 0.025 * P);
      const sx = 0.5 * w;
      const sy = hz - 0.18 * R;
      ctx.save();
      try {
        ctx.beginPath();
        ctx.rect(sx - R, sy - R, 2 * R, hz - (sy - R));
        ctx.clip();
        circle(ctx, sx, sy, R);
        ctx.clip();
        ctx.fillStyle = linear(ctx, 0, sy - R, 0, sy + R, [0, '#fde047', 0.45, '#fb7185', 1, '#c026d3']);
        ctx.fillRect(sx - R, sy - R, 2 * R, 2 * R);
        ctx.fillStyle = '#230847';
        for (let s = 0; s < 5; s++) ctx.fillRect(sx - R, sy + R * (0.10 + 0.17 * s), 2 * R, R * (0.03 + 0.012 * s));
      } finally {
        ctx.restore();
      }

      const lift = h * (0.9 + 0.25 * e);
      ctx.fillStyle = '#0b041f';
      ctx.beginPath();
      ctx.moveTo(0, hz);
      for (let i = 0; i < MOUNTAIN_X.length; i++) ctx.lineTo(MOUNTAIN_X[i] * w, hz - MOUNTAIN_Y[i] * lift);
      ctx.lineTo(w, hz);
      ctx.closePath();
      ctx.fill();

      additive(ctx);
      const scroll = mod(t * (0.65 + 0.85 * e), 1);
      const rows = eng.compact ? 8 : 14;
      ctx.lineWidth = Math.max(1, 0.004 * h);
      ctx.strokeStyle = rgba(244, 63, 180, 0.52 + 0.4 * e);
      ctx.beginPath();
      for (let i = 0; i < rows; i++) {
        const p = (i + scroll) / rows;
        const y = hz + p * p * (h - hz);
        ctx.moveTo(0, y);
        ctx.lineTo(w, y);
      }
      ctx.stroke();
      const V = eng.compact ? 6 : 10;
      const near = eng.compact ? 0.028 : 0.018;
      const far = eng.compact ? 0.20 : 0.14;
      ctx.strokeStyle = rgba(34, 211, 238, 0.44 + 0.38 * e);
      ctx.beginPath();
      for (let v = -V; v <= V; v++) {
        ctx.moveTo(0.5 * w + near * v * w, hz);
        ctx.lineTo(0.5 * w + far * v * w, h);
      }
      ctx.stroke();
      ctx.strokeStyle = rgba(255, 110, 210, 0.75 + 0.25 * P);
      ctx.lineWidth = Math.max(1.2, 0.006 * h);
      ctx.beginPath();
      ctx.moveTo(0, hz);
      ctx.lineTo(w, hz);
      ctx.stroke();
    },
  };

  const electricPlasma = {
    id: 'electric_plasma',
    glowsOverBackdrop: true,
    backdrop: [{ linear: (w, h) => [0, 0, 0, h], stops: [0, '#04030f', 1, '#04030f'] }],
    glows(ctx, w, h, t, dt, e, eng) {
      const m = Math.min(w, h);
      const blobs = eng.compact ? 3 : 5;
      const r = m * (0.38 + 0.22 * e);
      for (let i = 0; i < blobs; i++) {
        const ang = t * (0.45 + 0.12 * i) * (i % 2 === 0 ? 1 : -1) + 1.3 * i;
        const hue = 200 + 48 * i + 50 * t;
        glow(ctx, w * (0.5 + 0.32 * Math.cos(ang)), h * (0.5 + 0.28 * Math.sin(1.25 * ang)), r,
          hsl(hue, 100, 62, 0.36 + 0.3 * e), 0.5, hsl(hue + 45, 95, 48, 0.16 + 0.14 * e), hsl(hue + 45, 95, 48, 0));
      }
    },
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      additive(ctx);
      const waves = eng.compact ? 4 : 6;
      const segs = eng.compact ? 20 : 40;
      const A = h * (0.06 + 0.095 * e);
      ctx.lineWidth = eng.compact ? Math.max(1.5, 0.014 * h + P) : Math.max(1.5, 0.005 * h + 2.5 * P);
      for (let k = 0; k < waves; k++) {
        const base = h * (0.18 + (0.64 * k) / (waves - 1));
        ctx.strokeStyle = hsl(185 + 42 * k + 75 * t, 100, 70, 0.46 + 0.45 * e);
        ctx.beginPath();
        for (let s = 0; s <= segs; s++) {
          const u = s / segs;
          const y = base + A * Math.sin(Math.PI * u * (3 + 0.6 * k) + t * (2.6 + 2.2 * e) + k) +
            0.42 * A * Math.cos(5.2 * Math.PI * u - 3.4 * t + 1.7 * k);
          if (s === 0) ctx.moveTo(u * w, y);
          else ctx.lineTo(u * w, y);
        }
        ctx.stroke();
      }
    },
  };

  const starfieldWarp = {
    id: 'starfield_warp',
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.5 * h, 0, 0.5 * w, 0.5 * h, 0.72 * Math.max(w, h)],
      stops: [0, grows([15, 18, 48], [30, 35, 60]), 1, '#010208'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      const m = Math.min(w, h);
      const cx = 0.5 * w;
      const cy = 0.5 * h;
      const F = 0.72 * m;
      const s = (0.42 + 1.15 * e + 0.65 * P) * dt;
      additive(ctx);
      for (const star of eng.pools.warpStars) {
        star.pz = star.z;
        star.z -= s;
        if (star.z <= 0.02) {
          star.x = eng.rand(-1.1, 1.1);
          star.y = eng.rand(-1.1, 1.1);
          star.z = 1;
          star.pz = 1;
        }
        const hx = cx + (F * star.x) / star.z;
        const hy = cy + (F * star.y) / star.z;
        if (hx < -25 || hy < -25 || hx > w + 25 || hy > h + 25) continue;
        const tz = Math.min(1, star.pz + 1.7 * s);
        const near = 1 - star.z;
        ctx.strokeStyle = hsl(star.hue + 35 * t, 100, 64 + 30 * near, 0.28 + 0.72 * near);
        ctx.lineWidth = Math.max(1, eng.compact ? near * 2.2 : near * (3.6 + 2.5 * P));
        ctx.beginPath();
        ctx.moveTo(cx + (F * star.x) / tz, cy + (F * star.y) / tz);
        ctx.lineTo(hx, hy);
        ctx.stroke();
      }
    },
  };

  const partyFireworks = {
    id: 'party_fireworks',
    backdrop: [{ linear: (w, h) => [0, 0, 0, h], stops: [0, '#050718', 0.7, '#0d0924', 1, '#180c2e'] }],
    draw(ctx, w, h, t, dt, e, eng) {
      const a = eng.audio;
      const m = Math.min(w, h);
      const list = eng.pools.sparks;
      if (list.live < (eng.compact ? 10 : 18) && a.fireworkHoldOff === 0) {
        spawnFirework(eng, e);
        a.fireworkHoldOff = 0.65;
      }
      additive(ctx);
      // Velocities are in shorter-side units, so a burst stays round on a wide screen.
      const sx = (m / w) * dt;
      const sy = (m / h) * dt;
      const widthScale = m / (eng.compact ? 160 : 720);
      for (let i = list.live - 1; i >= 0; i--) {
        const p = list.items[i];
        const ox = p.x * w;
        const oy = p.y * h;
        p.x += p.vx * sx;
        p.y += p.vy * sy;
        p.vy += 0.22 * dt;
        p.vx *= 0.985;
        p.vy *= 0.985;
        p.life -= p.decay * dt;
        if (p.life <= 0) {
          listRemove(list, i);
          continue;
        }
        const x = p.x * w;
        const y = p.y * h;
        const width = Math.max(1.2, p.size * widthScale * p.life);
        ctx.strokeStyle = hsl(p.hue, 100, 68, 0.92 * p.life);
        ctx.lineWidth = width;
        ctx.beginPath();
        ctx.moveTo(ox, oy);
        ctx.lineTo(x, y);
        ctx.stroke();
        ctx.fillStyle = hsl(p.hue, 100, 84, p.life);
        circle(ctx, x, y, Math.max(1.1, 0.85 * width));
        ctx.fill();
      }
    },
  };

  const BEAM_COLOURS = [[0, 245, 212], [255, 42, 133], [56, 189, 248], [168, 85, 247], [250, 204, 21], [34, 197, 94]];

  const virtualClubBeams = {
    id: 'virtual_club_beams',
    smoothGlows: true,
    glowsOverBackdrop: true,
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.5 * h, 0.02 * w, 0.5 * w, 0.5 * h, 0.72 * w],
      stops: [0, grows([38, 14, 72], [68, 30, 95]), 0.55, '#090716', 1, '#020206'],
    }],
    glows(ctx, w, h, t, dt, e, eng) {
      const a = eng.audio;
      const L = a.level;
      const P = a.pulse;
      const m = Math.min(w, h);
      const cx = 0.5 * w;
      const cy = 0.5 * h;
      const spread = 0.075 + 0.085 * e;
      const len = 1.15 * Math.hypot(w, h);
      const op = Math.min(0.65, 0.16 + 0.44 * e);
      for (let i = 0; i < BEAM_COLOURS.length; i++) {
        const col = BEAM_COLOURS[i];
        let ox;
        let oy;
        let base;
        if (i % 2 === 0) {
          ox = w * (0.18 + (0.64 * i) / 5);
          oy = -0.04 * h;
          base = Math.PI / 2;
        } else {
          ox = i === 1 ? 0.06 * w : 0.94 * w;
          oy = 1.04 * h;
          base = i === 1 ? -0.28 * Math.PI : -0.72 * Math.PI;
        }
        const ang = base + 0.62 * Math.sin(t * (0.75 + 0.18 * i) * (1 + 0.8 * L) + 1.4 * i);
        cone(ctx, ox, oy, len, ang, spread, 0.55, rgba(col[0], col[1], col[2], op), rgba(col[0], col[1], col[2], 0.35 * op),
          rgba(col[0], col[1], col[2], 0));
      }
      const c = m * (0.12 + 0.14 * L + 0.07 * P);
      glow(ctx, cx, cy, 2.1 * c, hsl(42 * t, 100, 72, 0.32 + 0.45 * e), 0.5,
        hsl(42 * t + 60, 95, 55, 0.14 + 0.22 * e), 'rgba(0,0,0,0)');
    },
    draw(ctx, w, h, t, dt, e, eng) {
      additive(ctx);
      const rise = (0.6 + 2.4 * e) * dt;
      const scale = w / (eng.compact ? 360 : 960);
      for (const s of eng.pools.clubSparks) {
        s.y -= s.vy * rise;
        s.x = mod(s.x + s.vx * dt, 1);
        if (s.y < -0.05) {
          s.y = 1.05;
          s.x = eng.rand(0, 1);
        }
        ctx.fillStyle = hsl(s.hue, 98, 68, 0.35 + 0.55 * e);
        circle(ctx, s.x * w, s.y * h, Math.max(1, s.size * (0.8 + 1.1 * e) * scale));
        ctx.fill();
      }
    },
  };

  // ---- romance presets --------------------------------------------------------------------------
  // Calm and slow: they read neither the energy nor the beat, only simulated time.

  // Wraps x into [lo, hi).
  function wrap(x, lo, hi) {
    return lo + mod(x - lo, hi - lo);
  }

  const PETAL_TONES = [
    ['rgba(175, 24, 48, 0.82)', 'rgba(110, 12, 28, 0.85)'],
    ['rgba(210, 48, 78, 0.78)', 'rgba(135, 20, 44, 0.82)'],
    ['rgba(236, 132, 152, 0.68)', 'rgba(176, 68, 92, 0.74)'],
  ];

  const driftingRosePetals = {
    id: 'drifting_rose_petals',
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.46 * h, 0.05 * w, 0.5 * w, 0.5 * h, 0.8 * Math.max(w, h)],
      stops: [0, '#1c0910', 0.55, '#0e0509', 1, '#050204'],
    }, {
      radial: (w, h) => [0.5 * w, 0.5 * h, 0, 0.5 * w, 0.5 * h, 0.55 * w],
      stops: [0, 'rgba(180, 38, 68, 0.14)', 1, 'rgba(180, 38, 68, 0)'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      const m = Math.min(w, h);
      for (const p of eng.pools.petals) {
        p.y += p.vy * dt;
        p.x += (p.vx + 0.018 * Math.sin(t * p.swayFreq + p.swayPhase)) * dt;
        p.rot += p.spin * dt;
        if (p.y > 1.08) {
          p.y = -0.08;
          p.x = eng.rand(0, 1);
        }
        p.x = wrap(p.x, -0.08, 1.08);
        const s = Math.max(3, p.size * m);
        const tone = PETAL_TONES[p.tone];
        ctx.save();
        try {
          ctx.translate(p.x * w, p.y * h);
          ctx.rotate(p.rot);
          ctx.scale(1, 0.58 + 0.42 * Math.cos(1.4 * t + p.swayPhase));
          ctx.beginPath();
          ctx.moveTo(0, -0.9 * s);
          ctx.bezierCurveTo(0.95 * s, -0.8 * s, 1.05 * s, 0.45 * s, 0, 0.95 * s);
          ctx.bezierCurveTo(-1.05 * s, 0.45 * s, -0.95 * s, -0.8 * s, 0, -0.9 * s);
          ctx.closePath();
          ctx.fillStyle = linear(ctx, -s, -s, s, s, [0, tone[0], 1, tone[1]]);
          ctx.fill();
        } finally {
          ctx.restore();
        }
      }
    },
  };

  const floatingSkyLanterns = {
    id: 'floating_sky_lanterns',
    backdrop: [{ linear: (w, h) => [0, 0, 0, h], stops: [0, '#040714', 0.62, '#0b1024', 1, '#1c1318'] }],
    draw(ctx, w, h, t, dt, e, eng) {
      const m = Math.min(w, h);
      drawStars(ctx, eng.pools.nightStars, eng.compact ? 22 : 65, t, w, 0.65 * h, eng.compact ? 1 : 1.5, 226, 236, 255, 0.2, 0.38, false);
      for (const l of eng.pools.lanterns) {
        l.y -= l.vy * dt;
        l.x += 0.005 * Math.sin(0.45 * t + l.phase) * dt;
        if (l.y < -0.14) {
          l.y = 1.12;
          l.x = eng.rand(0.06, 0.94);
        }
        const lw = Math.max(4, m * (eng.compact ? 0.052 : 0.032) * l.depth);
        const lh = 1.38 * lw;
        const f = 0.86 + 0.14 * Math.sin(t * l.flicker + l.phase);
        const x = l.x * w;
        const y = l.y * h;
        additive(ctx);
        const haloR = 3.1 * lw;
        ctx.fillStyle = radial(ctx, x, y + 0.12 * lh, 0.1 * lw, x, y, haloR, [
          0, rgba(255, 198, 92, 0.42 * l.depth * f), 0.45, rgba(235, 130, 42, 0.18 * l.depth * f), 1, rgba(235, 130, 42, 0)]);
        ctx.fillRect(x - haloR, y - haloR, 2 * haloR, 2 * haloR);
        normal(ctx);
        ctx.beginPath();
        ctx.moveTo(x - 0.36 * lw, y - 0.5 * lh);
        ctx.quadraticCurveTo(x, y - 0.66 * lh, x + 0.36 * lw, y - 0.5 * lh);
        ctx.quadraticCurveTo(x + 0.56 * lw, y - 0.08 * lh, x + 0.30 * lw, y + 0.5 * lh);
        ctx.lineTo(x - 0.30 * lw, y + 0.5 * lh);
        ctx.quadraticCurveTo(x - 0.56 * lw, y - 0.08 * lh, x - 0.36 * lw, y - 0.5 * lh);
        ctx.closePath();
        ctx.fillStyle = linear(ctx, 0, y - 0.58 * lh, 0, y + 0.5 * lh, [
          0, rgba(218, 108, 36, 0.88 * f), 0.55, rgba(252, 186, 78, 0.95 * f), 1, rgba(255, 242, 198, 0.98 * f)]);
        ctx.fill();
      }
    },
  };

  // Twinkling night stars: the first `count` of the pool as small squares, opacity
  // base + amp × wave where the wave is sin (or, with `halfWave`, 0.5 + 0.5 sin) of the star's clock.
  function drawStars(ctx, stars, count, t, w, hSpan, size, r, g, b, base, amp, halfWave) {
    const n = Math.min(count, stars.length);
    for (let i = 0; i < n; i++) {
      const s = stars[i];
      const wave = Math.sin(t * s.speed + s.phase);
      const op = base + amp * (halfWave ? 0.5 + 0.5 * wave : wave);
      if (op <= 0) continue;
      ctx.fillStyle = rgba(r, g, b, op);
      ctx.fillRect(s.x * w, s.y * hSpan, size, size);
    }
  }

  const FAIRY_STRANDS = [
    { start: 0.06, end: 0.14, sag: 0.14, bulbs: 18, compactBulbs: 10 },
    { start: 0.18, end: 0.09, sag: 0.17, bulbs: 18, compactBulbs: 10 },
    { start: 0.74, end: 0.82, sag: 0.11, bulbs: 16, compactBulbs: 9 },
  ];

  const warmFairyLights = {
    id: 'warm_fairy_lights',
    backdrop: [{
      radial: (w, h) => [0.5 * w, 0.38 * h, 0.04 * w, 0.5 * w, 0.5 * h, 0.85 * Math.max(w, h)],
      stops: [0, '#1c130a', 0.58, '#0e0905', 1, '#050302'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      const m = Math.min(w, h);
      additive(ctx);
      const bokeh = eng.pools.bokeh;
      const nb = Math.min(eng.compact ? 10 : 22, bokeh.length);
      for (let i = 0; i < nb; i++) {
        const b = bokeh[i];
        b.y -= 0.25 * b.vy * dt;
        if (b.y < -0.1) b.y = 1.1;
        const pulse = 0.5 + 0.5 * Math.sin(1.4 * t + b.phase);
        glow(ctx, b.x * w, b.y * h, b.r * m * 0.85, rgba(255, 226, 152, 0.14 * pulse), null, null, rgba(245, 168, 56, 0));
      }
      const bulbScale = m * (eng.compact ? 0.055 : 0.032);
      for (let si = 0; si < FAIRY_STRANDS.length; si++) {
        const st = FAIRY_STRANDS[si];
        const sway = 0.008 * h * Math.sin(0.65 * t + 1.7 * si);
        normal(ctx);
        ctx.strokeStyle = 'rgba(180, 145, 95, 0.22)';
        ctx.lineWidth = Math.max(1, 0.0018 * m);
        ctx.beginPath();
        for (let k = 0; k <= 24; k++) {
          const u = k / 24;
          const y = strandY(st, u, h, sway);
          if (k === 0) ctx.moveTo(0, y);
          else ctx.lineTo(u * w, y);
        }
        ctx.stroke();
        additive(ctx);
        const bulbs = eng.compact ? st.compactBulbs : st.bulbs;
        for (let b = 0; b < bulbs; b++) {
          const u = (b + 0.5) / bulbs;
          const tw = 0.52 + 0.48 * Math.sin(t * (1.8 + 0.45 * (b % 4)) + 1.9 * b + 2.3 * si);
          const r = Math.max(4, bulbScale * (0.75 + 0.45 * tw));
          glow(ctx, u * w, strandY(st, u, h, sway), r, rgba(255, 250, 224, 0.88 * tw), 0.28,
            rgba(255, 206, 108, 0.46 * tw), rgba(245, 158, 42, 0));
        }
      }
    },
  };

  function strandY(st, u, h, sway) {
    const bow = Math.sin(Math.PI * u);
    return (st.start + (st.end - st.start) * u + st.sag * bow) * h + sway * bow;
  }

  const summerFireflies = {
    id: 'summer_fireflies',
    backdrop: [{
      linear: (w, h) => [0, 0, 0, h],
      stops: [0, '#040812', 0.6, '#071117', 1, '#0d160e'],
    }, {
      radial: (w, h) => [0.5 * w, 1.05 * h, 0, 0.5 * w, 1.05 * h, 0.72 * w],
      stops: [0, 'rgba(110, 130, 52, 0.14)', 1, 'rgba(110, 130, 52, 0)'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      const m = Math.min(w, h);
      additive(ctx);
      const scale = m / (eng.compact ? 95 : 420);
      for (const f of eng.pools.fireflies) {
        f.x = wrap(f.x + (f.vx + 0.015 * Math.sin(0.8 * t + f.phase)) * dt, -0.04, 1.04);
        f.y += (f.vy + 0.012 * Math.cos(0.65 * t + 1.3 * f.phase)) * dt;
        if (f.y < 0.05) f.y = 0.96;
        else if (f.y > 0.98) f.y = 0.08;
        const g = Math.pow(0.5 + 0.5 * Math.sin(t * f.pulse + f.phase), 2.1);
        const op = 0.12 + 0.85 * g;
        const r = Math.max(2.5, f.size * scale * (0.65 + 0.95 * g));
        glow(ctx, f.x * w, f.y * h, 3.8 * r, rgba(255, 248, 190, op), 0.32, rgba(246, 206, 78, 0.55 * op), rgba(218, 165, 32, 0));
      }
    },
  };

  const moonlitWater = {
    id: 'moonlit_water',
    // Sky, the moon's additive halo and the water; the stars are drawn over the halo.
    backdrop: [{
      linear: (w, h) => [0, 0, 0, 0.54 * h],
      rect: (w, h) => [0, 0, w, 0.54 * h],
      stops: [0, '#030612', 0.65, '#0a1328', 1, '#142038'],
    }, {
      add: true,
      radial: (w, h, compact) => {
        const R = moonRadius(w, h, compact);
        return [0.5 * w, 0.42 * 0.54 * h, 0.6 * R, 0.5 * w, 0.42 * 0.54 * h, 4.4 * R];
      },
      stops: [0, 'rgba(255, 244, 214, 0.34)', 0.42, 'rgba(186, 212, 245, 0.14)', 1, 'rgba(148, 185, 235, 0)'],
    }, {
      linear: (w, h) => [0, 0.54 * h, 0, h],
      rect: (w, h) => [0, 0.54 * h, w, 0.46 * h],
      stops: [0, '#0b1426', 0.55, '#060c1a', 1, '#02050c'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      const hz = 0.54 * h;
      drawStars(ctx, eng.pools.nightStars, eng.compact ? 24 : 75, t, w, 0.85 * hz, eng.compact ? 1 : 1.5, 225, 238, 255, 0.22, 0.55, true);
      const mx = 0.5 * w;
      const my = 0.42 * hz;
      const R = moonRadius(w, h, eng.compact);
      circle(ctx, mx, my, R);
      ctx.fillStyle = radial(ctx, mx - 0.25 * R, my - 0.25 * R, 0, mx, my, R, [0, '#fffdf5', 0.7, '#f5e8cc', 1, '#cbd5e1']);
      ctx.fill();

      additive(ctx);
      const rows = eng.compact ? 18 : 38;
      const thickScale = h / (eng.compact ? 180 : 720);
      for (let i = 0; i < rows; i++) {
        const u = i / rows;
        const y = hz + 4 + u * u * (h - hz - 6);
        const half = (0.09 + 0.34 * u) * w;
        const drift = Math.sin(t * (1.2 + 1.4 * u) + 1.35 * i) * 0.025 * w * (0.4 + u);
        const shimmer = 0.35 + 0.65 * (0.5 + 0.5 * Math.sin(2.1 * t + 2.1 * i));
        const op = (0.28 + 0.36 * (1 - u)) * shimmer;
        const th = Math.max(1.2, (1.2 + 3.2 * u) * thickScale);
        const x0 = mx + drift - half;
        ctx.fillStyle = linear(ctx, x0, 0, x0 + 2 * half, 0, [
          0, 'rgba(255,240,200,0)', 0.32, rgba(218, 228, 245, 0.65 * op), 0.5, rgba(255, 246, 218, op),
          0.68, rgba(218, 228, 245, 0.65 * op), 1, 'rgba(255,240,200,0)']);
        ctx.fillRect(x0, y - th / 2, 2 * half, th);
      }
    },
  };

  function moonRadius(w, h, compact) {
    return Math.min(w, h) * (compact ? 0.105 : 0.082);
  }

  const gentleSnowfall = {
    id: 'gentle_snowfall',
    backdrop: [{
      linear: (w, h) => [0, 0, 0, h],
      stops: [0, '#040a1a', 0.58, '#08142c', 1, '#0f1e3d'],
    }, {
      radial: (w, h) => [0.5 * w, 0.15 * h, 0, 0.5 * w, 0.25 * h, 0.72 * w],
      stops: [0, 'rgba(186, 220, 255, 0.14)', 1, 'rgba(148, 195, 245, 0)'],
    }],
    draw(ctx, w, h, t, dt, e, eng) {
      additive(ctx);
      const scale = w / (eng.compact ? 220 : 1080);
      for (const f of eng.pools.snowflakes) {
        f.y += f.vy * f.depth * dt;
        f.x += 0.014 * Math.sin(t * f.swayFreq + f.swayPhase) * f.depth * dt;
        if (f.y > 1.05) {
          f.y = -0.05;
          f.x = eng.rand(0, 1);
        }
        f.x = wrap(f.x, -0.05, 1.05);
        const r = Math.max(1, f.radius * f.depth * scale);
        const a = 0.28 + 0.56 * f.depth;
        glow(ctx, f.x * w, f.y * h, 1.9 * r, rgba(244, 249, 255, a), 0.55, rgba(205, 228, 255, 0.45 * a), rgba(186, 218, 255, 0));
      }
    },
  };

  const DANCE_PRESETS = [neonSpectrum, hyperspaceTunnel, kaleidoscopeBurst, discoMirrorBall, bassShockwave,
    synthwaveGrid, electricPlasma, starfieldWarp, partyFireworks, virtualClubBeams];
  const ROMANCE_PRESETS = [driftingRosePetals, floatingSkyLanterns, warmFairyLights, summerFireflies, moonlitWater,
    gentleSnowfall];

  function byId(list) {
    const map = new Map();
    for (const p of list) map.set(p.id, p);
    return map;
  }
  const PRESETS = { dance: byId(DANCE_PRESETS), romance: byId(ROMANCE_PRESETS) };

  // ---- engine -----------------------------------------------------------------------------------

  // A preset's `backdrop` is its background as data: gradient layers (radial or linear, over the
  // canvas or a rectangle of it, normal or additive) whose stop colours are fixed or grow
  // linearly with the energy and the beat pulse (`grows`). Small canvases paint it directly. On
  // large ones a full-screen gradient costs several milliseconds in a software canvas while a
  // copy of a picture costs under one, so the fixed part is painted once per size and each frame
  // copies it and adds the growth of the moment as a gradient of its own (exact, since a gradient
  // is linear in its stop colours), cut short where the growth has faded to nothing. A growing
  // layer must not be covered by a later layer of the same backdrop.
  const BACKDROP_MIN_PIXELS = 800 * 450;
  const BACKDROP_CACHE = 2; // the front and the fading canvas of a crossfade
  const BLACK = 'rgb(0,0,0)';

  function grown(c, e, P, k) {
    return e * c.perE[k] + P * c.perP[k];
  }

  // A stop colour as it is now, its fixed part ('base') or its growth alone ('growth').
  function stopColour(c, term, e, P) {
    if (typeof c === 'string') return term === 'growth' ? BLACK : c;
    if (term === 'base') return rgbFloor(c.base[0], c.base[1], c.base[2]);
    if (term === 'growth') return rgbFloor(grown(c, e, P, 0), grown(c, e, P, 1), grown(c, e, P, 2));
    return rgbFloor(c.base[0] + grown(c, e, P, 0), c.base[1] + grown(c, e, P, 1), c.base[2] + grown(c, e, P, 2));
  }

  const isGrowing = (c) => typeof c !== 'string' && [...c.perE, ...c.perP].some((v) => v !== 0);

  function layerGradient(ctx, layer, w, h, compact, term, e, P) {
    const g = layer.radial
      ? ctx.createRadialGradient(...layer.radial(w, h, compact))
      : ctx.createLinearGradient(...layer.linear(w, h, compact));
    for (let i = 0; i < layer.stops.length; i += 2) g.addColorStop(layer.stops[i], stopColour(layer.stops[i + 1], term, e, P));
    return g;
  }

  // Paints the backdrop as it is now ('now') or its fixed part ('base').
  function paintBackdrop(ctx, layers, w, h, compact, term, e, P) {
    for (const layer of layers) {
      ctx.globalCompositeOperation = layer.add ? 'lighter' : 'source-over';
      ctx.fillStyle = layerGradient(ctx, layer, w, h, compact, term, e, P);
      const r = layer.rect ? layer.rect(w, h) : null;
      if (r) ctx.fillRect(r[0], r[1], r[2], r[3]);
      else ctx.fillRect(0, 0, w, h);
    }
    normal(ctx);
  }

  // Adds a layer's growth of the moment over its fixed part. The growth is black before the stop
  // that precedes the first growing stop and past the stop that follows the last one, so the
  // gradient runs between those two (its circles or points moved in, stop offsets rescaled) and
  // only the part of the layer's area it can colour is filled.
  function addGrowth(ctx, layer, w, h, e, P) {
    const stops = layer.stops;
    let first = -1;
    let last = -1;
    for (let i = 0; i < stops.length; i += 2) {
      if (!isGrowing(stops[i + 1])) continue;
      if (first < 0) first = i;
      last = i;
    }
    if (last < 0) return;
    const from = Math.max(0, first - 2);
    const to = Math.min(stops.length - 2, last + 2);
    const startAt = stops[from];
    const endAt = stops[to];
    if (!(endAt > startAt)) return;
    const along = (a, b, at) => a + at * (b - a);
    const area = layer.rect ? layer.rect(w, h) : [0, 0, w, h];
    let [x0, y0, x1, y1] = [area[0], area[1], area[0] + area[2], area[1] + area[3]];
    let g;
    if (layer.radial) {
      const [ax, ay, ar, bx, by, br] = layer.radial(w, h, false);
      const [cx, cy, r] = [along(ax, bx, endAt), along(ay, by, endAt), along(ar, br, endAt)];
      g = ctx.createRadialGradient(along(ax, bx, startAt), along(ay, by, startAt), along(ar, br, startAt), cx, cy, r);
      // Outside the end circle the growth is black unless the last stop itself grows.
      if (to === last + 2) [x0, y0, x1, y1] = [Math.max(x0, cx - r), Math.max(y0, cy - r), Math.min(x1, cx + r), Math.min(y1, cy + r)];
    } else {
      const [ax, ay, bx, by] = layer.linear(w, h, false);
      const [sx, sy, ex, ey] = [along(ax, bx, startAt), along(ay, by, startAt), along(ax, bx, endAt), along(ay, by, endAt)];
      g = ctx.createLinearGradient(sx, sy, ex, ey);
      if (sx === ex) {
        // A vertical gradient colours the rows from its start to its end, and beyond either end
        // whose stop grows.
        const down = ey > sy ? 1 : -1;
        const before = from === first ? -down * Infinity : sy;
        const past = to === last + 2 ? ey : down * Infinity;
        y0 = Math.max(y0, Math.min(before, past));
        y1 = Math.min(y1, Math.max(before, past));
      }
    }
    for (let i = from; i <= to; i += 2) {
      g.addColorStop(clamp((stops[i] - startAt) / (endAt - startAt), 0, 1), stopColour(stops[i + 1], 'growth', e, P));
    }
    if (x1 <= x0 || y1 <= y0) return;
    ctx.fillStyle = g;
    ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
  }

  function makeCanvas(ctx, w, h) {
    const doc = ctx.canvas && ctx.canvas.ownerDocument;
    if (doc && typeof doc.createElement === 'function') {
      const c = doc.createElement('canvas');
      c.width = w;
      c.height = h;
      return c;
    }
    if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(w, h);
    return null;
  }

  // The picture of a preset's fixed backdrop at this size, painted on first use; null where none
  // is worth having or none can be made.
  function cachedBackdrop(eng, ctx, p, w, h) {
    if (eng.compact || !eng.cacheBackdrops || w * h < BACKDROP_MIN_PIXELS) return null;
    const list = eng.backdrops;
    const i = list.findIndex((b) => b.preset === p && b.w === w && b.h === h);
    if (i >= 0) return list[i];
    const base = makeCanvas(ctx, w, h);
    const bc = base && base.getContext('2d');
    if (!bc) return null;
    paintBackdrop(bc, p.backdrop, w, h, false, 'base', 0, 0);
    const entry = { preset: p, w, h, base };
    list.unshift(entry);
    if (list.length > BACKDROP_CACHE) list.pop();
    return entry;
  }

  function drawBackdrop(eng, ctx, p, w, h, e) {
    const P = eng.audio.pulse;
    const cached = cachedBackdrop(eng, ctx, p, w, h);
    if (!cached) {
      paintBackdrop(ctx, p.backdrop, w, h, eng.compact, 'now', e, P);
      return;
    }
    ctx.drawImage(cached.base, 0, 0, w, h);
    ctx.globalCompositeOperation = 'lighter';
    for (const layer of p.backdrop) addGrowth(ctx, layer, w, h, e, P);
    normal(ctx);
  }

  // A preset's `glows` are wide, soft, additive shapes (spotlight beams, plasma blobs, the
  // kaleidoscope's gradient fills). On large canvases they are painted at a quarter of the size
  // into a transparent layer that is then added over the whole canvas. Without smoothing the
  // enlarged copy is cheap and shows no steps where colours change over hundreds of pixels (the
  // plasma); shapes with straight edges ask for `smoothGlows`: the layer is smoothed up to half
  // the size and that copy doubled without smoothing, which looks the same as smoothing all the
  // way at a third of the cost, and softens their edges like light in haze.
  const GLOW_SCALE = 0.25;

  function layerCanvas(eng, key, ctx, lw, lh) {
    if (!eng.layers[key]) {
      const canvas = makeCanvas(ctx, lw, lh);
      const lctx = canvas && canvas.getContext('2d');
      if (!lctx) return null;
      eng.layers[key] = { canvas, ctx: lctx };
    }
    const layer = eng.layers[key];
    if (layer.canvas.width !== lw) layer.canvas.width = lw;
    if (layer.canvas.height !== lh) layer.canvas.height = lh;
    return layer;
  }

  function usesLayers(eng, w, h) {
    return !eng.compact && eng.cacheBackdrops && w * h >= BACKDROP_MIN_PIXELS;
  }

  // With `glowsOverBackdrop` (a backdrop smooth enough to be painted at a quarter of the size) the
  // backdrop as it is now is painted into the layer under the glows and the enlarged layer is
  // copied over the canvas: one copy instead of a copy and a full-screen additive pass.
  function drawGlows(p, ctx, w, h, t, dt, e, eng) {
    const layer = usesLayers(eng, w, h) && layerCanvas(eng, 'glow', ctx, Math.ceil(w * GLOW_SCALE), Math.ceil(h * GLOW_SCALE));
    const under = !!p.glowsOverBackdrop;
    if (!layer) {
      if (under) drawBackdrop(eng, ctx, p, w, h, e);
      additive(ctx);
      p.glows(ctx, w, h, t, dt, e, eng);
      normal(ctx);
      return;
    }
    const half = p.smoothGlows && layerCanvas(eng, 'glowHalf', ctx, Math.ceil(w / 2), Math.ceil(h / 2));
    const lc = layer.ctx;
    lc.save();
    try {
      lc.clearRect(0, 0, layer.canvas.width, layer.canvas.height);
      if (under) paintBackdrop(lc, p.backdrop, w * GLOW_SCALE, h * GLOW_SCALE, false, 'now', e, eng.audio.pulse);
      lc.setTransform(GLOW_SCALE, 0, 0, GLOW_SCALE, 0, 0);
      lc.globalCompositeOperation = 'lighter';
      p.glows(lc, w, h, t, dt, e, eng);
    } finally {
      lc.restore();
    }
    let source = layer.canvas;
    let sw = w * GLOW_SCALE;
    let sh = h * GLOW_SCALE;
    if (half) {
      const hc = half.ctx;
      hc.save();
      try {
        hc.clearRect(0, 0, half.canvas.width, half.canvas.height);
        hc.imageSmoothingEnabled = true;
        hc.drawImage(layer.canvas, 0, 0, sw, sh, 0, 0, w / 2, h / 2);
      } finally {
        hc.restore();
      }
      source = half.canvas;
      sw = w / 2;
      sh = h / 2;
    }
    ctx.globalCompositeOperation = under ? 'source-over' : 'lighter';
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(source, 0, 0, sw, sh, 0, 0, w, h);
    ctx.imageSmoothingEnabled = true;
    normal(ctx);
  }

  // A preset's `outlines` are thin additive strokes (the kaleidoscope's kite edges). A software
  // canvas strokes several times faster in normal blending than in additive blending, so on large
  // canvases they are stroked normally into a transparent full-size layer that is then added over
  // the canvas at once. Only where two outlines cross does this differ (the crossing is as bright
  // as the brighter line instead of the sum of both).
  function drawOutlines(p, ctx, w, h, t, dt, e, eng) {
    const layer = usesLayers(eng, w, h) && layerCanvas(eng, 'outlines', ctx, w, h);
    if (!layer) {
      additive(ctx);
      p.outlines(ctx, w, h, t, dt, e, eng);
      normal(ctx);
      return;
    }
    const lc = layer.ctx;
    lc.clearRect(0, 0, w, h);
    lc.save();
    try {
      p.outlines(lc, w, h, t, dt, e, eng);
    } finally {
      lc.restore();
    }
    additive(ctx);
    ctx.drawImage(layer.canvas, 0, 0);
    normal(ctx);
  }

  function paintPreset(p, ctx, w, h, t, dt, e, eng) {
    // A backdrop under the glows is painted with them.
    if (p.backdrop && !p.glowsOverBackdrop) drawBackdrop(eng, ctx, p, w, h, e);
    if (p.glows) drawGlows(p, ctx, w, h, t, dt, e, eng);
    if (p.outlines) drawOutlines(p, ctx, w, h, t, dt, e, eng);
    if (p.draw) p.draw(ctx, w, h, t, dt, e, eng);
  }

  function createEngine(options) {
    const opts = options || {};
    const random = typeof opts.random === 'function' ? opts.random : Math.random;
    const rand = (lo, hi) => lo + (hi - lo) * random();
    const compact = !!opts.compact;
    // cacheBackdrops false paints the plain way: backdrops, glows and outlines directly and every
    // gradient whole (to compare the two ways in tests).
    const eng = {
      compact, rand, pools: null, audio: createAudio(), backdrops: [], layers: {}, cacheBackdrops: opts.cacheBackdrops !== false,
      failures: 0, lastError: null,
    };
    eng.pools = createPools(compact, rand);

    return {
      compact,
      // The audio model, read-only for callers (tests and diagnostics).
      audio: eng.audio,
      pools: eng.pools,
      get failures() {
        return eng.failures;
      },
      get lastError() {
        return eng.lastError;
      },
      stepAudio(t, dt, input) {
        return stepAudio(eng, t, dt, input);
      },
      draw(ctx, w, h, mode, preset, t, dt, energy) {
        const table = PRESETS[mode];
        if (!table || !ctx || !(w > 0) || !(h > 0) || !Number.isFinite(w) || !Number.isFinite(h)) return;
        const p = table.get(preset) || table.get(DEFAULT_PRESET[mode]);
        ctx.save();
        try {
          splitGradients = eng.cacheBackdrops;
          ctx.globalCompositeOperation = 'source-over';
          ctx.globalAlpha = 1;
          paintPreset(p, ctx, w, h, finiteOr(t, 0), Math.max(0, finiteOr(dt, 0)), Math.max(0, finiteOr(energy, 0)), eng);
        } catch (err) {
          // Skipped for this frame; the loop goes on. The first failure is kept for diagnosis.
          eng.failures++;
          if (!eng.lastError) eng.lastError = err;
        } finally {
          ctx.restore();
        }
      },
    };
  }

  // A still thumbnail: a fresh compact engine run for 14 short steps of loud music, with beats on
  // steps 5, 10 and 13, so that bars, rings and sparks are already under way in the last frame.
  // (The colour pair some callers pass is not used by the presets.)
  function renderSnapshot(ctx, w, h, mode, preset) {
    const engine = createEngine({ compact: true });
    let t = 2.4;
    const dt = 0.09;
    for (let step = 1; step <= 14; step++) {
      t += dt;
      const loud = step === 5 || step === 10 || step === 13;
      const energy = engine.stepAudio(t, dt, { isPlaying: true, audioLevel: loud ? 0.85 : 0.62, audioPeak: loud ? 0.96 : 0.45 });
      engine.draw(ctx, w, h, mode, preset, t, dt, energy);
    }
  }

  const api = {
    createEngine,
    renderSnapshot,
    dancePresetIds: DANCE_PRESETS.map((p) => p.id),
    romancePresetIds: ROMANCE_PRESETS.map((p) => p.id),
  };
  if (typeof module === 'object' && module && module.exports) module.exports = api;
  else root.BoothTVVisuals = api;
})(typeof globalThis !== 'undefined' ? globalThis : this);
