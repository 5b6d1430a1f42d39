// The couple's names on the generated wedding graphic, against the real program at 1920×1080: in
// the live "/tv" text and in the picture the composer exports, names that would run over the
// colour-match frame or into the floral card's flowers shrink until they fit, and names that fit
// keep the typography table's sizes. Extents are measured on the drawn pixels (with the names
// against without them).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { startWorld, startProgram, launchBrowser, missingBrowserTools, waitFor, postCommand } from './lib/harness.mjs';
import { installImagePixels, pngDataUrl } from './lib/image_pixels.mjs';

const P = createRequire(import.meta.url)('../../src/web/tv/petalgrace.js');
const shots = join(import.meta.dirname, 'test-results');
const whyNot = missingBrowserTools;
const W = 1920;

// Where ink may go, in pixels: inside the colour-match inner frame lines, or inside the floral
// card's plain centre.
const BOUNDS = { wedding_color_match: [0.058 * W, 0.942 * W], petalgrace: [0.18 * W, 0.82 * W] };
const LONG = 'Chloé Dupré and Matías Núñez';

// style, layout, couple text, and the table's name size when the names fit (null: too long).
const CASES = [
  ['wedding_color_match', 'horizontal', LONG, null],
  ['petalgrace', 'horizontal', LONG, null],
  ['petalgrace', 'stacked', 'Maximiliana Théodora & Bartholomé Ávila', null],
  ['wedding_color_match', 'slanted', 'Anneliese-Margarethe & Jo', null],
  ['petalgrace', 'horizontal', 'Corwin & Liesel', 168],
  ['wedding_color_match', 'stacked', 'Corwin & Liesel', 176],
  ['petalgrace', 'slanted', 'Ann & Bo', 178],
];

let world, program, browser, page, base;

const post = (path, body) => postCommand(base, path, body);

before(async () => {
  if (whyNot()) return;
  mkdirSync(shots, { recursive: true });
  world = await startWorld();
  program = await startProgram(world);
  base = program.url.replace(/\/$/, '');
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: W, height: 1080 }, deviceScaleFactor: 1 });
  page.on('pageerror', (e) => { throw e; });
  await installImagePixels(page);
  await page.goto(`${base}/tv`);
});

after(async () => {
  await browser?.close();
  if (program) {
    program.proc.kill('SIGTERM');
    await program.exited;
  }
  await world?.stop();
});

// The leftmost and rightmost columns where two pictures (RGBA, 1920 wide) differ by more than
// anti-aliasing and shadows do, outside the rectangle `skip` when one is given; runs in the page.
function inkColumns(a, b, skip) {
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = 0; i < a.length; i += 4) {
    const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2]));
    if (d < 100) continue;
    const x = (i / 4) % 1920;
    const y = Math.floor(i / 4 / 1920);
    if (skip && x >= skip[0] && x <= skip[2] && y >= skip[1] && y <= skip[3]) continue;
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }
  return [lo, hi];
}

// The ink columns of the names on the screen: a screenshot with them against one without them.
async function liveInk(name, stackSel) {
  const hide = (sel, v) => page.evaluate(({ sel, v }) => {
    for (const el of document.querySelectorAll(`${sel} .name, ${sel} .connector`)) el.style.visibility = v;
  }, { sel, v });
  const shown = await page.screenshot({ path: join(shots, `${name}.png`) });
  await hide(stackSel, 'hidden');
  const bare = await page.screenshot();
  await hide(stackSel, '');
  return page.evaluate(async ({ srcs, ink }) => {
    const data = await Promise.all(srcs.map(async (src) => (await imagePixels(src)).data));
    return eval(`(${ink})`)(data[0], data[1]);
  }, { srcs: [pngDataUrl(shown), pngDataUrl(bare)], ink: inkColumns.toString() });
}

