'use strict';
// Colour maths of the lighting desk (no DOM): hex texts, HSL and HSV, the names the operator sees
// for a wash colour, and the three-zone wedding colour wheel shared by the wash and uplight dialogs.

const LightColors = (() => {
  const CREAM_HEX = '#FFF2D9';
  const CREAM_RGB = [255, 242, 217];

  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }

  function hex2(n) {
    return clamp(Math.round(Number(n) || 0), 0, 255).toString(16).toUpperCase().padStart(2, '0');
  }

  function rgbHex(r, g, b) {
    return '#' + hex2(r) + hex2(g) + hex2(b);
  }

  // "#RRGGBB" (either case, the sign optional) to [r, g, b]; null for anything else.
  function hexToRgb(hex) {
    const m = /^#?([0-9a-f]{6})$/i.exec(String(hex == null ? '' : hex).trim());
    if (!m) return null;
    const v = parseInt(m[1], 16);
    return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
  }

  // The colour as the desk shows it: upper case, the default cream when empty or malformed.
  function normalHex(hex) {
    const rgb = hexToRgb(hex);
    return rgb ? rgbHex(rgb[0], rgb[1], rgb[2]) : CREAM_HEX;
  }

  // Hue in degrees [0, 360), saturation and lightness 0..1.
  function rgbToHsl(r, g, b) {
    const rn = r / 255;
    const gn = g / 255;
    const bn = b / 255;
    const max = Math.max(rn, gn, bn);
    const min = Math.min(rn, gn, bn);
    const l = (max + min) / 2;
    const d = max - min;
    if (d === 0) return { h: 0, s: 0, l };
    const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
    let h;
    if (max === rn) h = (gn - bn) / d + (gn < bn ? 6 : 0);
    else if (max === gn) h = (bn - rn) / d + 2;
    else h = (rn - gn) / d + 4;
    return { h: (h * 60) % 360, s, l };
  }

  function hslToRgb(h, s, l) {
    const hue = (((h % 360) + 360) % 360) / 360;
    if (s <= 0) {
      const v = Math.round(l * 255);
      return [v, v, v];
    }
    const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const p = 2 * l - q;
    const channel = (t) => {
      let x = t;
      if (x < 0) x += 1;
      if (x > 1) x -= 1;
      if (x < 1 / 6) return p + (q - p) * 6 * x;
      if (x < 1 / 2) return q;
      if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
      return p;
    };
    return [channel(hue + 1 / 3), channel(hue), channel(hue - 1 / 3)].map((v) => Math.round(v * 255));
  }

  // Hue in degrees, saturation and value 0..1, as the program's uplight renderer computes it.
  function hsvToRgb(h, s, v) {
    const hue = ((h % 360) + 360) % 360;
    const c = v * s;
    const x = c * (1 - Math.abs(((hue / 60) % 2) - 1));
    const m = v - c;
    let rgb;
    if (hue < 60) rgb = [c, x, 0];
    else if (hue < 120) rgb = [x, c, 0];
    else if (hue < 180) rgb = [0, c, x];
    else if (hue < 240) rgb = [0, x, c];
    else if (hue < 300) rgb = [x, 0, c];
    else rgb = [c, 0, x];
    return rgb.map((u) => clamp(Math.round(255 * (m + u)), 0, 255));
  }

  // Hue bands after the reds: upper bound, deep name, light name.
  const HUE_NAMES = [
    [38, 'Warm Amber', 'Warm Peach'],
    [66, 'Warm Gold', 'Champagne'],
    [105, 'Rich Gold', 'Soft Cream Gold'],
    [156, 'Emerald Green', 'Soft Sage'],
    [198, 'Deep Teal', 'Mist Aqua'],
    [248, 'Royal Blue', 'Sky Blue'],
    [294, 'Deep Violet', 'Soft Lavender'],
    [Infinity, 'Rich Magenta', 'Blush Pink'],
  ];

  // The wedding name of a wash colour, first match wins.
  function describePastelColor(hex) {
    const norm = normalHex(hex);
    const [r, g, b] = hexToRgb(norm);
    const { h, s, l } = rgbToHsl(r, g, b);
    if (norm === CREAM_HEX || (s < 0.18 && l > 0.86)) return 'Warm Cream';
    if (s < 0.14) return l > 0.72 ? 'Soft Ivory' : 'Warm White';
    const deep = l < 0.66;
    if (h < 14 || h >= 344) {
      if (!deep) return 'Blush Rose';
      return h >= 344 ? 'Deep Rose' : 'Deep Red';
    }
    for (const [below, deepName, lightName] of HUE_NAMES) {
      if (h < below) return deep ? deepName : lightName;
    }
    return 'Blush Pink';
  }

  // Colour of the wheel at a hue (degrees) and a distance rn (0 centre .. 1 rim): warm cream in
  // the middle, soft pastels in the mid ring, deep rich colours at the rim.
  function wheelRGBAtPolar(hue, rn) {
    if (rn <= 0.25) {
      const edge = hslToRgb(hue, 0.5, 0.86);
      const k = rn / 0.25;
      return CREAM_RGB.map((c, i) => Math.round(c + (edge[i] - c) * k));
    }
    if (rn <= 0.55) {
      const t = (rn - 0.25) / 0.3;
      return hslToRgb(hue, 0.5 + 0.22 * t, 0.86 - 0.14 * t);
    }
    const t = (rn - 0.55) / 0.45;
    return hslToRgb(hue, 0.72 + 0.26 * t, 0.72 - 0.26 * t);
  }

  // A pick on a wheel of `size` pixels at (x, y) in its box: the point clamped to the rim, the
  // colour there, and the cursor place in percent of the box. Within `creamZone` of the radius the
  // pick is exactly the cream, so a press at the centre always gives back the default.
  function wheelPick(x, y, size, creamZone) {
    const half = size / 2;
    const dx = x - half;
    const dy = y - half;
    const dist = Math.hypot(dx, dy);
    const rn = Math.min(1, half > 0 ? dist / half : 0);
    const angle = Math.atan2(dy, dx);
    const cursor = { left: 50 + Math.cos(angle) * rn * 50, top: 50 + Math.sin(angle) * rn * 50 };
    if (rn <= creamZone) return { hex: CREAM_HEX, cursor };
    const hue = ((angle * 180) / Math.PI + 360) % 360;
    const [r, g, b] = wheelRGBAtPolar(hue, rn);
    return { hex: rgbHex(r, g, b), cursor };
  }

  // Where the cursor sits for a stored colour, in percent of the wheel's box.
  function wheelCursorFor(hex) {
    const norm = normalHex(hex);
    if (norm === CREAM_HEX) return { left: 50, top: 50 };
    const [r, g, b] = hexToRgb(norm);
    const { h, s, l } = rgbToHsl(r, g, b);
    let rn;
    if (l >= 0.86) rn = Math.min(0.25, (s / 0.5) * 0.25);
    else if (l >= 0.72) rn = 0.25 + ((0.86 - l) / 0.14) * 0.3;
    else rn = 0.55 + clamp((0.72 - l) / 0.26, 0, 1) * 0.43;
    const a = (h * Math.PI) / 180;
    return { left: 50 + Math.cos(a) * rn * 50, top: 50 + Math.sin(a) * rn * 50 };
  }

  // Each channel raised by `by`, at most 255.
  function lighten(rgb, by) {
    return rgb.map((c) => Math.min(255, c + by));
  }

  return {
    CREAM_HEX, clamp, rgbHex, hexToRgb, normalHex, rgbToHsl, hslToRgb, hsvToRgb, describePastelColor,
    wheelRGBAtPolar, wheelPick, wheelCursorFor, lighten,
  };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = LightColors;
}
