// A contact sheet of every Booth TV visual at equal inputs (seeded pools, 90 frames of loud music
// with a kick every half second, then one frame kept) at 1920x1080 in headless Chromium, to see
// that a change to the engine keeps the look. Writes one PNG per preset and a 4x4 sheet into the
// output folder; with a reference folder of an earlier run it prints each preset's mean and
// largest channel difference and writes the difference pictures. The engine is the script the
// program serves, joined from the sources, unless ENGINE_JS names another one (an earlier build's).
//   node bench/tv/tv_contact_sheet.mjs OUT_DIR [REFERENCE_DIR] [ENGINE_JS]
import { createRequire } from 'node:module';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { seeded } from '../../tests/web/recording_canvas.mjs';
import { installImagePixels } from '../../tests/e2e/lib/image_pixels.mjs';
import { tvVisualsScript } from '../../tests/web/load.mjs';

const root = join(import.meta.dirname, '../..');
const require = createRequire(join(root, 'tests/e2e/package.json'));
const { chromium } = require('playwright-core');
const [out, reference, engine] = process.argv.slice(2);
if (!out) throw new Error('usage: tv_contact_sheet.mjs OUT_DIR [REFERENCE_DIR] [ENGINE_JS]');
mkdirSync(out, { recursive: true });

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.setContent('<!DOCTYPE html><body style="margin:0"></body>');
  await installImagePixels(page);
  await page.addScriptTag({ content: engine ? readFileSync(engine, 'utf8') : tvVisualsScript() });
  await page.addScriptTag({ content: `window.seeded = ${seeded.toString()};` });
  const ids = await page.evaluate(() => [
    ...window.BoothTVVisuals.dancePresetIds.map((id) => ['dance', id]),
    ...window.BoothTVVisuals.romancePresetIds.map((id) => ['romance', id])]);
  const png = (b64) => Buffer.from(b64.replace(/^data:image\/png;base64,/, ''), 'base64');
  for (const [mode, id] of ids) {
    const b64 = await page.evaluate(([mode, id]) => {
      const c = document.createElement('canvas');
      c.width = 1920;
      c.height = 1080;
      const ctx = c.getContext('2d');
      const engine = window.BoothTVVisuals.createEngine({ random: window.seeded(7) });
      const dt = 1 / 60;
      let t = 0;
      for (let i = 0; i < 90; i++) {
        t += dt;
        const kick = t % 0.5 < 0.06;
        const input = mode === 'dance'
          ? { isPlaying: true, audioActive: true, audioLevel: 0.9, audioPeak: kick ? 0.98 : 0.6, audioBass: kick ? 0.95 : 0.35 }
          : { calmAmbient: true };
        const e = engine.stepAudio(t, dt, input);
        engine.draw(ctx, 1920, 1080, mode, id, mode === 'dance' ? 1.35 * t : t, mode === 'dance' ? 1.35 * dt : dt, e);
      }
      return c.toDataURL('image/png');
    }, [mode, id]);
    writeFileSync(join(out, `${id}.png`), png(b64));
  }
  const load = (dir, id) => 'data:image/png;base64,' + readFileSync(join(dir, `${id}.png`)).toString('base64');
  const sheet = await page.evaluate(async (frames) => {
    const c = document.createElement('canvas');
    c.width = 1920;
    c.height = 1080;
    const ctx = c.getContext('2d');
    for (let i = 0; i < frames.length; i++) {
      const img = new Image();
      img.src = frames[i];
      await img.decode();
      ctx.drawImage(img, (i % 4) * 480, Math.floor(i / 4) * 270, 480, 270);
    }
    return c.toDataURL('image/png');
  }, ids.map(([, id]) => load(out, id)));
  writeFileSync(join(out, 'sheet.png'), png(sheet));
  if (reference) {
    console.log('preset'.padEnd(26) + 'mean'.padStart(8) + 'max'.padStart(6) + '  >8 levels');
    for (const [, id] of ids) {
      if (!existsSync(join(reference, `${id}.png`))) continue;
      const r = await page.evaluate(async ([a, b]) => {
        const data = await Promise.all([a, b].map((src) => imagePixels(src)));
        const d = new ImageData(data[0].width, data[0].height);
        let sum = 0;
        let max = 0;
        let over = 0;
        for (let i = 0; i < d.data.length; i += 4) {
          let px = 0;
          for (let k = 0; k < 3; k++) {
            const v = Math.abs(data[0].data[i + k] - data[1].data[i + k]);
            sum += v;
            px = Math.max(px, v);
          }
          max = Math.max(max, px);
          if (px > 8) over++;
          d.data[i] = d.data[i + 1] = d.data[i + 2] = Math.min(255, px * 8);
          d.data[i + 3] = 255;
        }
        const c = document.createElement('canvas');
        c.width = d.width;
        c.height = d.height;
        c.getContext('2d').putImageData(d, 0, 0);
        return { mean: sum / (3 * d.width * d.height), max, over: over / (d.width * d.height), diff: c.toDataURL('image/png') };
      }, [load(reference, id), load(out, id)]);
      writeFileSync(join(out, `${id}.diff.png`), png(r.diff));
      console.log(id.padEnd(26) + r.mean.toFixed(2).padStart(8) + String(r.max).padStart(6) + `  ${(100 * r.over).toFixed(2)} %`);
    }
  }
} finally {
  await browser.close();
}
