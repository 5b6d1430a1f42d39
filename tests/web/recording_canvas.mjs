// A 2-D canvas context stand-in that records what a drawing does and checks it the way a browser
// would: it throws where Chromium throws (negative radii, gradient stops outside 0..1, unparsable
// stop colours, non-finite gradient coordinates) and notes what a browser silently ignores
// (non-finite path coordinates, unparsable fill or stroke colours, non-positive line widths), since
// those draw nothing and hide a fault.

const COMPOSITES = new Set(['source-over', 'lighter', 'screen', 'multiply', 'destination-out', 'copy']);

// Parses a CSS colour of the forms the engine writes; returns its alpha, or null when unparsable.
export function colourAlpha(text) {
  if (typeof text !== 'string') return null;
  const s = text.trim();
  if (/^#[0-9a-f]{3}$/i.test(s) || /^#[0-9a-f]{6}$/i.test(s)) return 1;
  const m = /^(rgba?|hsla?)\(([^)]*)\)$/i.exec(s);
  if (!m) return null;
  const parts = m[2].split(',').map((p) => p.trim());
  const fn = m[1].toLowerCase();
  if (parts.length !== 3 && parts.length !== 4) return null;
  const nums = parts.map((p, i) => {
    const pct = p.endsWith('%');
    if (fn.startsWith('hsl') && (i === 1 || i === 2) && !pct) return NaN;
    const v = Number(pct ? p.slice(0, -1) : p);
    return p === '' ? NaN : v;
  });
  if (nums.some((v) => !Number.isFinite(v))) return null;
  return parts.length === 4 ? Math.min(1, Math.max(0, nums[3])) : 1;
}

class RecordingGradient {
  constructor(kind, args) {
    this.kind = kind;
    this.args = args;
    this.stops = [];
  }

  addColorStop(offset, colour) {
    if (!Number.isFinite(offset) || offset < 0 || offset > 1) throw new RangeError(`IndexSizeError: stop offset ${offset}`);
    if (colourAlpha(colour) === null) throw new SyntaxError(`SyntaxError: stop colour ${colour}`);
    this.stops.push([offset, colour]);
  }

  get opaque() {
    return this.stops.length > 0 && this.stops.every(([, c]) => colourAlpha(c) === 1);
  }
}

const PAINTS = new Set(['fill', 'stroke', 'fillRect', 'strokeRect', 'drawImage']);

