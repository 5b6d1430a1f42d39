'use strict';
// The Booth TV's ten dance presets: loud, audio-reactive animations driven by the energy, the beat
// pulse, the level and the spectrum bands of the audio model. A preset is data for the engine
// (tv_visuals.js): its `id`, optionally a `backdrop` (gradient layers), `glows` (wide additive
// shapes) and `outlines` (thin additive strokes), which the engine paints the cheap way on large
// canvases, and `draw` for the rest of the frame. Each paints a whole frame from
// (ctx, w, h, t, dt, e, eng): e the energy, eng the engine's state (audio model, pools, compact flag).
const BoothTVDancePresets = (() => {
  const { TAU, mod, frac, hsl, rgba, additive, normal, fillCanvas, radial, linear, gradientsSplit, glow, cone, grows, circle, polygonPath, strokeConvex } =
    typeof BoothTVDrawing !== 'undefined' ? BoothTVDrawing : require('./drawing.js');
  const { listRemove, spawnFirework } = typeof BoothTVPools !== 'undefined' ? BoothTVPools : require('./pools.js');
  const { BAND_COUNT } = typeof BoothTVAudioModel !== 'undefined' ? BoothTVAudioModel : require('./audio_model.js');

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
        if (gradientsSplit()) {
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

  const kitePoints = new Array(8);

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
        kitePoints[0] = cx + bx * c;
        kitePoints[1] = cy + bx * s;
        kitePoints[2] = cx + mx * c + wing * s;
        kitePoints[3] = cy + mx * s - wing * c;
        kitePoints[4] = cx + tip * c;
        kitePoints[5] = cy + tip * s;
        kitePoints[6] = cx + mx * c - wing * s;
        kitePoints[7] = cy + mx * s + wing * c;
        if (fill) {
          const c0 = hsl(hue, 100, 70, 0.05);
          const cMid = hsl(hue + 45, 98, 60, 0.30 + 0.25 * e);
          const c1 = hsl(hue + 95, 100, 74, 0.44 + 0.32 * e);
          if (gradientsSplit()) {
            kiteHalves(ctx, cx, cy, c, s, bx, mx, tip, wing, c0, cMid, c1);
          } else {
            polygonPath(ctx, kitePoints);
            ctx.fillStyle = linear(ctx, cx + bx * c, cy + bx * s, cx + tip * c, cy + tip * s, [0, c0, 0.55, cMid, 1, c1]);
            ctx.fill();
          }
        } else if (gradientsSplit()) {
          // The cheap way: side by side (strokeConvex in drawing.js).
          ctx.fillStyle = hsl(hue + 60, 100, 78, 0.45 + 0.35 * e);
          strokeConvex(ctx, kitePoints, ctx.lineWidth);
        } else {
          polygonPath(ctx, kitePoints);
          ctx.strokeStyle = hsl(hue + 60, 100, 78, 0.45 + 0.35 * e);
          ctx.stroke();
        }
      }
    }
  }

  // A kite's fill as two pieces cut across its axis at the gradient's middle stop, each with a
  // two-stop gradient (see splitsAt in drawing.js; the kites are painted additively). Points are
  // given along the axis (u) and across it (v), the axis turned by (c, s) around (cx, cy).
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
    // The disco dots orbit the ball, each a small square turned 45° that twinkles.
    dots(ctx, w, h, cx, cy, t, dt, e, eng) {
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
    },
    // The ball, clipped to its circle: a radial shine under rows of mirror tiles turning with
    // time, the ones on the back side left out.
    ball(ctx, cx, cy, R, t, compact) {
      ctx.save();
      try {
        circle(ctx, cx, cy, R);
        ctx.clip();
        ctx.fillStyle = radial(ctx, cx - 0.32 * R, cy - 0.32 * R, 0, cx, cy, R, [0, '#ffffff', 0.45, '#94a3b8', 1, '#1e293b']);
        ctx.fillRect(cx - R, cy - R, 2 * R, 2 * R);
        const rows = compact ? 6 : 9;
        const cols = compact ? 10 : 14;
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
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      const m = Math.min(w, h);
      const cx = 0.5 * w;
      const cy = 0.28 * h;
      const R = m * ((eng.compact ? 0.18 : 0.145) + 0.015 * P);
      additive(ctx);
      this.rays(ctx, w, h, t, e, eng);
      this.dots(ctx, w, h, cx, cy, t, dt, e, eng);

      normal(ctx);
      ctx.strokeStyle = 'rgba(220,230,255,0.45)';
      ctx.lineWidth = Math.max(1, 0.0025 * w);
      ctx.beginPath();
      ctx.moveTo(cx, 0);
      ctx.lineTo(cx, cy - R);
      ctx.stroke();
      this.ball(ctx, cx, cy, R, t, eng.compact);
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
    // The setting sun above the horizon hz, striped, clipped to the sky.
    sun(ctx, w, hz, m, P) {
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
    },
    // The floor below the horizon hz, additive: rows scrolling towards the viewer, lines
    // converging on the centre, and the glowing horizon line.
    grid(ctx, w, h, hz, t, e, P, compact) {
      additive(ctx);
      const scroll = mod(t * (0.65 + 0.85 * e), 1);
      const rows = compact ? 8 : 14;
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
      const V = compact ? 6 : 10;
      const near = compact ? 0.028 : 0.018;
      const far = compact ? 0.20 : 0.14;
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
    draw(ctx, w, h, t, dt, e, eng) {
      const P = eng.audio.pulse;
      const m = Math.min(w, h);
      const hz = 0.52 * h;

      const stars = eng.compact ? 16 : 45;
      const star = eng.compact ? 1 : 2;
      ctx.fillStyle = 'rgba(255, 240, 255, 0.55)';
      for (let i = 0; i < stars; i++) ctx.fillRect(frac(197.3 * i) * w, frac(83.7 * i) * 0.72 * hz, star, star);

      this.sun(ctx, w, hz, m, P);

      const lift = h * (0.9 + 0.25 * e);
      ctx.fillStyle = '#0b041f';
      ctx.beginPath();
      ctx.moveTo(0, hz);
      for (let i = 0; i < MOUNTAIN_X.length; i++) ctx.lineTo(MOUNTAIN_X[i] * w, hz - MOUNTAIN_Y[i] * lift);
      ctx.lineTo(w, hz);
      ctx.closePath();
      ctx.fill();

      this.grid(ctx, w, h, hz, t, e, P, eng.compact);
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

  return [neonSpectrum, hyperspaceTunnel, kaleidoscopeBurst, discoMirrorBall, bassShockwave,
    synthwaveGrid, electricPlasma, starfieldWarp, partyFireworks, virtualClubBeams];
})();

if (typeof module === 'object' && module && module.exports) module.exports = BoothTVDancePresets;
