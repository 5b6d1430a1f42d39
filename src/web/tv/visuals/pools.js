'use strict';
// The particle pools of the Booth TV visuals, shared by the dance and romance presets: fixed arrays
// filled with random values once when an engine is created, the two capped lists that beats and
// presets add to (shock rings, firework sparks), and the firework burst that fills the sparks list.
const BoothTVPools = (() => {
  const { TAU } = typeof BoothTVDrawing !== 'undefined' ? BoothTVDrawing : require('./drawing.js');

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

  // A burst of sparks from one random point, more and faster ones with more energy; none while the
  // list is near its cap.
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

  return { createPools, listRemove, spawnFirework };
})();

if (typeof module === 'object' && module && module.exports) module.exports = BoothTVPools;
