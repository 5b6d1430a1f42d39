'use strict';
// The Booth TV's visual engine and the one entry point of the visuals, `BoothTVVisuals`: an engine
// per canvas holds the audio model's state and the particle pools, steps the model each frame and
// paints the chosen dance or romance preset, the large canvases the cheap way (backdrops copied
// from pictures painted once, glows from a quarter-size layer, outlines from a layer of their own).
// The Booth TV page runs one full-size engine per visual canvas; the console's picker paints still
// thumbnails with renderSnapshot. Everything is drawn with the 2-D canvas interface. Pools and lists
// are allocated when an engine is created; a frame only moves and paints them. A preset that throws
// is skipped for that frame so the page's animation loop never stops.
//
// Its parts are in visuals/ (drawing helpers, pools, audio model, dance and romance presets). The
// build puts them, in the order cmake/TvAssets.cmake lists, in front of this file to make the one
// served script; node loads each as a module.

(function (root) {
  const { clamp, finiteOr, additive, normal, setSplitGradients } =
    typeof BoothTVDrawing !== 'undefined' ? BoothTVDrawing : require('./visuals/drawing.js');
  const { createPools } = typeof BoothTVPools !== 'undefined' ? BoothTVPools : require('./visuals/pools.js');
  const { createAudio, stepAudio } =
    typeof BoothTVAudioModel !== 'undefined' ? BoothTVAudioModel : require('./visuals/audio_model.js');
  const DANCE_PRESETS =
    typeof BoothTVDancePresets !== 'undefined' ? BoothTVDancePresets : require('./visuals/dance_presets.js');
  const ROMANCE_PRESETS =
    typeof BoothTVRomancePresets !== 'undefined' ? BoothTVRomancePresets : require('./visuals/romance_presets.js');
  const DEFAULT_PRESET = { dance: 'neon_spectrum', romance: 'drifting_rose_petals' };

  function byId(list) {
    const map = new Map();
    for (const p of list) map.set(p.id, p);
    return map;
  }
  const PRESETS = { dance: byId(DANCE_PRESETS), romance: byId(ROMANCE_PRESETS) };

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

  // rgb() of channels computed from the energy, each rounded down and kept inside a byte.
  function rgbFloor(r, g, b) {
    return 'rgb(' + clamp(Math.floor(r), 0, 255) + ',' + clamp(Math.floor(g), 0, 255) + ',' + clamp(Math.floor(b), 0, 255) + ')';
  }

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
  // into a layer that is then added over the whole canvas. Without smoothing the
  // enlarged copy is cheap and shows no steps where colours change over hundreds of pixels (the
  // plasma); shapes with straight edges ask for `smoothGlows`: the layer is smoothed up to half
  // the size and that copy doubled without smoothing, which looks the same as smoothing all the
  // way at a third of the cost, and softens their edges like light in haze.
  const GLOW_SCALE = 0.25;

  // Layers are opaque: cleared to black, which adds nothing and under a normal stroke leaves what
  // a transparent layer would hold premultiplied, so every use below looks the same; a software
  // canvas copies and blends an opaque source noticeably faster.
  function layerCanvas(eng, key, ctx, lw, lh) {
    if (!eng.layers[key]) {
      const canvas = makeCanvas(ctx, lw, lh);
      const lctx = canvas && canvas.getContext('2d', { alpha: false });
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
  // canvas draws them several times faster in normal blending than in additive blending, so on
  // large canvases they are drawn normally into a full-size layer that is then added over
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
          setSplitGradients(eng.cacheBackdrops);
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
