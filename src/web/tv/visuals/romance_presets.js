'use strict';
// The Booth TV's six romance presets: calm, slow, dark and warm animations for first dances, toasts
// and dinner, drawn under the couple's names. They read neither the energy nor the beat, only
// simulated time, and share the pools and the preset form of the dance presets (dance_presets.js).
const BoothTVRomancePresets = (() => {
  const { mod, rgba, additive, normal, radial, linear, glow, circle } =
    typeof BoothTVDrawing !== 'undefined' ? BoothTVDrawing : require('./drawing.js');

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


  return [driftingRosePetals, floatingSkyLanterns, warmFairyLights, summerFireflies, moonlitWater, gentleSnowfall];
})();

if (typeof module === 'object' && module && module.exports) module.exports = BoothTVRomancePresets;
