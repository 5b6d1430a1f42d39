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

test('cached backdrops and the glow layer paint what direct painting paints', { skip: whyNot() || false }, async () => {
  const { launchBrowser } = await import('./lib/harness.mjs');
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setContent('<!DOCTYPE html><body></body>');
    await page.addScriptTag({ content: tvVisualsScript() });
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
  } finally {
    await browser.close();
  }
});