// options.failOn: a method name that throws on its first call (a preset that fails mid-frame).
// options.document: the canvas has an owner document whose createElement('canvas') makes further
// recording canvases (listed in `layers`), as a page would.
export function recordingContext(width, height, options = {}) {
  const problems = [];
  const ops = [];
  let depth = 0;
  let saves = 0;
  let restores = 0;
  let st = { fillStyle: '#000000', strokeStyle: '#000000', lineWidth: 1, globalAlpha: 1, globalCompositeOperation: 'source-over', transformed: false };
  const stack = [];
  let failOn = options.failOn || null;

  const note = (msg) => problems.push(msg);
  const checkNumbers = (name, args) => {
    for (const a of args) if (typeof a === 'number' && !Number.isFinite(a)) note(`${name}(${args.join(', ')}) has a non-finite argument`);
  };

  function record(name, args) {
    if (failOn === name) {
      failOn = null;
      throw new Error(`stub failure in ${name}`);
    }
    checkNumbers(name, args);
    const op = { name, args, composite: st.globalCompositeOperation, alpha: st.globalAlpha, transformed: st.transformed };
    if (name === 'fill' || name === 'fillRect') op.style = st.fillStyle;
    if (name === 'stroke' || name === 'strokeRect') {
      op.style = st.strokeStyle;
      op.lineWidth = st.lineWidth;
    }
    ops.push(op);
  }

  const layers = [];
  const canvas = { width, height };
  if (options.document) {
    canvas.ownerDocument = {
      createElement(tag) {
        if (tag !== 'canvas') throw new Error(`createElement(${tag})`);
        const layer = { width: 300, height: 150, recording: null };
        layer.getContext = () => {
          if (!layer.recording) layer.recording = recordingContext(layer.width, layer.height);
          return layer.recording.ctx;
        };
        layers.push(layer);
        return layer;
      },
    };
  }
  const ctx = {
    canvas,
    save() {
      saves++;
      depth++;
      stack.push({ ...st });
    },
    restore() {
      restores++;
      if (stack.length > 0) {
        depth--;
        st = stack.pop();
      }
    },
    translate(...a) { record('translate', a); st.transformed = true; },
    rotate(...a) { record('rotate', a); st.transformed = true; },
    scale(...a) { record('scale', a); st.transformed = true; },
    setTransform(...a) { record('setTransform', a); st.transformed = true; },
    resetTransform() { record('resetTransform', []); st.transformed = false; },
    beginPath() { record('beginPath', []); },
    closePath() { record('closePath', []); },
    moveTo(...a) { record('moveTo', a); },
    lineTo(...a) { record('lineTo', a); },
    quadraticCurveTo(...a) { record('quadraticCurveTo', a); },
    bezierCurveTo(...a) { record('bezierCurveTo', a); },
    rect(...a) { record('rect', a); },
    arc(x, y, r, ...rest) {
      if (r < 0) throw new RangeError(`IndexSizeError: arc radius ${r}`);
      record('arc', [x, y, r, ...rest]);
    },
    ellipse(x, y, rx, ry, ...rest) {
      if (rx < 0 || ry < 0) throw new RangeError('IndexSizeError: ellipse radius');
      record('ellipse', [x, y, rx, ry, ...rest]);
    },
    clip() { record('clip', []); },
    fill() { record('fill', []); },
    stroke() { record('stroke', []); },
    fillRect(...a) { record('fillRect', a); },
    strokeRect(...a) { record('strokeRect', a); },
    clearRect(...a) { record('clearRect', a); },
    drawImage(...a) { record('drawImage', a.filter((v) => typeof v === 'number')); ops.at(-1).image = a[0]; },
    createLinearGradient(...a) {
      if (a.some((v) => !Number.isFinite(v))) throw new TypeError('createLinearGradient: non-finite');
      record('createLinearGradient', a);
      return new RecordingGradient('linear', a);
    },
    createRadialGradient(...a) {
      if (a.some((v) => !Number.isFinite(v))) throw new TypeError('createRadialGradient: non-finite');
      if (a[2] < 0 || a[5] < 0) throw new RangeError('IndexSizeError: negative gradient radius');
      record('createRadialGradient', a);
      return new RecordingGradient('radial', a);
    },
  };
  for (const key of ['fillStyle', 'strokeStyle']) {
    Object.defineProperty(ctx, key, {
      get: () => st[key],
      set: (v) => {
        if (v instanceof RecordingGradient) st[key] = v;
        else if (colourAlpha(v) === null) note(`${key} = ${v} is not a colour`);
        else st[key] = v;
      },
    });
  }
  Object.defineProperty(ctx, 'lineWidth', {
    get: () => st.lineWidth,
    set: (v) => {
      if (!(Number.isFinite(v) && v > 0)) note(`lineWidth = ${v}`);
      else st.lineWidth = v;
    },
  });
  Object.defineProperty(ctx, 'globalAlpha', {
    get: () => st.globalAlpha,
    set: (v) => {
      if (!(Number.isFinite(v) && v >= 0 && v <= 1)) note(`globalAlpha = ${v}`);
      else st.globalAlpha = v;
    },
  });
  Object.defineProperty(ctx, 'globalCompositeOperation', {
    get: () => st.globalCompositeOperation,
    set: (v) => {
      if (!COMPOSITES.has(v)) note(`globalCompositeOperation = ${v}`);
      else st.globalCompositeOperation = v;
    },
  });

  return {
    ctx,
    ops,
    problems,
    layers,
    get balanced() {
      return depth === 0 && saves === restores;
    },
    get state() {
      return st;
    },
    paints() {
      return ops.filter((o) => PAINTS.has(o.name));
    },
    // Whether opaque, untransformed, normally blended full-width rectangles (or copies of the
    // `opaqueImages`) together cover the whole canvas: the frame's background, so that frames
    // never pile up.
    coversCanvas({ opaqueImages = [] } = {}) {
      const [lw, lh] = [width, height];
      const fills = ops
        .filter((o) => o.name === 'fillRect' && !o.transformed && o.composite === 'source-over' && o.alpha === 1)
        .filter((o) => (o.style instanceof RecordingGradient ? o.style.opaque : colourAlpha(o.style) === 1))
        .map((o) => o.args);
      const images = ops
        .filter((o) => o.name === 'drawImage' && opaqueImages.includes(o.image) && o.composite === 'source-over' && o.alpha === 1)
        .map((o) => o.args.slice(-4));
      const bands = [...fills, ...images]
        .filter((r) => r[0] <= 0 && r[0] + r[2] >= lw)
        .map((r) => [r[1], r[1] + r[3]])
        .sort((a, b) => a[0] - b[0]);
      let reached = 0;
      for (const [top, bottom] of bands) {
        if (top > reached + 1e-6) break;
        reached = Math.max(reached, bottom);
      }
      return reached >= lh - 1e-6;
    },
    // A comparable trace of the frame (operation names and rounded arguments).
    trace() {
      return ops.map((o) => o.name + '(' + o.args.map((v) => (typeof v === 'number' ? v.toFixed(3) : String(v))).join(',') + ')').join(';');
    },
  };
}

// A seeded random source (mulberry32), so that two engines can be compared frame for frame.
export function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