test('long names shrink inside the frame, names that fit keep their sizes, live and exported alike', { skip: whyNot() || false }, async () => {
  for (const [style, layout, couple, tableSize] of CASES) {
    const what = `${style} ${layout} "${couple}"`;
    const opts = {
      graphicStyle: style, coupleText: couple, weddingDate: 'June 6, 2026', showWeddingDate: true, nameSizePercent: 100,
      fontStyle: 'classic_script', nameLayout: layout, connector: 'and', primaryColor: '#F5C2D1', secondaryColor: '#9AC2EA',
    };
    await post('/api/project/setup', {
      name: couple, weddingDate: opts.weddingDate, primaryColorHex: opts.primaryColor, secondaryColorHex: opts.secondaryColor,
      syncUplightColor: false, hasFloralOptions: true, originalFlowers: false, showWeddingDate: true,
      nameSizePercent: 100, fontStyle: 'classic_script', nameLayout: layout, connector: 'and', graphicStyle: style,
    });
    const layerId = style === 'petalgrace' ? 'floralLayer' : 'colorMatchLayer';
    const stackSel = style === 'petalgrace' ? '#floralStack' : '#colorMatchStack';
    const names = P.splitCoupleNames(couple, 'and');
    const firstName = layout === 'horizontal' ? names.oneLine : names.name1;
    await waitFor(`${what} on the screen`, () => page.evaluate(({ layerId, stackSel, firstName }) => {
      const img = document.getElementById('floralBgImg');
      return document.querySelector(`${stackSel} .name1`).textContent === firstName &&
        getComputedStyle(document.getElementById(layerId)).opacity === '1' &&
        (layerId !== 'floralLayer' || (img.complete && img.naturalWidth === 1920));
    }, { layerId, stackSel, firstName }));

    const live = await liveInk(`tv-names-${style}-${layout}-${tableSize ?? 'long'}`, stackSel);

    // The exported picture: the composer's graphic against its background alone.
    const exported = await page.evaluate(async ({ opts, ink }) => {
      const P = window.Petalgrace;
      const full = document.createElement('canvas');
      await P.render(full, opts);
      const bg = document.createElement('canvas');
      bg.width = 1920;
      bg.height = 1080;
      const ctx = bg.getContext('2d');
      const layout = P.computeLayout(opts, P.measureInk);
      if (layout.style === 'wedding_color_match') {
        P.drawColorMatchBackdrop(ctx, 1920, 1080, opts.primaryColor, layout.showDate, layout.dividerPct);
      } else {
        const img = new Image();
        img.src = P.buildBgURL(opts);
        await img.decode();
        ctx.drawImage(img, 0, 0, 1920, 1080);
      }
      // The picture also holds the date, which the live measure leaves out.
      const date = [layout.dateX - 320, layout.dateY - 36, layout.dateX + 320, layout.dateY + 36];
      const columns = eval(`(${ink})`)(full.getContext('2d').getImageData(0, 0, 1920, 1080).data, ctx.getImageData(0, 0, 1920, 1080).data, date);
      return { columns, nameSize: layout.nameSize, tableSize: P.computeLayout(opts).nameSize };
    }, { opts, ink: inkColumns.toString() });
    const drawn = exported.columns;
    const liveSize = await page.evaluate((sel) => parseFloat(getComputedStyle(document.querySelector(`${sel} .name1`)).fontSize), stackSel);

    const [left, right] = BOUNDS[style];
    for (const [where, [lo, hi]] of [['live', live], ['exported', drawn]]) {
      assert.ok(lo >= left && hi <= right, `${what}, ${where}: ink from ${lo} to ${hi}, allowed ${left}..${right}`);
    }
    assert.ok(Math.abs(live[0] - drawn[0]) <= 12 && Math.abs(live[1] - drawn[1]) <= 12,
      `${what}: live ink ${live} and exported ink ${drawn} match`);
    assert.ok(Math.abs(liveSize - exported.nameSize) < 0.5, `${what}: live size ${liveSize}, exported ${exported.nameSize}`);
    if (tableSize === null) assert.ok(exported.nameSize < exported.tableSize, `${what}: ${exported.nameSize} px, smaller than the table's ${exported.tableSize}`);
    else assert.deepEqual([exported.nameSize, exported.tableSize], [tableSize, tableSize], `${what}: the table's size`);
  }
});
