// The Booth TV page against the real program (browser mode, one start for the whole file): the
// floral wedding graphic with its fonts, the custom graphic and the slideshow from the project's
// Booth TV folders, blackout, whiteout and the dimmer, checked by pixel probes of screenshots; and
// the wedding graphic rendered by the composer script and stored by the program.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { startWorld, startProgram, launchBrowser, missingBrowserTools, waitFor, rgbPng, postCommand } from './lib/harness.mjs';
import { installImagePixels, pngDataUrl } from './lib/image_pixels.mjs';

const shots = join(import.meta.dirname, 'test-results');

const whyNot = missingBrowserTools;

// A solid-colour PNG of w×h.
const solidPng = (w, h, rgb) => rgbPng(w, h, () => rgb);

let world, program, browser, page, probe, base;

const post = (path, body) => postCommand(base, path, body);

async function tvState() {
  return (await (await fetch(base + '/api/tv/state')).json()).tv;
}

// The screenshot's pixels at points given as fractions of the viewport.
async function pixels(name, points) {
  const png = await page.screenshot({ path: join(shots, `${name}.png`) });
  return probe.evaluate(async ({ src, points }) => {
    const img = await imagePixels(src);
    return points.map(([fx, fy]) => {
      const at = (Math.floor(fy * img.height) * img.width + Math.floor(fx * img.width)) * 4;
      return Array.from(img.data.slice(at, at + 3));
    });
  }, { src: pngDataUrl(png), points });
}

// How many sampled pixels of a grid over a region are near-black ink.
async function inkIn(name, [x0, y0, x1, y1]) {
  const points = [];
  for (let i = 0; i <= 40; i++) for (let j = 0; j <= 20; j++) points.push([x0 + (x1 - x0) * i / 40, y0 + (y1 - y0) * j / 20]);
  const px = await pixels(name, points);
  return px.filter(([r, g, b]) => r < 90 && g < 90 && b < 90).length;
}

// Waits until the page's fades are over: every layer fully shown or fully gone as its class says,
// and the cover (blackout, whiteout or none) fully drawn.
function fadesOver() {
  return waitFor('the fades to end', () => page.evaluate(() => {
    const layersDone = Array.from(document.querySelectorAll('.layer'))
      .every((l) => getComputedStyle(l).opacity === (l.classList.contains('visible') ? '1' : '0'));
    const cover = document.getElementById('overrideLayer');
    const c = getComputedStyle(cover);
    const want = { blackout: 'rgb(0, 0, 0)', whiteout: 'rgb(255, 255, 255)' }[cover.className];
    return layersDone && (want ? c.opacity === '1' && c.backgroundColor === want : c.opacity === '0');
  }));
}

// Asks for a cover and waits until the page has drawn it.
async function cover(override) {
  await post('/api/tv/override', { override });
  await waitFor(`the cover "${override}"`, () => page.evaluate((o) => document.getElementById('overrideLayer').className === o, override));
  await fadesOver();
}

const near = (a, b, tol) => a.every((v, i) => Math.abs(v - b[i]) <= tol);

before(async () => {
  if (whyNot()) return;
  mkdirSync(shots, { recursive: true });
  world = await startWorld();
  program = await startProgram(world);
  base = program.url.replace(/\/$/, '');
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 960, height: 540 } });
  probe = await browser.newPage();
  await installImagePixels(probe);
  page.on('pageerror', (e) => { throw e; });
  // A console page keeps the program's presence; the test drives it through the API instead.
  await post('/api/tv/brightness', { brightness: 100 });
});

after(async () => {
  await browser?.close();
  if (program) {
    program.proc.kill('SIGTERM');
    await program.exited;
  }
  await world?.stop();
});

test('the floral wedding graphic shows the names in the six fonts over the recoloured card', { skip: whyNot() || false }, async () => {
  await page.goto(`${base}/tv`);
  assert.equal(await page.title(), 'Booth TV — Vowcaster');
  await waitFor('the floral background', () => page.evaluate(() => {
    const img = document.getElementById('floralBgImg');
    return document.getElementById('floralLayer').classList.contains('visible') && img.complete && img.naturalWidth === 1920;
  }));
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    await window.Petalgrace.ensureFonts();
    return ['ClassicScript', 'Dancing', 'AlexBrush', 'Corinthia', 'Tangerine']
      .map((f) => [f, document.fonts.check(`48px ${f}`)])
      .concat([['FloralDateSerif', document.fonts.check('600 48px FloralDateSerif')]]);
  });
  for (const [family, loaded] of fonts) assert.ok(loaded, `${family} is loaded`);
  assert.equal(await page.evaluate(() => document.body.classList.contains('live-tv')), true, 'the pointer is hidden');
  await fadesOver();
  const names = await page.evaluate(() => Array.from(document.querySelectorAll('#floralStack > div')).map((d) => d.textContent));
  assert.deepEqual(names.slice(0, 3), ['Corwin', '&', 'Liesel']);
  assert.ok(await inkIn('tv-floral', [0.3, 0.25, 0.7, 0.7]) > 25, 'the names are written in the centre');
  // The border holds pink flowers (red above green and blue) on the cream card.
  const border = await pixels('tv-floral', Array.from({ length: 60 }, (_, i) => [0.02 + (i % 12) * 0.08, 0.03 + Math.floor(i / 12) * 0.02]));
  assert.ok(border.some(([r, g, b]) => r > 200 && r - g > 40 && r - b > 15), `pink flowers in the border: ${JSON.stringify(border.slice(0, 8))}`);

  // New wedding colours recolour the flowers: the border stops being pink.
  await post('/api/project/setup', { primaryColorHex: '#1E8C7E', secondaryColorHex: '#7A2E9C', weddingDate: 'march 3RD, 2026', syncUplightColor: false });
  await waitFor('the new background', () => page.evaluate(() => {
    const img = document.getElementById('floralBgImg');
    return img.src.includes('p=%231E8C7E') && img.complete && img.naturalWidth === 1920;
  }));
  await waitFor('the new date', () => page.evaluate(() => document.querySelector('#floralStack .date').textContent === 'March 3rd, 2026'));
  await page.evaluate(() => document.getElementById('floralBgImg').decode());
  const teal = await pixels('tv-floral-teal', Array.from({ length: 60 }, (_, i) => [0.02 + (i % 12) * 0.08, 0.03 + Math.floor(i / 12) * 0.02]));
  assert.ok(!teal.some(([r, g, b]) => r > 200 && r - g > 40 && r - b > 15), 'no pink left in the border');
  assert.ok(teal.some(([r, g, b]) => g - r > 30 && b - r > 10), 'teal flowers instead');
});

