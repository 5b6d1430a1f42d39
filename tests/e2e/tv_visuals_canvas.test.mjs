// The Booth TV visual engine in headless Chromium (no program needed): on a large canvas the
// backdrops come from pictures painted once (or with the glows), the glows from a quarter-size
// layer, outlines from a layer of their own and large gradients in pieces; the frames must look
// like the ones painted the plain way, pixel for pixel within a few levels of rounding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { tvVisualsScript } from '../web/load.mjs';

const here = import.meta.dirname;

function whyNot() {
  if (!existsSync('/usr/bin/chromium')) return '/usr/bin/chromium is not installed';
  if (!existsSync(join(here, 'node_modules', 'playwright-core'))) return 'tests/e2e/node_modules is missing';
  return null;
}

// Runs fn with a blank page of a fresh browser that holds the visual engine.
async function onEnginePage(fn) {
  const { launchBrowser } = await import('./lib/harness.mjs');
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setContent('<!DOCTYPE html><body></body>');
    await page.addScriptTag({ content: tvVisualsScript() });
    await fn(page);
  } finally {
    await browser.close();
  }
}

test('cached backdrops and the glow layer paint what direct painting paints', { skip: whyNot() || false }, async () => {
  await onEnginePage(async (page) => {
    const { seeded } = await import('../web/recording_canvas.mjs');
    await page.addScriptTag({ content: `window.seeded = ${seeded.toString()};` });
    const diffs = await page.evaluate(() => {
      const V = window.BoothTVVisuals;
      const seeded = window.seeded;
      const out = {};
      const all = [...V.dancePresetIds.map((id) => ['dance', id]), ...V.romancePresetIds.map((id) => ['romance', id])];
      for (const [mode, id] of all) {
        const frames = [];
        for (const cacheBackdrops of [true, false]) {
          const c = document.createElement('canvas');
          c.width = 960;
          c.height = 540;
          const ctx = c.getContext('2d');
          const engine = V.createEngine({ random: seeded(5), cacheBackdrops });
          let t = 0;
          for (let i = 0; i < 30; i++) {
            t += 1 / 60;
            const kick = t % 0.5 < 0.06;
            const input = mode === 'dance'
              ? { isPlaying: true, audioLevel: 0.7, audioPeak: kick ? 0.98 : 0.5, audioBass: kick ? 0.95 : 0.3 }
              : { calmAmbient: true };
            engine.draw(ctx, 960, 540, mode, id, t, 1 / 60, engine.stepAudio(t, 1 / 60, input));
          }
          frames.push(ctx.getImageData(0, 0, 960, 540).data);
        }
        let max = 0;
        let sum = 0;
        let n = 0;
        for (let i = 0; i < frames[0].length; i++) {
          if ((i & 3) === 3) continue;
          const d = Math.abs(frames[0][i] - frames[1][i]);
          if (d > max) max = d;
          sum += d;
          n++;
        }
        out[id] = { max, mean: sum / n };
      }
      return out;
    });
    const glowing = ['kaleidoscope_burst', 'electric_plasma', 'virtual_club_beams'];
    for (const [id, d] of Object.entries(diffs)) {
      if (glowing.includes(id)) {
        // Quarter-size glows differ at their edges only.
        assert.ok(d.mean < 3, `${id}: mean difference ${d.mean}`);
      } else {
        assert.ok(d.max <= 4, `${id}: largest difference ${d.max}`);
      }
    }
  });
});

// Outlines of convex shapes drawn as one piece per side must look like the canvas's own stroke:
// as much light, and no pixel far off (soft edges are rounded a little differently, and a faint
// line shows where two pieces meet); where a corner is too sharp for a mitre the shape is stroked
// as usual, pixel for pixel.
test('convex outlines drawn side by side look like a stroke', { skip: whyNot() || false }, async () => {
  await onEnginePage(async (page) => {
    const results = await page.evaluate(() => {
      // A top-level binding of the classic script, not a property of window.
      const { strokeConvex } = BoothTVDrawing;
      const shapes = {
        // A kick-frame kite, partly off the canvas.
        kite: [[180, 200], [520, 40], [760, 210], [520, 380]],
        square: [[100, 100], [400, 100], [400, 350], [100, 350]],
        triangle: [[50, 300], [600, 220], [400, 390]],
        // The corner at (20, 200) is sharper than the mitre limit allows.
        'needle, stroked as usual': [[20, 200], [700, 190], [700, 215]],
      };
      const out = {};
      for (const [name, points] of Object.entries(shapes)) {
        const frames = [];
        for (const sides of [false, true]) {
          const c = document.createElement('canvas');
          c.width = 720;
          c.height = 400;
          const ctx = c.getContext('2d', { alpha: false });
          const colour = 'hsla(300,100%,78%,0.8)';
          if (sides) {
            ctx.fillStyle = colour;
            strokeConvex(ctx, points.flat(), 4.32);
          } else {
            ctx.strokeStyle = colour;
            ctx.lineWidth = 4.32;
            ctx.beginPath();
            for (const [x, y] of points) ctx.lineTo(x, y);
            ctx.closePath();
            ctx.stroke();
          }
          frames.push(ctx.getImageData(0, 0, 720, 400).data);
        }
        const light = [0, 0];
        let max = 0;
        for (let i = 0; i < frames[0].length; i += 4) {
          for (let k = 0; k < 3; k++) {
            light[0] += frames[0][i + k];
            light[1] += frames[1][i + k];
            max = Math.max(max, Math.abs(frames[0][i + k] - frames[1][i + k]));
          }
        }
        out[name] = { light, max };
      }
      return out;
    });
    for (const [name, { light, max }] of Object.entries(results)) {
      assert.ok(light[0] > 1e6, `${name}: the stroke drew too little (${light[0]})`);
      const ratio = light[1] / light[0];
      assert.ok(ratio > 0.95 && ratio < 1.05, `${name}: ${ratio.toFixed(3)} times the stroke's light`);
      if (name.startsWith('needle')) assert.equal(max, 0, `${name}: largest difference ${max}`);
      else assert.ok(max <= 96, `${name}: largest difference ${max}`);
    }
  });
});
