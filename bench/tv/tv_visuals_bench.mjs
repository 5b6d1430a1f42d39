// Frame draw time of every Booth TV visual in headless Chromium at 1920x1080 (the loop is
// tv_frames.js, shared with the WebKitGTK run), in seven rounds of 100 frames. Prints p50 / p95 /
// max per preset against the 8 ms target.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { tvVisualsScript } from '../../tests/web/load.mjs';

const root = join(import.meta.dirname, '../..');
const require = createRequire(join(root, 'tests/e2e/package.json'));
const { chromium } = require('playwright-core');

const FRAMES = Number(process.env.TV_BENCH_FRAMES || 100);
const ROUNDS = Number(process.env.TV_BENCH_ROUNDS || 7);
const TARGET_MS = 8;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 } });
  await page.setContent('<!DOCTYPE html><html><body style="margin:0;background:#000"><canvas id="c" width="1920" height="1080"></canvas></body></html>');
  await page.addScriptTag({ content: tvVisualsScript() });
  await page.addScriptTag({ content: readFileSync(join(import.meta.dirname, 'tv_frames.js'), 'utf8') });
  console.log(await page.evaluate(([frames, target, rounds]) => window.tvFrameBench(frames, target, 'Booth TV visuals in headless Chromium', rounds), [FRAMES, TARGET_MS, ROUNDS]));
} finally {
  await browser.close();
}
