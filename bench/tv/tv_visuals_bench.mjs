// Frame draw time of every Booth TV visual in headless Chromium at 1920x1080, with a loud
// synthetic input (level 0.9, a kick every half second), over 300 frames after a short warm-up.
// Each frame is the preset's draw plus a one-pixel read-back, which makes the canvas finish
// painting inside the measured time. Prints p50 / p95 / max per preset against the 8 ms target.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const root = join(import.meta.dirname, '../..');
const require = createRequire(join(root, 'tests/e2e/package.json'));
const { chromium } = require('playwright-core');
const engineSource = readFileSync(join(root, 'src/web/tv/tv_visuals.js'), 'utf8');

const FRAMES = Number(process.env.TV_BENCH_FRAMES || 300);
const TARGET_MS = 8;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.setContent('<!DOCTYPE html><html><body style="margin:0;background:#000"><canvas id="c" width="1920" height="1080"></canvas></body></html>');
  await page.addScriptTag({ content: engineSource });
  const results = await page.evaluate(async (frames) => {
    const V = window.BoothTVVisuals;
    const canvas = document.getElementById('c');
    const ctx = canvas.getContext('2d');
    const all = [...V.dancePresetIds.map((id) => ['dance', id]), ...V.romancePresetIds.map((id) => ['romance', id])];
    const dt = 1 / 60;
    const input = (t) => {
      const kick = t % 0.5 < 0.06;
      return { isPlaying: true, audioActive: true, audioLevel: 0.9, audioPeak: kick ? 0.98 : 0.6, audioBass: kick ? 0.95 : 0.35, reactivity: 100 };
    };
    const out = [];
    for (const [mode, id] of all) {
      const engine = V.createEngine({ compact: false });
      let t = 0;
      const times = [];
      for (let i = 0; i < frames + 30; i++) {
        t += dt;
        const e = mode === 'dance' ? engine.stepAudio(t, dt, input(t)) : engine.stepAudio(t, dt, { calmAmbient: true });
        const start = performance.now();
        engine.draw(ctx, 1920, 1080, mode, id, mode === 'dance' ? t * 1.35 : t, mode === 'dance' ? dt * 1.35 : dt, e);
        ctx.getImageData(0, 0, 1, 1);
        const took = performance.now() - start;
        if (i >= 30) times.push(took);
        if (i % 30 === 0) await new Promise((r) => requestAnimationFrame(r));
      }
      times.sort((a, b) => a - b);
      const q = (p) => times[Math.min(times.length - 1, Math.floor(p * times.length))];
      out.push({ mode, id, p50: q(0.5), p95: q(0.95), max: times[times.length - 1], failures: engine.failures });
    }
    return out;
  }, FRAMES);
  console.log(`Booth TV visuals, 1920x1080, ${FRAMES} frames each, draw + read-back (ms); target p95 < ${TARGET_MS}`);
  console.log('preset'.padEnd(32) + 'p50'.padStart(8) + 'p95'.padStart(8) + 'max'.padStart(8));
  let worst = 0;
  for (const r of results) {
    worst = Math.max(worst, r.p95);
    const flag = r.p95 < TARGET_MS ? '' : '  over target';
    const fail = r.failures ? `  (${r.failures} frames failed)` : '';
    console.log(`${r.mode}/${r.id}`.padEnd(32) + r.p50.toFixed(2).padStart(8) + r.p95.toFixed(2).padStart(8) + r.max.toFixed(2).padStart(8) + flag + fail);
  }
  console.log(`worst p95: ${worst.toFixed(2)} ms`);
} finally {
  await browser.close();
}
