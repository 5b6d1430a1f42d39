// The wedding graphic composer, shared by the Booth TV page and the console's set-up wizard: the
// typography table, name splitting, date title case, the 1920×1080 layout (also in stage-relative
// units, so live text and the exported picture match; long names shrunk to stay inside the frame),
// the colour-match backdrop, and an off-screen renderer of the finished graphic. Published as the global `Petalgrace`; the pure helpers are also
// exported for node's test runner.
(function (root) {
  'use strict';

  const TARGET_W = 1920;
  const TARGET_H = 1080;
  const DEFAULT_PRIMARY = '#F5C2D1';
  const DEFAULT_SECONDARY = '#9AC2EA';
  const DEFAULT_COUPLE = 'Corwin & Liesel';
  const DATE_SIZE = 42;
  const DATE_BOX = Math.round(DATE_SIZE * 1.15);
  const DATE_FONT = '"Liberation Serif", "Times New Roman", "DejaVu Serif", serif';
  const DATE_SPACING_EM = 0.06;

  const FONTS = [
    { family: 'ClassicScript', file: 'GreatVibes-Regular.ttf', weight: '400' },
    { family: 'Dancing', file: 'DancingScript.ttf', weight: '400' },
    { family: 'AlexBrush', file: 'AlexBrush-Regular.ttf', weight: '400' },
    { family: 'Corinthia', file: 'Corinthia-Regular.ttf', weight: '400' },
    { family: 'Tangerine', file: 'Tangerine-Regular.ttf', weight: '400' },
    { family: 'FloralDateSerif', file: 'CormorantGaramond-SemiBold.ttf', weight: '600' },
  ];

  // Per font style: family, size multiplier, hairline stroke, sizes (stacked pair, horizontal,
  // cascade; with / without date), stacked connector and step ratios, CSS line height.
  function spec(family, mult, hairline, stacked, horizontal, cascade, connRatio, stepRatio, lineHeight) {
    return {
      family, fallback: 'Georgia, cursive', weight: '400', sizeMultiplier: mult, hairline,
      stacked: { date: stacked[0], noDate: stacked[1] },
      horizontal: { date: horizontal[0], noDate: horizontal[1] },
      cascade: { date: cascade[0], noDate: cascade[1] },
      connectorRatio: connRatio, stepRatio, lineHeight,
    };
  }
  const FONT_SPECS = {
    classic_script: spec('ClassicScript', 1.0, false, [176, 204], [168, 192], [178, 198], 0.62, 0.96, 1.08),
    dancing: spec('Dancing', 1.0, false, [170, 198], [162, 186], [172, 192], 0.64, 1.0, 1.1),
    alex_brush: spec('AlexBrush', 1.0, false, [174, 202], [166, 190], [176, 196], 0.62, 0.98, 1.08),
    corinthia: spec('Corinthia', 1.15, true, [172, 200], [164, 188], [174, 194], 0.62, 0.9, 1.04),
    tangerine: spec('Tangerine', 1.3, true, [172, 200], [164, 188], [174, 194], 0.62, 0.86, 1.02),
  };

  const text = (v) => (v === undefined || v === null ? '' : String(v));
  const lowerTrim = (v) => text(v).trim().toLowerCase();

  function normalizeFontStyle(v) {
    const s = lowerTrim(v);
    if (s === 'dancing' || s === 'dancing_script') return 'dancing';
    if (s === 'corinthia' || s === 'tangerine' || s === 'alex_brush') return s;
    return 'classic_script';
  }

  function normalizeNameLayout(v) {
    const s = lowerTrim(v);
    return s === 'slanted' || s === 'horizontal' ? s : 'stacked';
  }

  function normalizeConnector(v) {
    return lowerTrim(v) === 'and' ? 'and' : '&';
  }

  function normalizeGraphicStyle(v) {
    const s = lowerTrim(v);
    return s === 'color_match' || s === 'wedding_color' || s === 'wedding_color_match' ? 'wedding_color_match' : 'petalgrace';
  }

  function buildBgURL(opts) {
    const o = opts || {};
    const p = text(o.primaryColor) || DEFAULT_PRIMARY;
    const s = text(o.secondaryColor) || DEFAULT_SECONDARY;
    return '/api/tv/floral-bg.png?p=' + encodeURIComponent(p) + '&s=' + encodeURIComponent(s) +
      '&orig=' + (o.originalFlowers ? '1' : '0');
  }

  function splitCoupleNames(coupleText, connectorValue) {
    const connector = normalizeConnector(connectorValue);
    let t = text(coupleText).trim();
    if (!t) t = DEFAULT_COUPLE;
    t = t.replace(/\s+wedding$/i, '').trim();
    let parts;
    if (t.includes('&')) parts = t.split('&');
    else if (/\s+and\s+/i.test(t)) parts = t.split(/\s+and\s+/i);
    else parts = t.split('+');
    if (parts.length >= 2) {
      const name1 = parts[0].trim();
      const name2 = parts.slice(1).map((p) => p.trim()).join(' ' + connector + ' ').trim();
      if (name1 && name2) {
        return { name1, name2, connector, oneLine: name1 + ' ' + connector + ' ' + name2, isPair: true };
      }
    }
    return { name1: t, name2: '', connector, oneLine: t, isPair: false };
  }

  // Title case over every Unicode letter: a run of letters right after a digit (an ordinal suffix)
  // is lower-cased, every other run gets a capital first letter.
  function formatDateTitleCase(value) {
    const t = text(value).trim();
    if (!t) return '';
    return t.replace(/\p{L}+/gu, (run, offset, whole) => {
      const before = offset > 0 ? whole[offset - 1] : '';
      if (/\p{Nd}/u.test(before)) return run.toLocaleLowerCase();
      const letters = Array.from(run);
      return letters[0].toLocaleUpperCase() + letters.slice(1).join('').toLocaleLowerCase();
    });
  }

  const round3 = (v) => Math.round(v * 1000) / 1000;

  // The layout at the sizes of the typography table; `nameCap`, when given, is the largest name
  // size allowed (smaller than the table's, to fit long names inside the frame).
  function layoutAt(opts, nameCap) {
    const o = opts || {};
    const style = normalizeGraphicStyle(o.graphicStyle);
    const colorMatch = style === 'wedding_color_match';
    const fontStyle = normalizeFontStyle(o.fontStyle);
    const layout = normalizeNameLayout(o.nameLayout);
    const fontSpec = FONT_SPECS[fontStyle];
    const names = splitCoupleNames(o.coupleText, o.connector);
    const dateText = formatDateTitleCase(o.weddingDate);
    const showDate = o.showWeddingDate !== false && dateText !== '';

    let percent = Number(o.nameSizePercent);
    if (!Number.isFinite(percent) || percent === 0) percent = 100;
    const userScale = Math.min(2.5, Math.max(0.5, percent / 100));
    const totalScale = userScale * fontSpec.sizeMultiplier;
    const extra = Math.max(0, userScale - 1.35);
    const stepFactor = fontSpec.stepRatio - 0.06 + extra * 0.08;
    const cssLineHeight = round3(fontSpec.lineHeight - 0.04 + extra * 0.08);

    const dateNoPair = showDate && !names.isPair;
    const cascadeH = 14 + extra * 7.5;
    const cascadeV = (dateNoPair ? 14.2 : 14.8) + extra * 9.0;
    const cascadeCenter = dateNoPair ? (colorMatch ? 45 : 44) : (colorMatch ? 49 : 48);
    const cascade = {
      name1: { x: 50 - cascadeH, y: cascadeCenter - cascadeV, angle: -8 },
      connector: { x: 50, y: cascadeCenter, angle: -5 },
      name2: { x: 50 + cascadeH, y: cascadeCenter + cascadeV, angle: -8 },
      center: cascadeCenter,
    };

    const gap = colorMatch ? 40 : 20;
    const stackCenterPct = colorMatch ? 50 : (layout === 'stacked' ? 48 : 48.5);
    const stackCenter = TARGET_H * stackCenterPct / 100;
    let namesCenter = stackCenter;
    let dateX = 960;
    let dateY = Math.round(TARGET_H * 0.7);
    let divider = Math.round(TARGET_H * 0.66);
    const cap = nameCap > 0 ? nameCap : Infinity;
    let nameSize, connectorSize, step = 0;
    const col = showDate ? 'date' : 'noDate';

    if (layout === 'slanted') {
      nameSize = Math.min(cap, Math.max(48, Math.round(fontSpec.cascade[col] * totalScale)));
      connectorSize = Math.round(nameSize * 0.55);
      namesCenter = Math.round(TARGET_H * cascadeCenter / 100);
      if (names.isPair) {
        dateX = Math.round(TARGET_W * 0.275);
        dateY = Math.round(TARGET_H * (colorMatch ? 0.69 : 0.68));
        divider = 0;
      } else {
        dateY = Math.min(Math.round(TARGET_H * (colorMatch ? 0.8 : 0.73)), Math.round(namesCenter + nameSize * 0.44 + gap + 24));
        divider = Math.round(dateY - 24 - gap / 2);
      }
    } else {
      let namesHeight;
      if (layout === 'stacked') {
        nameSize = Math.min(cap, Math.max(48, Math.round(fontSpec.stacked[col] * totalScale)));
        connectorSize = Math.round(nameSize * fontSpec.connectorRatio);
        step = Math.round(nameSize * stepFactor);
        namesHeight = names.isPair ? 2 * step + Math.round(nameSize * 0.92) : Math.round(nameSize * cssLineHeight);
      } else {
        nameSize = Math.min(cap, Math.max(48, Math.round(fontSpec.horizontal[col] * totalScale)));
        connectorSize = nameSize;
        namesHeight = Math.round(nameSize * cssLineHeight);
      }
      if (showDate) {
        const total = namesHeight + gap + DATE_BOX;
        const top = stackCenter - total / 2;
        namesCenter = Math.round(top + namesHeight / 2);
        divider = Math.round(top + namesHeight + gap / 2);
        dateY = Math.round(top + namesHeight + gap + 24);
      }
    }

    const px = (v) => v / TARGET_W * 100;
    const py = (v) => v / TARGET_H * 100;
    return {
      style, fontStyle, layout, connector: names.connector, spec: fontSpec,
      name1: names.name1, name2: names.name2, oneLine: names.oneLine, isPair: names.isPair,
      dateText, showDate,
      nameSize, connectorSize, dateSize: DATE_SIZE, step,
      namesCenterY: namesCenter, namesCenterPct: py(namesCenter), stackCenterPct,
      dateX, dateY, dateXPct: px(dateX), dateYPct: py(dateY),
      dividerY: divider, dividerPct: divider === 0 ? null : py(divider),
      cascade, stepFactor, cssLineHeight,
      nameSizeVw: px(nameSize), connectorSizeVw: px(connectorSize), dateSizeVw: px(DATE_SIZE),
    };
  }

  // Where names may be written, in 1920×1080 pixels: inside the colour-match backdrop's inner
  // frame less the width of the band between the two frames, or the floral card's plain centre
  // (the flowers begin outside it).
  const NAME_BOUNDS = {
    wedding_color_match: { left: 0.07 * TARGET_W, right: 0.93 * TARGET_W },
    petalgrace: { left: 0.18 * TARGET_W, right: 0.82 * TARGET_W },
  };
  const FIT_MIN_SIZE = 24;

  // The name pieces as they are drawn: text, centre, size and turn in degrees.
  function namePieces(l) {
    if (l.layout === 'slanted') {
      const c = l.cascade;
      if (!l.isPair) return [{ text: l.name1, x: TARGET_W / 2, size: l.nameSize, angle: -8 }];
      return [
        { text: l.name1, x: TARGET_W * c.name1.x / 100, size: l.nameSize, angle: c.name1.angle },
        { text: l.connector, x: TARGET_W * c.connector.x / 100, size: l.connectorSize, angle: c.connector.angle },
        { text: l.name2, x: TARGET_W * c.name2.x / 100, size: l.nameSize, angle: c.name2.angle },
      ];
    }
    if (l.layout === 'horizontal') return [{ text: l.oneLine, x: TARGET_W / 2, size: l.nameSize, angle: 0 }];
    if (!l.isPair) return [{ text: l.name1, x: TARGET_W / 2, size: l.nameSize, angle: 0 }];
    return [
      { text: l.name1, x: TARGET_W / 2, size: l.nameSize, angle: 0 },
      { text: l.connector, x: TARGET_W / 2, size: l.connectorSize, angle: 0 },
      { text: l.name2, x: TARGET_W / 2, size: l.nameSize, angle: 0 },
    ];
  }

  // How much the names must shrink to stay inside their bounds: 1 when they fit, else the
  // largest factor that brings every piece's drawn extent (turned with the piece) inside.
  function fitFactor(l, measure) {
    const bounds = NAME_BOUNDS[l.style];
    let k = 1;
    for (const p of namePieces(l)) {
      if (!p.text) continue;
      const ink = measure(p.text, p.size, l.spec);
      const a = p.angle * Math.PI / 180;
      const cos = Math.cos(a), sin = Math.sin(a);
      let lo = 0, hi = 0;
      for (const [x, y] of [[-ink.left, -ink.ascent], [ink.right, -ink.ascent], [-ink.left, ink.descent], [ink.right, ink.descent]]) {
        const rx = x * cos - y * sin;
        lo = Math.min(lo, rx);
        hi = Math.max(hi, rx);
      }
      if (p.x + lo < bounds.left) k = Math.min(k, (p.x - bounds.left) / -lo);
      if (p.x + hi > bounds.right) k = Math.min(k, (bounds.right - p.x) / hi);
    }
    return Math.max(0, k);
  }

  // The layout of the graphic. With `measure` (text, size in pixels, font spec → drawn extent
  // left and right of the centre and above and below the middle), names that would run past the
  // frame or into the flowers get the largest size that fits; names that fit keep the table's.
  function computeLayout(opts, measure) {
    let l = layoutAt(opts);
    if (typeof measure !== 'function') return l;
    for (let i = 0; i < 12 && l.nameSize > FIT_MIN_SIZE; i++) {
      const k = fitFactor(l, measure);
      if (k >= 1) break;
      const cap = Math.max(FIT_MIN_SIZE, Math.min(l.nameSize - 1, Math.floor(l.nameSize * k)));
      l = layoutAt(opts, cap);
    }
    return l;
  }

  // ---- colour match ----

  function parseColor(value) {
    const t = text(value).replace('#', '').trim();
    if (t.length === 6) {
      const n = parseInt(t, 16);
      if (!Number.isNaN(n)) return { r: (n >> 16) & 255, g: (n >> 8) & 255, b: n & 255 };
    }
    return { r: 245, g: 194, b: 209 };
  }

  function rgbToHsl(c) {
    const r = c.r / 255, g = c.g / 255, b = c.b / 255;
    const max = Math.max(r, g, b), min = Math.min(r, g, b);
    const l = (max + min) / 2;
    if (max === min) return { h: 0, s: 0, l };
    const d = max - min;
    const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    let h;
    if (max === r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (max === g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    return { h: h / 6, s, l };
  }

  function hslToRgb(h, s, l) {
    if (s <= 0.0001) {
      const v = Math.round(l * 255);
      return { r: v, g: v, b: v };
    }
    const hue = (p, q, t) => {
      if (t < 0) t += 1;
      if (t > 1) t -= 1;
      if (t < 1 / 6) return p + (q - p) * 6 * t;
      if (t < 1 / 2) return q;
      if (t < 2 / 3) return p + (q - p) * (2 / 3 - t) * 6;
      return p;
    };
    const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const p = 2 * l - q;
    return {
      r: Math.round(hue(p, q, h + 1 / 3) * 255),
      g: Math.round(hue(p, q, h) * 255),
      b: Math.round(hue(p, q, h - 1 / 3) * 255),
    };
  }

  const clamp = (v, a, b) => Math.min(b, Math.max(a, v));

  function deriveColorMatchPalette(color) {
    const base = parseColor(color);
    const { h, s, l } = rgbToHsl(base);
    const neutral = s < 0.08;
    return {
      base,
      center: hslToRgb(h, neutral ? s * 0.5 : clamp(s * 0.85, 0.26, 0.66), clamp(0.145 + l * 0.085, 0.14, 0.23)),
      middle: hslToRgb(h, neutral ? s * 0.45 : clamp(s * 0.78, 0.22, 0.6), clamp(0.082 + l * 0.045, 0.078, 0.13)),
      edge: hslToRgb(h, neutral ? s * 0.35 : clamp(s * 0.68, 0.18, 0.52), clamp(0.036 + l * 0.022, 0.032, 0.062)),
      frame: l >= 0.44 ? base : hslToRgb(h, neutral ? 0 : clamp(s * 0.92, 0.32, 0.78), clamp(l + 0.34, 0.54, 0.72)),
      highlight: hslToRgb(h, neutral ? 0 : clamp(s * 0.75, 0.22, 0.65), clamp(Math.max(l, 0.58) + 0.18, 0.72, 0.9)),
      darkInput: l < 0.44,
    };
  }

  const rgba = (c, a) => 'rgba(' + c.r + ', ' + c.g + ', ' + c.b + ', ' + a + ')';

  function diamond(ctx, x, y, halfW, halfH) {
    ctx.beginPath();
    ctx.moveTo(x, y - halfH);
    ctx.lineTo(x + halfW, y);
    ctx.lineTo(x, y + halfH);
    ctx.lineTo(x - halfW, y);
    ctx.closePath();
    ctx.fill();
  }

  function line(ctx, x0, y0, x1, y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.stroke();
  }

  function drawCornerFlourish(ctx, x, y, sx, sy, u, pal) {
    ctx.save();
    ctx.translate(x, y);
    ctx.scale(sx * u, sy * u);
    ctx.lineCap = 'round';
    ctx.strokeStyle = rgba(pal.frame, 0.88);
    ctx.lineWidth = Math.max(1.4, 0.042 * u) / u;
    ctx.beginPath();
    ctx.moveTo(0, 1.48);
    ctx.bezierCurveTo(0.02, 0.62, 0.62, 0.02, 1.48, 0);
    ctx.stroke();
    ctx.strokeStyle = rgba(pal.highlight, 0.66);
    ctx.lineWidth = Math.max(1.0, 0.028 * u) / u;
    ctx.beginPath();
    ctx.moveTo(0.24, 1.1);
    ctx.bezierCurveTo(0.24, 0.54, 0.54, 0.24, 1.1, 0.24);
    ctx.stroke();
    ctx.strokeStyle = rgba(pal.frame, 0.82);
    ctx.lineWidth = Math.max(1.1, 0.03 * u) / u;
    ctx.beginPath();
    ctx.moveTo(0.22, 0.22);
    ctx.bezierCurveTo(0.52, 0.18, 0.64, 0.44, 0.46, 0.56);
    ctx.bezierCurveTo(0.34, 0.64, 0.18, 0.52, 0.22, 0.22);
    ctx.stroke();
    ctx.fillStyle = rgba(pal.highlight, 0.92);
    diamond(ctx, 0.1, 0.1, 0.13, 0.13);
    ctx.fillStyle = rgba(pal.frame, 0.85);
    for (const [dx, dy, r] of [[1.6, 0, 0.055], [0, 1.6, 0.055], [0.78, 0.44, 0.042], [0.44, 0.78, 0.042]]) {
      ctx.beginPath();
      ctx.arc(dx, dy, r, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.restore();
  }

  function drawColorMatchBackdrop(ctx, w, h, color, showDate, dividerPct) {
    const pal = deriveColorMatchPalette(color);
    const cx = w / 2, cy = h / 2;

    const velvet = ctx.createRadialGradient(cx, 0.92 * cy, 0.04 * Math.min(w, h), cx, cy, 0.72 * Math.max(w, h));
    velvet.addColorStop(0, rgba(pal.center, 1));
    velvet.addColorStop(0.54, rgba(pal.middle, 1));
    velvet.addColorStop(1, rgba(pal.edge, 1));
    ctx.fillStyle = velvet;
    ctx.fillRect(0, 0, w, h);

    const a = pal.darkInput ? 0.24 : 0.14;
    const bloom = ctx.createRadialGradient(cx, 0.88 * cy, 0, cx, 0.88 * cy, 0.46 * Math.max(w, h));
    bloom.addColorStop(0, rgba(pal.base, a));
    bloom.addColorStop(0.55, rgba(pal.frame, 0.38 * a));
    bloom.addColorStop(1, rgba(pal.edge, 0));
    ctx.fillStyle = bloom;
    ctx.fillRect(0, 0, w, h);

    const sheen = ctx.createLinearGradient(0, 0, w, h);
    sheen.addColorStop(0, rgba(pal.highlight, 0.05));
    sheen.addColorStop(0.45, 'rgba(255, 255, 255, 0)');
    sheen.addColorStop(0.75, rgba(pal.frame, 0.04));
    sheen.addColorStop(1, 'rgba(0, 0, 0, 0.22)');
    ctx.fillStyle = sheen;
    ctx.fillRect(0, 0, w, h);

    const ox = 0.046 * w, oy = 0.072 * h;
    const ix = 0.058 * w, iy = 0.092 * h;
    const u = 0.068 * Math.min(w, h);
    const gapLen = 1.48 * u;
    const crestGap = 0.036 * w;

    ctx.strokeStyle = rgba(pal.base, pal.darkInput ? 0.34 : 0.22);
    ctx.lineWidth = Math.max(4, 0.0055 * w);
    ctx.strokeRect(ox, oy, w - 2 * ox, h - 2 * oy);

    ctx.strokeStyle = rgba(pal.frame, 0.8);
    ctx.lineWidth = Math.max(1.5, 0.00145 * w);
    line(ctx, ox + gapLen, oy, w - ox - gapLen, oy);
    line(ctx, ox + gapLen, h - oy, w - ox - gapLen, h - oy);
    line(ctx, ox, oy + gapLen, ox, h - oy - gapLen);
    line(ctx, w - ox, oy + gapLen, w - ox, h - oy - gapLen);

    ctx.strokeStyle = rgba(pal.highlight, 0.42);
    ctx.lineWidth = Math.max(1.0, 0.00085 * w);
    const g2 = 0.55 * gapLen;
    for (const y of [iy, h - iy]) {
      line(ctx, ix + g2, y, cx - crestGap, y);
      line(ctx, cx + crestGap, y, w - ix - g2, y);
    }
    line(ctx, ix, iy + g2, ix, h - iy - g2);
    line(ctx, w - ix, iy + g2, w - ix, h - iy - g2);

    drawCornerFlourish(ctx, ox, oy, 1, 1, u, pal);
    drawCornerFlourish(ctx, w - ox, oy, -1, 1, u, pal);
    drawCornerFlourish(ctx, ox, h - oy, 1, -1, u, pal);
    drawCornerFlourish(ctx, w - ox, h - oy, -1, -1, u, pal);

    const r = Math.max(3.5, 0.0075 * h);
    const crest = (y, scale) => {
      ctx.fillStyle = rgba(pal.highlight, 0.9);
      diamond(ctx, cx, y, 1.25 * r * scale, r * scale);
      ctx.fillStyle = rgba(pal.frame, 0.8);
      diamond(ctx, cx - 2.55 * r * scale, y, 0.65 * r * scale, 0.55 * r * scale);
      diamond(ctx, cx + 2.55 * r * scale, y, 0.65 * r * scale, 0.55 * r * scale);
    };
    crest(iy, 1);
    crest(h - iy, 1);

    if (showDate && dividerPct !== null && dividerPct !== undefined) {
      const pct = dividerPct > 0 ? dividerPct : 64;
      const y = h * pct / 100;
      const grad = ctx.createLinearGradient(cx - 0.125 * w, 0, cx + 0.125 * w, 0);
      grad.addColorStop(0, rgba(pal.frame, 0));
      grad.addColorStop(0.28, rgba(pal.frame, 0.72));
      grad.addColorStop(0.5, rgba(pal.highlight, 0.92));
      grad.addColorStop(0.72, rgba(pal.frame, 0.72));
      grad.addColorStop(1, rgba(pal.frame, 0));
      ctx.strokeStyle = grad;
      ctx.lineWidth = Math.max(1.2, 0.0016 * h);
      line(ctx, cx - 0.125 * w, y, cx - 3.8 * r, y);
      line(ctx, cx + 3.8 * r, y, cx + 0.125 * w, y);
      crest(y, 0.85);
    }
  }

  // ---- fonts and rendering (browser only) ----

  let fontsPromise = null;
  function ensureFonts() {
    if (fontsPromise) return fontsPromise;
    if (typeof document === 'undefined' || typeof FontFace === 'undefined' || !document.fonts) {
      fontsPromise = Promise.resolve();
      return fontsPromise;
    }
    // A page that declares the faces itself (the Booth TV page) has them loaded; another page gets
    // them added, so a family is never declared twice.
    const declared = (family) => Array.from(document.fonts).filter((ff) => ff.family.replace(/["']/g, '') === family);
    fontsPromise = Promise.all(FONTS.map((f) => {
      const own = declared(f.family);
      if (own.length) return Promise.all(own.map((ff) => ff.load().catch(() => {})));
      const face = new FontFace(f.family, 'url(/assets/fonts/' + f.file + ')', { weight: f.weight, display: 'block' });
      return face.load().then((loaded) => { document.fonts.add(loaded); }, () => {});
    })).then(() => undefined);
    return fontsPromise;
  }

  // The drawn extent of a piece of text as the graphic writes it (centred on its point, middle
  // baseline), the hairline outline included.
  let measureCtx = null;
  function measureInk(piece, size, fontSpec) {
    if (!measureCtx) measureCtx = document.createElement('canvas').getContext('2d');
    const ctx = measureCtx;
    ctx.font = fontSpec.weight + ' ' + size + 'px ' + fontSpec.family + ', ' + fontSpec.fallback;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    const m = ctx.measureText(piece);
    const pad = fontSpec.hairline ? Math.max(0.6, size * 0.0036) / 2 : 0;
    return {
      left: m.actualBoundingBoxLeft + pad, right: m.actualBoundingBoxRight + pad,
      ascent: m.actualBoundingBoxAscent + pad, descent: m.actualBoundingBoxDescent + pad,
    };
  }

  function loadImage(url) {
    return new Promise((resolve, reject) => {
      const img = new Image();
      img.onload = () => resolve(img);
      img.onerror = () => reject(new Error('floral background failed to load'));
      img.src = url;
    });
  }

  function drawPiece(ctx, piece, x, y, size, fontSpec, ink, angleDeg) {
    if (!piece) return;
    ctx.save();
    ctx.translate(x, y);
    if (angleDeg) ctx.rotate(angleDeg * Math.PI / 180);
    ctx.font = fontSpec.weight + ' ' + size + 'px ' + fontSpec.family + ', ' + fontSpec.fallback;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    if (fontSpec.hairline) {
      ctx.save();
      ctx.shadowColor = 'transparent';
      ctx.strokeStyle = ink;
      ctx.lineWidth = Math.max(0.6, size * 0.0036);
      ctx.strokeText(piece, 0, 0);
      ctx.restore();
    }
    ctx.fillStyle = ink;
    ctx.fillText(piece, 0, 0);
    ctx.restore();
  }

  function drawDate(ctx, layout, colorMatch) {
    ctx.save();
    ctx.font = '400 ' + DATE_SIZE + 'px ' + DATE_FONT;
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'left';
    if (colorMatch) {
      ctx.fillStyle = 'rgba(255, 248, 236, 0.92)';
      ctx.shadowColor = 'rgba(0, 0, 0, 0.72)';
      ctx.shadowBlur = 16;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 3;
    } else {
      ctx.fillStyle = '#141414';
    }
    const letters = Array.from(layout.dateText);
    const spacing = DATE_SPACING_EM * DATE_SIZE;
    const widths = letters.map((ch) => ctx.measureText(ch).width);
    const total = widths.reduce((a, b) => a + b + spacing, 0) - spacing;
    let x = layout.dateX - total / 2;
    letters.forEach((ch, i) => {
      ctx.fillText(ch, x, layout.dateY);
      x += widths[i] + spacing;
    });
    ctx.restore();
  }

  async function render(canvas, opts) {
    const o = opts || {};
    await ensureFonts();
    canvas.width = TARGET_W;
    canvas.height = TARGET_H;
    const ctx = canvas.getContext('2d');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.clearRect(0, 0, TARGET_W, TARGET_H);
    const layout = computeLayout(o, measureInk);
    const colorMatch = layout.style === 'wedding_color_match';
    if (colorMatch) {
      drawColorMatchBackdrop(ctx, TARGET_W, TARGET_H, o.primaryColor || DEFAULT_PRIMARY, layout.showDate, layout.dividerPct);
    } else {
      const img = await loadImage(buildBgURL(o));
      ctx.drawImage(img, 0, 0, TARGET_W, TARGET_H);
    }
    const ink = colorMatch ? '#FFF9F0' : '#141414';
    ctx.save();
    if (colorMatch) {
      ctx.shadowColor = 'rgba(0, 0, 0, 0.72)';
      ctx.shadowBlur = 24;
      ctx.shadowOffsetX = 0;
      ctx.shadowOffsetY = 6;
    }
    const s = layout.spec;
    if (layout.layout === 'slanted') {
      const c = layout.cascade;
      if (layout.isPair) {
        drawPiece(ctx, layout.name1, TARGET_W * c.name1.x / 100, TARGET_H * c.name1.y / 100, layout.nameSize, s, ink, c.name1.angle);
        drawPiece(ctx, layout.connector, TARGET_W * c.connector.x / 100, TARGET_H * c.connector.y / 100, layout.connectorSize, s, ink, c.connector.angle);
        drawPiece(ctx, layout.name2, TARGET_W * c.name2.x / 100, TARGET_H * c.name2.y / 100, layout.nameSize, s, ink, c.name2.angle);
      } else {
        drawPiece(ctx, layout.name1, TARGET_W / 2, TARGET_H * c.center / 100, layout.nameSize, s, ink, -8);
      }
    } else if (layout.layout === 'horizontal') {
      drawPiece(ctx, layout.oneLine, 960, layout.namesCenterY, layout.nameSize, s, ink, 0);
    } else if (layout.isPair) {
      drawPiece(ctx, layout.name1, 960, layout.namesCenterY - layout.step, layout.nameSize, s, ink, 0);
      drawPiece(ctx, layout.connector, 960, layout.namesCenterY + Math.round(layout.nameSize * 0.02), layout.connectorSize, s, ink, 0);
      drawPiece(ctx, layout.name2, 960, layout.namesCenterY + layout.step, layout.nameSize, s, ink, 0);
    } else {
      drawPiece(ctx, layout.name1, 960, layout.namesCenterY, layout.nameSize, s, ink, 0);
    }
    ctx.restore();
    if (layout.showDate) drawDate(ctx, layout, colorMatch);
    return canvas;
  }

  const Petalgrace = {
    ensureFonts, buildBgURL, splitCoupleNames, formatDateTitleCase, normalizeGraphicStyle,
    deriveColorMatchPalette, drawColorMatchBackdrop, normalizeFontStyle, normalizeNameLayout,
    normalizeConnector, computeLayout, render, measureInk,
    FONT_SPECS, FONTS, DATE_FONT,
  };
  root.Petalgrace = Petalgrace;
  if (typeof module !== 'undefined' && module.exports) module.exports = Petalgrace;
})(typeof window !== 'undefined' ? window : globalThis);
