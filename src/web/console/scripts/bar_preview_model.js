'use strict';
// What the light-bar preview draws (no DOM): the lighting record merged from the stream and the
// poll, the active bar with its layout and head data (read defensively: a record from the stream
// may lack any part), the bar's geometry per style, and the colours of derby dots and laser rays.

const BarPreviewModel = (() => {
  const LC = typeof LightColors !== 'undefined' ? LightColors : require('./light_colors.js');
  // The colour of a head whose colour is missing or malformed.
  const UNLIT = Object.freeze([0, 0, 0]);

  // The page's own copy of the default bar's layout, for records that carry none.
  const DEFAULT_LAYOUT = [
    { id: 'head-1', type: 'moving_head', label: 'HEAD 1', slot: 0, posX: 0.08, style: 'yoke_spot', mount: 'top' },
    { id: 'derby-1', type: 'derby', label: 'DERBY 1', slot: 0, posX: 0.2, style: 'derby_box', mount: 'center' },
    { id: 'par-1', type: 'wash_par', label: 'PAR 1', slot: 0, posX: 0.32, style: 'multi_led', mount: 'center' },
    { id: 'strobe-1', type: 'strobe', label: '', slot: 0, posX: 0.425, style: 'strobe_led', mount: 'center' },
    { id: 'strobe-2', type: 'strobe', label: '', slot: 1, posX: 0.46, style: 'strobe_led', mount: 'center' },
    { id: 'laser-1', type: 'laser', label: 'STROBES \u00b7 LASER', slot: 0, posX: 0.5, style: 'laser_aperture', mount: 'center' },
    { id: 'strobe-3', type: 'strobe', label: '', slot: 2, posX: 0.54, style: 'strobe_led', mount: 'center' },
    { id: 'strobe-4', type: 'strobe', label: '', slot: 3, posX: 0.575, style: 'strobe_led', mount: 'center' },
    { id: 'par-2', type: 'wash_par', label: 'PAR 2', slot: 1, posX: 0.68, style: 'multi_led', mount: 'center' },
    { id: 'derby-2', type: 'derby', label: 'DERBY 2', slot: 1, posX: 0.8, style: 'derby_box', mount: 'center' },
    { id: 'head-2', type: 'moving_head', label: 'HEAD 2', slot: 1, posX: 0.92, style: 'yoke_spot', mount: 'top' },
  ];
  const DEFAULT_SILKSCREEN = 'CHAUVET DJ \u00b7 GIGBAR MOVE + ILS';
  const ALL_CAPS = { hasMovingHeads: true, hasDerby: true, hasWashPar: true, hasStrobe: true, hasLaser: true, hasUv: true };
  const FOUR_PAR_STYLES = ['4bar_ils', 'dotz_tpar', 'starbar_wash', 'eliminator_dotz'];

  // The fields a polled snapshot brings into the record; the stream's other fields survive a poll.
  const SNAPSHOT_FIELDS = ['activeScene', 'whiteoutActive', 'whiteoutRemainingSec', 'blackoutActive', 'lasersOff',
    'activeFixtureId', 'activeFixtureIds', 'activeFixture', 'activeCapabilities', 'bar', 'gigbar'];

  function mergeSnapshot(record, lighting) {
    if (!lighting || !(lighting.activeFixture || lighting.bar)) return record;
    const next = Object.assign({}, record || {});
    for (const k of SNAPSHOT_FIELDS) if (k in lighting) next[k] = lighting[k];
    return next;
  }

  // What the strip's picture depends on, as text: the whole record but the laser's animation
  // phase, which the program advances on every frame and the strip never draws. Equal keys paint
  // the same picture, so the preview redraws only when its key changes.
  function pictureKey(record) {
    return JSON.stringify(record === undefined ? null : record, (k, v) => (k === 'phase' ? undefined : v));
  }

  // A finite number clamped to [lo, hi]; anything else is `fallback`.
  function num(v, lo, hi, fallback) {
    const n = Number(v);
    if (v === null || v === '' || !Number.isFinite(n)) return fallback;
    return Math.min(hi, Math.max(lo, n));
  }

  function list(v) {
    return Array.isArray(v) ? v : [];
  }

  // The bar to draw: its style, silkscreen, capabilities, layout and head data.
  function resolveBar(record, lighting) {
    const rec = record || {};
    const entry = (rec.activeFixture && typeof rec.activeFixture === 'object' && rec.activeFixture)
      || (lighting && lighting.activeFixture && typeof lighting.activeFixture === 'object' && lighting.activeFixture) || {};
    const layout = Array.isArray(entry.layout) && entry.layout.length > 0 ? entry.layout : DEFAULT_LAYOUT;
    let data = rec.bar && typeof rec.bar === 'object' ? rec.bar : null;
    if (!data && rec.gigbar && typeof rec.gigbar === 'object') {
      const g = rec.gigbar;
      data = { pars: [g.par1, g.par2], derbies: [g.derby1, g.derby2], movingHeads: [g.move1, g.move2], strobe: g.strobe, laser: g.laser };
    }
    data = data || {};
    return {
      style: typeof entry.barStyle === 'string' && entry.barStyle !== '' ? entry.barStyle : 'gigbar_move',
      silkscreen: typeof entry.silkscreen === 'string' && entry.silkscreen !== '' ? entry.silkscreen : DEFAULT_SILKSCREEN,
      capabilities: entry.capabilities && typeof entry.capabilities === 'object' ? entry.capabilities : ALL_CAPS,
      layout,
      pars: list(data.pars),
      derbies: list(data.derbies),
      movingHeads: list(data.movingHeads),
      strobe: data.strobe && typeof data.strobe === 'object' ? data.strobe : null,
      laser: data.laser && typeof data.laser === 'object' ? data.laser : null,
    };
  }

  // Lengths of the bar for a canvas of w by h pixels at pixel ratio r.
  function geometry(style, w, h, r) {
    const bridge = style === 'gigbar_bridge';
    const fourPar = FOUR_PAR_STYLES.includes(style);
    let barH;
    if (bridge) barH = Math.max(0.145 * h, 8 * r);
    else if (style === 'cameo_multifx') barH = Math.max(0.105 * h, 6 * r);
    else barH = Math.max(0.088 * h, 4.5 * r);
    let parR;
    if (fourPar) parR = Math.min(0.036 * w, 0.24 * h);
    else if (bridge) parR = Math.min(0.034 * w, 0.22 * h);
    else parR = Math.min(0.029 * w, 0.205 * h);
    return {
      y: (bridge ? 0.37 : 0.34) * h,
      barH,
      margin: (fourPar ? 0.09 : bridge ? 0.08 : 0.04) * w,
      radius: (bridge ? 4 : 2.5) * r,
      parR,
      headR: Math.min(0.023 * w, 0.165 * h),
    };
  }

  function isPurpleMix(d) {
    return num(d.r, 0, 255, 0) > 18 && num(d.b, 0, 255, 0) > 18 && num(d.g, 0, 255, 0) < 24 && num(d.w, 0, 255, 0) < 24;
  }

  const PURPLE_DOTS = [[217, 70, 239], [168, 85, 247], [232, 121, 249]];
  const CHANNEL_DOTS = [['w', [255, 252, 245]], ['r', [255, 70, 95]], ['g', [60, 245, 140]], ['b', [80, 175, 255]]];

  // The colours a derby throws, each [r, g, b, opacity], for intensity i.
  function derbyDotColors(d, i) {
    if (isPurpleMix(d)) return PURPLE_DOTS.map((c) => [c[0], c[1], c[2], 0.35 + 0.65 * i]);
    const out = [];
    for (const [key, c] of CHANNEL_DOTS) {
      const v = num(d[key], 0, 255, 0);
      if (v > 18) out.push([c[0], c[1], c[2], 0.32 + (0.68 * v) / 255]);
    }
    if (out.length === 0) out.push([255, 252, 245, 0.35 + 0.65 * i]);
    return out;
  }

  // The colour of a derby's lenses.
  function derbyFaceColor(d) {
    if (isPurpleMix(d)) return [217, 70, 239];
    const r = num(d.r, 0, 255, 0);
    const g = num(d.g, 0, 255, 0);
    const b = num(d.b, 0, 255, 0);
    if (num(d.w, 0, 255, 0) > 30 && r < 20 && g < 20 && b < 20) return [255, 255, 255];
    const mx = Math.max(r, g, b);
    if (mx <= 0) return [255, 255, 255];
    return [Math.round((r * 255) / mx), Math.round((g * 255) / mx), Math.round((b * 255) / mx)];
  }

  const MULTI_RAYS = [[34, 255, 110], [255, 55, 80], [70, 175, 255]];

  // Colour [r, g, b, opacity] of laser ray k.
  function laserRayColor(laser, k) {
    const mode = laser.colorMode;
    if (mode === 'purple') return k % 2 === 0 ? [232, 121, 249, 0.88] : [168, 85, 247, 0.86];
    if (mode === 'multi') {
      const c = MULTI_RAYS[Math.abs(k) % 3];
      return [c[0], c[1], c[2], 0.8];
    }
    const hex = typeof laser.colorHex === 'string' && laser.colorHex !== '' ? laser.colorHex : '#D946EF';
    const c = LC.hexToRgb(hex) || UNLIT;
    return [c[0], c[1], c[2], 0.85];
  }

  return {
    UNLIT, DEFAULT_LAYOUT, DEFAULT_SILKSCREEN, FOUR_PAR_STYLES, mergeSnapshot, pictureKey, num, resolveBar, geometry, isPurpleMix,
    derbyDotColors, derbyFaceColor, laserRayColor,
  };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = BarPreviewModel;
}
