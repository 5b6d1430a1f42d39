'use strict';
// The live light-bar preview: the lighting stream's records (merged with each polled `lighting`
// block) drawn on `gigbarPreviewCanvas` once per display frame, head by head, as the program's own
// DMX frame drives them. A head whose data are missing or malformed draws unlit or not at all; no
// record can throw out of the loop.

const BarPreview = (() => {
  const PM = BarPreviewModel;
  const STREAM_RETRY_MS = 2000;
  // The last lighting record (`liveDmxPreview`): replaced whole by a stream message, partly by a poll.
  let record = null;
  let stream = null;
  let canvas = null;
  let ctx = null;
  // Derived from `record`, rebuilt only when its picture changes.
  let drawnKey = null;
  let bar = null;
  let derbyColors = [];
  // The bar's lengths, kept while the style and the canvas size stay the same.
  let geom = null;
  let geomKey = {};
  const frameHooks = [];

  function get() {
    return record;
  }

  // The stream brings a record about 25 times a second even while the lights stand still; the
  // strip is woken only when the picture's key changes.
  let recordKey = PM.pictureKey(null);
  function setRecord(rec) {
    record = rec;
    const key = PM.pictureKey(rec);
    if (key === recordKey) return;
    recordKey = key;
    wake();
  }

  function mergeSnapshot(lighting) {
    setRecord(PM.mergeSnapshot(record, lighting));
  }

  function onMessage(ev) {
    let rec;
    try {
      rec = JSON.parse(ev.data);
    } catch (_) {
      return;
    }
    if (!rec || typeof rec !== 'object') return;
    setRecord(rec);
    try {
      LightsPanel.applyOverrides(rec);
    } catch (err) {
      console.error(err);
    }
  }

  // The stream is open only while the page is shown: a hidden page draws nothing, and the first
  // message after showing it brings the current record.
  let retryTimer = 0;
  function connectDMXStream() {
    retryTimer = 0;
    if (typeof EventSource === 'undefined' || stream || document.hidden) return;
    stream = new EventSource('/api/dmx/stream');
    stream.onmessage = onMessage;
    stream.onerror = () => {
      closeDMXStream();
      retryTimer = setTimeout(connectDMXStream, STREAM_RETRY_MS);
    };
  }

  function closeDMXStream() {
    if (!stream) return;
    stream.close();
    stream = null;
  }

  function rgba(c, a) {
    return 'rgba(' + c[0] + ',' + c[1] + ',' + c[2] + ',' + Math.min(1, Math.max(0, a)).toFixed(3) + ')';
  }

  function refresh() {
    if (recordKey === drawnKey) return;
    drawnKey = recordKey;
    bar = PM.resolveBar(record, state && state.lighting);
    derbyColors = bar.derbies.map((d) => (d && typeof d === 'object' ? PM.derbyDotColors(d, PM.num(d.intensity, 0, 1, 0)) : []));
  }

  function item(listOf, slot) {
    const i = Number(slot);
    const v = Number.isInteger(i) && i >= 0 ? listOf[i] : undefined;
    return v && typeof v === 'object' ? v : null;
  }

  // ----- pass 1: light -----

  function drawParLight(c, x, g, p, style, w, h, r) {
    const i = PM.num(p.intensity, 0, 1, 0);
    if (i <= 0.015) return;
    const col = LightColors.hexToRgb(p.colorHex) || PM.UNLIT;
    const y = g.y;
    const pr = g.parR;
    const s = style === 'cob' || style === 'cob_plus' ? 3.2 : 2.65;
    const top = y + 0.28 * pr;
    const bottom = y + (h - y) * (0.48 + 0.52 * i);
    const half = pr * (s + 0.9 * i);
    const grad = c.createRadialGradient(x, top, 0, x, top, (h - y) * (0.64 + 0.58 * i));
    grad.addColorStop(0, rgba(col, 0.24 + 0.56 * i));
    grad.addColorStop(0.45, rgba(col, 0.1 + 0.26 * i));
    grad.addColorStop(1, rgba(col, 0));
    c.fillStyle = grad;
    beam(c, x, top, 0.72 * pr, x, bottom, half);
    glowDisc(c, x, y, pr * (1.45 + 0.75 * i), col, 0.18 + 0.38 * i);
  }

  // A beam from a narrow top to a wide bottom, in the fill style set.
  function beam(c, x0, y0, half0, x1, y1, half1) {
    c.beginPath();
    c.moveTo(x0 - half0, y0);
    c.lineTo(x0 + half0, y0);
    c.lineTo(x1 + half1, y1);
    c.lineTo(x1 - half1, y1);
    c.closePath();
    c.fill();
  }

  // A round glow of a colour, `alpha` at the centre fading to nothing at `radius`.
  function glowDisc(c, x, y, radius, col, alpha) {
    const g = c.createRadialGradient(x, y, 0, x, y, radius);
    g.addColorStop(0, rgba(col, alpha));
    g.addColorStop(1, rgba(col, 0));
    c.fillStyle = g;
    c.beginPath();
    c.arc(x, y, radius, 0, Math.PI * 2);
    c.fill();
  }

  function derbyY(head, g) {
    return head.mount === 'top' ? g.y - 0.55 * g.barH : g.y;
  }

  function drawDerbyLight(c, x, g, d, colors, head, w, h, r) {
    const i = PM.num(d.intensity, 0, 1, 0);
    if (i <= 0.02 || colors.length === 0) return;
    const dy = derbyY(head, g);
    const angle = PM.num(d.angle, -1e9, 1e9, 0);
    const purple = PM.isPurpleMix(d);
    c.lineWidth = 0.8 * r;
    // Dots of one colour share one path for their rays and one for the dots themselves.
    const n = colors.length;
    for (let ci = 0; ci < n; ci++) {
      const col = colors[ci];
      c.strokeStyle = rgba(col, 0.14 + 0.2 * i);
      c.fillStyle = rgba(col, col[3]);
      c.beginPath();
      for (let k = ci; k < 9; k += n) {
        c.moveTo(x, dy + 4 * r);
        c.lineTo(derbyDotX(x, angle, k, w), derbyDotY(dy, angle, k, h, r));
      }
      c.stroke();
      if (purple) {
        for (let k = ci; k < 9; k += n) {
          glowDisc(c, derbyDotX(x, angle, k, w), derbyDotY(dy, angle, k, h, r), 2.4 * derbyDotR(k, r), col, 0.5 * col[3]);
        }
        c.fillStyle = rgba(col, col[3]);
      }
      c.beginPath();
      for (let k = ci; k < 9; k += n) {
        const px = derbyDotX(x, angle, k, w);
        const py = derbyDotY(dy, angle, k, h, r);
        const rad = derbyDotR(k, r);
        c.moveTo(px + rad, py);
        c.arc(px, py, rad, 0, Math.PI * 2);
      }
      c.fill();
    }
  }

  // Dot k of a derby: nine dots turning with the derby's angle, in three bands down the floor.
  function derbyDotX(x, angle, k, w) {
    return x + Math.sin(angle + 0.72 * k) * 0.056 * w;
  }

  function derbyDotY(dy, angle, k, h, r) {
    const phase = angle + 0.72 * k;
    return Math.min(h - 11 * r, dy + 0.2 * h + ((k % 3) * 0.22 + 0.08) * (h - dy) + 4 * r * Math.cos(1.3 * phase));
  }

  function derbyDotR(k, r) {
    return (2.2 + (k % 2 ? 0.85 : 0)) * r;
  }

  function drawHeadLight(c, x, g, m, w, h, r) {
    const i = PM.num(m.intensity, 0, 1, 0);
    if (i <= 0.02) return;
    const col = LightColors.hexToRgb(m.colorHex) || PM.UNLIT;
    const hr = g.headR;
    const cy = g.y - 0.72 * hr;
    const pan = PM.num(m.pan, -1, 1, 0);
    const tilt = PM.num(m.tilt, -1, 1, 0);
    const bx = x + pan * 0.088 * w;
    const by = h - (0.14 * tilt + 0.04) * h;
    const grad = c.createLinearGradient(x, cy, bx, by);
    grad.addColorStop(0, rgba(col, 0.32 + 0.62 * i));
    grad.addColorStop(0.55, rgba(col, 0.14 + 0.34 * i));
    grad.addColorStop(1, rgba(col, 0.02));
    c.fillStyle = grad;
    beam(c, x, cy, 3 * r, bx, by, 14 * r);
    glowDisc(c, x, cy, 1.9 * hr, col, 0.22 + 0.42 * i);
  }

  function laserShows(rec, laser) {
    return !!(bar.capabilities.hasLaser && laser && laser.active && !(rec && rec.lasersOff));
  }

  function drawLaserLight(c, x, g, laser, w, h, r) {
    const y = g.y;
    const purple = laser.colorMode === 'purple';
    const glow = c.createRadialGradient(x, y, 0, x, y, 15 * r);
    if (purple) {
      glow.addColorStop(0, 'rgba(232,121,249,0.92)');
      glow.addColorStop(0.5, 'rgba(192,38,211,0.45)');
    } else {
      glow.addColorStop(0, 'rgba(74,222,128,0.78)');
    }
    glow.addColorStop(1, 'rgba(0,0,0,0)');
    c.fillStyle = glow;
    c.beginPath();
    c.arc(x, y, 15 * r, 0, Math.PI * 2);
    c.fill();
    const angle = PM.num(laser.angle, -1e9, 1e9, 0);
    const n = purple ? 3 : 2;
    c.lineWidth = 1.25 * r;
    for (let k = -n; k <= n; k++) {
      const col = PM.laserRayColor(laser, k);
      const x0 = x;
      const y0 = y + 3 * r;
      const x1 = x + Math.sin(1.15 * angle + 0.78 * k) * 0.044 * w + 0.019 * w * k;
      const y1 = h - 10 * r;
      c.strokeStyle = rgba(col, col[3]);
      c.beginPath();
      c.moveTo(x0, y0);
      c.lineTo(x1, y1);
      c.stroke();
      if (purple) {
        const f = 0.58 + 0.36 * (0.5 + 0.5 * Math.cos(1.6 * angle + 1.3 * k));
        c.fillStyle = k % 2 === 0 ? '#f5d0fe' : '#e879f9';
        c.beginPath();
        c.arc(x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, 1.6 * r, 0, Math.PI * 2);
        c.fill();
        c.beginPath();
        c.arc(x1, y1, 1.4 * r, 0, Math.PI * 2);
        c.fill();
      }
    }
  }

  // ----- pass 2: housings -----

  function drawParHousing(c, x, g, p, style, r) {
    const i = p ? PM.num(p.intensity, 0, 1, 0) : 0;
    const col = (p && LightColors.hexToRgb(p.colorHex)) || PM.UNLIT;
    const y = g.y;
    const pr = g.parR;
    c.fillStyle = '#2a3140';
    c.fillRect(x - 0.3 * pr, y - pr - 3 * r, 0.6 * pr, 3 * r);
    c.beginPath();
    if (style === 'quad_led') roundRect(c, x - pr, y - pr, 2 * pr, 2 * pr, 3 * r);
    else c.arc(x, y, pr, 0, Math.PI * 2);
    c.fillStyle = '#0e121b';
    c.fill();
    if (style === 'cob_plus') {
      c.lineWidth = 2.2 * r;
      c.strokeStyle = i > 0.02 ? rgba(LightColors.lighten(col, 70), 0.85) : '#94a3b8';
    } else {
      c.lineWidth = 1.2 * r;
      c.strokeStyle = i > 0.02 ? rgba(col, 0.35 + 0.52 * i) : '#475569';
    }
    c.stroke();
    c.fillStyle = '#141923';
    c.beginPath();
    c.arc(x, y, 0.78 * pr, 0, Math.PI * 2);
    c.fill();
    const lens = 0.26 + 0.74 * i;
    if (style === 'cob' || style === 'cob_plus') {
      if (i > 0.015) {
        const disc = c.createRadialGradient(x, y, 0, x, y, 0.74 * pr);
        disc.addColorStop(0, rgba(LightColors.lighten(col, 45), lens));
        disc.addColorStop(1, rgba(col, lens));
        c.fillStyle = disc;
      } else {
        c.fillStyle = '#2b2a26';
      }
      c.beginPath();
      c.arc(x, y, 0.74 * pr, 0, Math.PI * 2);
      c.fill();
      return;
    }
    if (style === 'quad_led') {
      for (const [ox, oy] of QUAD_OFFSETS) {
        const dx = x + ox * 0.34 * pr;
        const dy = y + oy * 0.34 * pr;
        c.fillStyle = i > 0.015 ? rgba(col, lens) : '#1e2636';
        c.beginPath();
        c.arc(dx, dy, 0.26 * pr, 0, Math.PI * 2);
        c.fill();
        if (i > 0.015) {
          c.fillStyle = rgba(WHITE, 0.42 * i);
          c.beginPath();
          c.arc(dx, dy, 0.1 * pr, 0, Math.PI * 2);
          c.fill();
        }
      }
      return;
    }
    if (i > 0.015) {
      const disc = c.createRadialGradient(x, y, 0, x, y, 0.75 * pr);
      disc.addColorStop(0, rgba(LightColors.lighten(col, 26), lens));
      disc.addColorStop(1, rgba(col, lens));
      c.fillStyle = disc;
      c.beginPath();
      c.arc(x, y, 0.75 * pr, 0, Math.PI * 2);
      c.fill();
    }
    c.fillStyle = i > 0.015 ? rgba(WHITE, 0.18 + 0.34 * i) : '#242e40';
    c.beginPath();
    for (let k = 0; k < 6; k++) {
      const a = (k * Math.PI) / 3;
      const lx = x + Math.cos(a) * 0.44 * pr;
      const ly = y + Math.sin(a) * 0.44 * pr;
      c.moveTo(lx + 0.12 * pr, ly);
      c.arc(lx, ly, 0.12 * pr, 0, Math.PI * 2);
    }
    c.fill();
  }

  const QUAD_OFFSETS = [[-1, -1], [1, -1], [-1, 1], [1, 1]];
  const WHITE = [255, 255, 255];
  const PURPLE = [217, 70, 239];
  const STROBE_WHITE = [240, 246, 255];

  function drawDerbyHousing(c, x, g, d, head, w, h, r) {
    const i = d ? PM.num(d.intensity, 0, 1, 0) : 0;
    const dy = derbyY(head, g);
    const bw = Math.min(0.048 * w, 0.4 * h);
    const bh = Math.min(0.27 * h, 21 * r);
    c.beginPath();
    roundRect(c, x - bw / 2, dy - bh / 2, bw, bh, 3 * r);
    c.fillStyle = '#111622';
    c.fill();
    const purple = d && PM.isPurpleMix(d);
    c.lineWidth = 1.2 * r;
    c.strokeStyle = purple ? rgba(PURPLE, 0.42 + 0.52 * i) : i > 0.05 ? '#94a3b8' : '#3f4a5c';
    c.stroke();
    const face = d ? PM.derbyFaceColor(d) : WHITE;
    c.fillStyle = i > 0.02 ? rgba(face, 0.34 + 0.66 * i) : '#1d2433';
    c.beginPath();
    for (let k = -1; k <= 1; k++) {
      c.moveTo(x + 0.27 * k * bw + 2.3 * r, dy);
      c.arc(x + 0.27 * k * bw, dy, 2.3 * r, 0, Math.PI * 2);
    }
    c.fill();
  }

  function drawHeadHousing(c, x, g, m, r) {
    const i = m ? PM.num(m.intensity, 0, 1, 0) : 0;
    const col = (m && LightColors.hexToRgb(m.colorHex)) || PM.UNLIT;
    const hr = g.headR;
    const cy = g.y - 0.72 * hr;
    const arm = 1.2 * hr;
    c.strokeStyle = '#3a4354';
    c.lineWidth = 2 * r;
    c.beginPath();
    c.moveTo(x - arm, cy);
    c.lineTo(x - arm, g.y - g.barH / 2);
    c.lineTo(x + arm, g.y - g.barH / 2);
    c.lineTo(x + arm, cy);
    c.stroke();
    c.beginPath();
    c.arc(x, cy, hr, 0, Math.PI * 2);
    c.fillStyle = '#161b26';
    c.fill();
    c.lineWidth = 1.2 * r;
    c.strokeStyle = i > 0.05 ? rgba(col, 0.42 + 0.55 * i) : '#3f4a5c';
    c.stroke();
    const pan = m ? PM.num(m.pan, -1, 1, 0) : 0;
    c.fillStyle = i > 0.02 ? rgba(col, 0.4 + 0.6 * i) : '#1c2333';
    c.beginPath();
    c.arc(x + pan * 0.36 * hr, cy, 0.48 * hr, 0, Math.PI * 2);
    c.fill();
  }

  function strobeCell(c, cx, cy, v, glowR, size, r, glowAt) {
    if (v > 0.05) {
      c.globalCompositeOperation = 'lighter';
      const glow = c.createRadialGradient(cx, cy, 0, cx, cy, glowR * r);
      glow.addColorStop(0, rgba(STROBE_WHITE, glowAt(v)));
      glow.addColorStop(0.5, rgba(STROBE_WHITE, 0.45 * v));
      glow.addColorStop(1, rgba(STROBE_WHITE, 0));
      c.fillStyle = glow;
      c.beginPath();
      c.arc(cx, cy, glowR * r, 0, Math.PI * 2);
      c.fill();
      c.globalCompositeOperation = 'source-over';
      c.fillStyle = rgba(STROBE_WHITE, 0.35 + 0.65 * v);
    } else {
      c.fillStyle = '#1a202c';
    }
    c.fillRect(cx - (size * r) / 2, cy - (size * r) / 2, size * r, size * r);
  }

  function cellValue(strobe, n) {
    const cells = strobe && Array.isArray(strobe.cells) ? strobe.cells : null;
    return cells ? PM.num(cells[n], 0, 255, 0) / 255 : 0;
  }

  function drawStrobe(c, x, g, head, w, r) {
    const strobe = bar.strobe;
    if (head.style === 'strobe_strip') {
      const hw = Math.min(0.11 * w, 56 * r);
      c.fillStyle = '#0d1119';
      c.fillRect(x - hw / 2, g.y - 5.5 * r, hw, 11 * r);
      for (let n = 0; n < 4; n++) {
        strobeCell(c, x + STRIP_CELLS[n] * hw, g.y, cellValue(strobe, n), 12, 6.5, r, stripGlow);
      }
      return;
    }
    c.fillStyle = '#0d1119';
    c.fillRect(x - 5.5 * r, g.y - 5.5 * r, 11 * r, 11 * r);
    strobeCell(c, x, g.y, cellValue(strobe, Number(head.slot)), 14, 7.6, r, podGlow);
  }

  const STRIP_CELLS = [-0.33, -0.11, 0.11, 0.33];
  const stripGlow = (v) => Math.min(1, 0.28 + 0.72 * v);
  const podGlow = (v) => Math.min(1, 0.25 + 0.75 * v);

  function drawLaserHousing(c, x, g, laser, rec, r) {
    const off = !!(rec && rec.lasersOff);
    const shows = laserShows(rec, laser);
    c.beginPath();
    c.arc(x, g.y, 5.2 * r, 0, Math.PI * 2);
    c.fillStyle = shows ? (laser.colorMode === 'purple' ? '#d946ef' : '#22c55e') : '#141923';
    c.fill();
    if (off) {
      c.lineWidth = 1.3 * r;
      c.strokeStyle = '#f59e0b';
      c.stroke();
    }
  }

  function roundRect(c, x, y, w, h, rad) {
    const k = Math.min(rad, w / 2, h / 2);
    c.moveTo(x + k, y);
    c.arcTo(x + w, y, x + w, y + h, k);
    c.arcTo(x + w, y + h, x, y + h, k);
    c.arcTo(x, y + h, x, y, k);
    c.arcTo(x, y, x + w, y, k);
    c.closePath();
  }

  function drawLabel(c, head, x, h, r, rec) {
    let text = typeof head.label === 'string' ? head.label : '';
    let color = '#6b7485';
    if (head.type === 'laser') {
      if (rec && rec.lasersOff) {
        text = 'LASER OFF';
        color = '#f59e0b';
      } else if (laserShows(rec, bar.laser) && bar.laser.colorMode === 'purple') {
        text = 'PURPLE LASER';
        color = '#f0abfc';
      }
    }
    if (text === '') return;
    c.fillStyle = color;
    c.fillText(text, x, h - 4 * r);
  }

  function drawStatusTag(c, rec, w, r) {
    if (!rec || !(rec.blackoutActive || rec.whiteoutActive)) return;
    const tw = 72 * r;
    const th = 15 * r;
    const x = w - tw - 6 * r;
    const y = 6 * r;
    const black = !!rec.blackoutActive;
    c.beginPath();
    roundRect(c, x, y, tw, th, 4 * r);
    c.fillStyle = black ? '#e05252' : '#ffffff';
    c.fill();
    c.fillStyle = black ? '#ffffff' : '#111827';
    c.font = 'bold ' + 8 * r + 'px system-ui, sans-serif';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    const secs = Math.max(1, Math.round(PM.num(rec.whiteoutRemainingSec, 0, 99, 1)));
    c.fillText(black ? 'BLACKOUT' : 'WHITEOUT ' + secs + 's', x + tw / 2, y + th / 2 + 0.5 * r);
    c.textBaseline = 'alphabetic';
  }

  function drawBar(c, g, w, h, r) {
    const bg = c.createLinearGradient(0, 0, 0, h);
    bg.addColorStop(0, '#101520');
    bg.addColorStop(1, '#05070c');
    c.fillStyle = bg;
    c.fillRect(0, 0, w, h);
    const poleW = Math.max(0.008 * w, 4 * r);
    c.fillStyle = '#1c222d';
    c.fillRect(w / 2 - poleW / 2, g.y + g.barH / 2, poleW, h - g.y - g.barH / 2);
    c.fillStyle = '#2c3442';
    c.fillRect(w / 2 - 2.2 * poleW, g.y + g.barH / 2, 4.4 * poleW, 3 * r);
    const top = g.y - g.barH / 2;
    const grad = c.createLinearGradient(0, top, 0, top + g.barH);
    if (bar.style === 'eliminator_dotz') {
      grad.addColorStop(0, '#3b4252');
      grad.addColorStop(0.5, '#1f2532');
      grad.addColorStop(1, '#111620');
    } else if (bar.style === 'starbar_wash') {
      grad.addColorStop(0, '#243044');
      grad.addColorStop(1, '#111722');
    } else {
      grad.addColorStop(0, '#252c3c');
      grad.addColorStop(1, '#121722');
    }
    c.beginPath();
    roundRect(c, g.margin, top, w - 2 * g.margin, g.barH, g.radius);
    c.fillStyle = grad;
    c.fill();
    c.fillStyle = bar.style === 'eliminator_dotz' ? 'rgba(255,255,255,0.22)' : 'rgba(255,255,255,0.1)';
    c.fillRect(g.margin + g.radius, top, w - 2 * g.margin - 2 * g.radius, r);
    c.fillStyle = '#4a5263';
    c.font = 'bold ' + 7 * r + 'px ui-monospace, "DejaVu Sans Mono", monospace';
    c.textAlign = 'left';
    c.fillText(bar.silkscreen, 7 * r, 11 * r);
  }

  // The background, stand and bar change only with the bar's style and the canvas size, so they
  // are painted once into a layer of their own and copied each frame.
  let staticLayer = null;
  let staticKey = '';

  function drawStaticLayer(c, g, w, h, r) {
    const key = bar.style + '|' + bar.silkscreen + '|' + w + '|' + h + '|' + r;
    if (key !== staticKey) {
      staticKey = key;
      staticLayer = staticLayer || el('canvas');
      staticLayer.width = w;
      staticLayer.height = h;
      drawBar(staticLayer.getContext('2d'), g, w, h, r);
    }
    c.drawImage(staticLayer, 0, 0);
  }

  // A head's x on the canvas; NaN for an entry that is no head or has no usable place.
  function headX(head, w) {
    if (!head || typeof head !== 'object') return NaN;
    return w * PM.num(head.posX, 0, 1, NaN);
  }

  // One frame of the strip. Each head is drawn on its own, so a bad one cannot stop the others.
  // Every head's place and motion comes from the record, so a frame whose picture key and size
  // are those of the last one drawn would paint the same pixels again; `force` draws it anyway.
  let paintedKey = null;

  function draw(force) {
    if (!canvas) return;
    const box = canvas.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return; // hidden pane: nothing to draw
    const r = Math.min(2, window.devicePixelRatio || 1);
    const w = Math.max(320, Math.round(box.width * r));
    const h = Math.max(66, Math.round(box.height * r));
    if (!force && recordKey === paintedKey && canvas.width === w && canvas.height === h) return;
    paintedKey = recordKey;
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    refresh();
    const c = ctx;
    const rec = record;
    if (!geom || geomKey.style !== bar.style || geomKey.w !== w || geomKey.h !== h || geomKey.r !== r) {
      geom = PM.geometry(bar.style, w, h, r);
      geomKey = { style: bar.style, w, h, r };
    }
    const g = geom;
    drawStaticLayer(c, g, w, h, r);
    const heads = bar.layout;
    c.globalCompositeOperation = 'lighter';
    for (let n = 0; n < heads.length; n++) {
      const head = heads[n];
      const x = headX(head, w);
      if (!Number.isFinite(x)) continue;
      try {
        if (head.type === 'wash_par') {
          const p = item(bar.pars, head.slot);
          if (p) drawParLight(c, x, g, p, head.style, w, h, r);
        } else if (head.type === 'derby') {
          const d = item(bar.derbies, head.slot);
          if (d) drawDerbyLight(c, x, g, d, derbyColors[Number(head.slot)] || [], head, w, h, r);
        } else if (head.type === 'moving_head') {
          const m = item(bar.movingHeads, head.slot);
          if (m) drawHeadLight(c, x, g, m, w, h, r);
        } else if (head.type === 'laser') {
          if (laserShows(rec, bar.laser)) drawLaserLight(c, x, g, bar.laser, w, h, r);
        }
      } catch (err) {
        // a malformed head draws nothing this frame
      }
    }
    c.globalCompositeOperation = 'source-over';
    c.font = 'bold ' + 6.5 * r + 'px system-ui, sans-serif';
    for (let n = 0; n < heads.length; n++) {
      const head = heads[n];
      const x = headX(head, w);
      if (!Number.isFinite(x)) continue;
      try {
        if (head.type === 'wash_par') drawParHousing(c, x, g, item(bar.pars, head.slot), head.style, r);
        else if (head.type === 'derby') drawDerbyHousing(c, x, g, item(bar.derbies, head.slot), head, w, h, r);
        else if (head.type === 'moving_head') drawHeadHousing(c, x, g, item(bar.movingHeads, head.slot), r);
        else if (head.type === 'strobe') drawStrobe(c, x, g, head, w, r);
        else if (head.type === 'laser') drawLaserHousing(c, x, g, bar.laser, rec, r);
        else continue;
        c.globalCompositeOperation = 'source-over';
        c.textAlign = 'center';
        c.font = 'bold ' + 6.5 * r + 'px system-ui, sans-serif';
        drawLabel(c, head, x, h, r, rec);
      } catch (err) {
        c.globalCompositeOperation = 'source-over';
      }
    }
    drawStatusTag(c, rec, w, r);
  }

  // Work the same display loop runs before the strip (the uplight drawing); a hook returns true
  // while it animates on its own, which keeps the loop running.
  function addFrameHook(fn) {
    frameHooks.push(fn);
  }

  // The strip changes only with the record or the canvas size, so the loop runs on a change and
  // then rests until the next one.
  let loop = null;
  function frame(now) {
    let more = false;
    for (const hook of frameHooks) {
      try {
        if (hook(now)) more = true;
      } catch (err) {
        console.error(err);
      }
    }
    try {
      draw();
    } catch (err) {
      console.error(err);
    }
    return more;
  }

  function wake() {
    if (loop) loop.wake();
  }

  function start() {
    canvas = $('gigbarPreviewCanvas');
    ctx = canvas.getContext('2d');
    loop = PageLoops.frameLoop(frame);
    if (typeof ResizeObserver === 'function') new ResizeObserver(wake).observe(canvas);
    PageLoops.onHidden(() => {
      clearTimeout(retryTimer);
      closeDMXStream();
    });
    PageLoops.onShown(connectDMXStream);
    connectDMXStream();
    wake();
  }

  return { start, get, mergeSnapshot, addFrameHook, draw, wake };
})();
