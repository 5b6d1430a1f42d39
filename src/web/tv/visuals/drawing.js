'use strict';
// Drawing helpers shared by the Booth TV's dance and romance presets and its engine: small number
// helpers, colour texts, blending switches, gradients, and the glows and light cones that large
// canvases paint in pieces. Loaded first: every other part of the visuals reads it.
const BoothTVDrawing = (() => {
  const TAU = Math.PI * 2;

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

  // A closed path through the points given as flat [x0, y0, x1, y1, ...].
  function polygonPath(ctx, points) {
    ctx.beginPath();
    for (let i = 0; i < points.length; i += 2) ctx.lineTo(points[i], points[i + 1]);
    ctx.closePath();
  }

  // The outline of a convex polygon given as flat [x0, y0, x1, y1, ...], in the fill style, as a
  // stroke with mitred corners would draw it: one four-sided piece per side, neighbours meeting on
  // the corner's mitre line. A software canvas fills such small convex pieces much faster than it
  // strokes the polygon (which it fills as one shape with a hole); only along the mitre lines do
  // the pieces' soft edges overlap. Corners sharper than the canvas's mitre limit are stroked as
  // usual.
  const MITER_LIMIT = 10;
  const outlineL = [];
  const outlineR = [];
  function strokeConvex(ctx, points, width) {
    const n = points.length / 2;
    const hw = width / 2;
    for (let k = 0; k < n; k++) {
      const ax = points[2 * ((k + n - 1) % n)];
      const ay = points[2 * ((k + n - 1) % n) + 1];
      const bx = points[2 * k];
      const by = points[2 * k + 1];
      const cx = points[2 * ((k + 1) % n)];
      const cy = points[2 * ((k + 1) % n) + 1];
      const l1 = Math.hypot(bx - ax, by - ay);
      const l2 = Math.hypot(cx - bx, cy - by);
      // Unit normals of the side into the corner and the side out of it; the mitre runs along their sum.
      const n1x = -(by - ay) / l1;
      const n1y = (bx - ax) / l1;
      const n2x = -(cy - by) / l2;
      const n2y = (cx - bx) / l2;
      const cos = n1x * n2x + n1y * n2y;
      // The mitre is 1 / cos(half the turn) widths long: sqrt(2 / (1 + cos)).
      if (!(l1 > 0 && l2 > 0 && 1 + cos > 2 / (MITER_LIMIT * MITER_LIMIT))) {
        polygonPath(ctx, points);
        ctx.lineWidth = width;
        ctx.strokeStyle = ctx.fillStyle;
        ctx.stroke();
        return;
      }
      const len = hw / ((1 + cos) / 2);
      const mx = (n1x + n2x) / 2;
      const my = (n1y + n2y) / 2;
      outlineL[2 * k] = bx + mx * len;
      outlineL[2 * k + 1] = by + my * len;
      outlineR[2 * k] = bx - mx * len;
      outlineR[2 * k + 1] = by - my * len;
    }
    for (let k = 0; k < n; k++) {
      const j = (k + 1) % n;
      ctx.beginPath();
      ctx.moveTo(outlineL[2 * k], outlineL[2 * k + 1]);
      ctx.lineTo(outlineL[2 * j], outlineL[2 * j + 1]);
      ctx.lineTo(outlineR[2 * j], outlineR[2 * j + 1]);
      ctx.lineTo(outlineR[2 * k], outlineR[2 * k + 1]);
      ctx.closePath();
      ctx.fill();
    }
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
  // Off while an engine made to paint the plain way draws (set by each engine's `draw`).
  let splitGradients = true;

  function setSplitGradients(on) {
    splitGradients = on;
  }

  function gradientsSplit() {
    return splitGradients;
  }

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

  // A backdrop stop colour whose channels are base + e·perE + P·perP (painted by the engine).
  function grows(base, perE, perP) {
    return { base, perE: perE || [0, 0, 0], perP: perP || [0, 0, 0] };
  }

  function circle(ctx, x, y, r) {
    ctx.beginPath();
    ctx.arc(x, y, r, 0, TAU);
  }

  return {
    TAU, clamp, mod, frac, finiteOr, hsl, rgba, additive, normal, fillCanvas, radial, linear,
    setSplitGradients, gradientsSplit, glow, cone, grows, circle, polygonPath, strokeConvex,
  };
})();

if (typeof module === 'object' && module && module.exports) module.exports = BoothTVDrawing;