test('blackout, whiteout and the dimmer cover the screen', { skip: whyNot() || false }, async () => {
  const centre = [[0.5, 0.12], [0.1, 0.5], [0.9, 0.9]];
  await cover('blackout');
  for (const p of await pixels('tv-blackout', centre)) assert.ok(near(p, [0, 0, 0], 2), `black: ${p}`);
  await cover('whiteout');
  for (const p of await pixels('tv-whiteout', centre)) assert.ok(near(p, [255, 255, 255], 2), `white: ${p}`);
  await cover('');
  const [bright] = await pixels('tv-bright', [[0.5, 0.12]]);
  await post('/api/tv/brightness', { brightness: 20 });
  await waitFor('the dimmer', () => page.evaluate(() => getComputedStyle(document.getElementById('dimmerLayer')).opacity === '0.8'));
  const [dim] = await pixels('tv-dimmed', [[0.5, 0.12]]);
  for (let i = 0; i < 3; i++) assert.ok(Math.abs(dim[i] - bright[i] * 0.2) <= 6, `20 % of ${bright}: ${dim}`);
  await post('/api/tv/brightness', { brightness: 100 });
});

test('the custom graphic and the slideshow come from the project\'s Booth TV folders', { skip: whyNot() || false }, async () => {
  const state = await post('/api/project/create', { name: 'Ann & Bo' });
  const root = state.project.rootDir;
  assert.ok(root, 'a project is open');
  mkdirSync(join(root, '09_TV_Display', 'Graphic'), { recursive: true });
  writeFileSync(join(root, '09_TV_Display', 'Graphic', 'card.png'), solidPng(64, 36, [20, 160, 60]));
  await post('/api/tv/mode', { mode: 'graphic' });
  assert.equal((await tvState()).graphicName, 'card.png');
  await waitFor('the custom graphic', () => page.evaluate(() => {
    const img = document.getElementById('graphicImg');
    return document.getElementById('graphicLayer').classList.contains('visible') && img.complete && img.naturalWidth === 64;
  }));
  await fadesOver();
  const [green] = await pixels('tv-custom-graphic', [[0.5, 0.5]]);
  assert.ok(near(green, [20, 160, 60], 6), `the custom graphic fills the screen: ${green}`);

  const slides = join(root, '09_TV_Display', 'Slideshow');
  mkdirSync(slides, { recursive: true });
  writeFileSync(join(slides, 'a.png'), solidPng(32, 18, [220, 30, 30]));
  writeFileSync(join(slides, 'b.png'), solidPng(32, 18, [30, 40, 220]));
  await post('/api/project/setup', {
    slideSeconds: 3, name: 'Ann & Bo', weddingDate: '', primaryColorHex: '#F5C2D1', secondaryColorHex: '#9AC2EA', syncUplightColor: false,
  });
  await post('/api/tv/mode', { mode: 'slideshow' });
  assert.equal((await tvState()).slideshowCount, 2);
  const seen = new Set();
  await waitFor('both photos in turn', async () => {
    const [p] = await pixels('tv-slideshow', [[0.5, 0.5]]);
    if (near(p, [220, 30, 30], 12)) seen.add('red');
    if (near(p, [30, 40, 220], 12)) seen.add('blue');
    return seen.size === 2;
  }, { timeoutMs: 15000, everyMs: 400 });
});

test('the composer script renders the graphic the program stores for the project', { skip: whyNot() || false }, async () => {
  const status = await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    await window.Petalgrace.render(canvas, {
      graphicStyle: 'petalgrace', coupleText: 'Ann & Bo', weddingDate: 'May 1, 2026', nameLayout: 'slanted',
      primaryColor: '#1E8C7E', secondaryColor: '#7A2E9C',
    });
    const blob = await new Promise((r) => canvas.toBlob(r, 'image/png'));
    const r = await fetch('/api/tv/save-generated-graphic', { method: 'POST', body: blob });
    return [canvas.width, canvas.height, r.status];
  });
  assert.deepEqual(status, [1920, 1080, 200]);
  const tv = await tvState();
  assert.match(tv.generatedPath, /09_TV_Display\/Graphic\/wedding_graphic\.png$/);
  const stored = readFileSync(tv.generatedPath);
  assert.equal(stored.subarray(1, 4).toString('latin1'), 'PNG');
  assert.equal(stored.readUInt32BE(16), 1920);
  assert.equal(stored.readUInt32BE(20), 1080);
});
