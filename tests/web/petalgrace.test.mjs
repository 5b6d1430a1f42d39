import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const P = require(join(import.meta.dirname, '../../src/web/tv/petalgrace.js'));

test('splitCoupleNames: connectors, a trailing "wedding", single names', () => {
  const cases = [
    ['Corwin & Liesel', 'and', { name1: 'Corwin', name2: 'Liesel', connector: 'and', oneLine: 'Corwin and Liesel', isPair: true }],
    ['A & B & C', 'and', { name1: 'A', name2: 'B and C', connector: 'and', oneLine: 'A and B and C', isPair: true }],
    ['Ann AND Bo', '&', { name1: 'Ann', name2: 'Bo', connector: '&', oneLine: 'Ann & Bo', isPair: true }],
    ['Ann + Bo Wedding', ' AND ', { name1: 'Ann', name2: 'Bo', connector: 'and', oneLine: 'Ann and Bo', isPair: true }],
    ['The Smith WEDDING', '&', { name1: 'The Smith', name2: '', connector: '&', oneLine: 'The Smith', isPair: false }],
    ['Alexandra', '&', { name1: 'Alexandra', name2: '', connector: '&', oneLine: 'Alexandra', isPair: false }],
    ['Sandy Andrews', '&', { name1: 'Sandy Andrews', name2: '', connector: '&', oneLine: 'Sandy Andrews', isPair: false }],
    ['  ', '&', { name1: 'Corwin', name2: 'Liesel', connector: '&', oneLine: 'Corwin & Liesel', isPair: true }],
    ['& Bo', '&', { name1: '& Bo', name2: '', connector: '&', oneLine: '& Bo', isPair: false }],
  ];
  for (const [text, conn, want] of cases) assert.deepEqual(P.splitCoupleNames(text, conn), want, text);
});

test('formatDateTitleCase: ordinal suffixes stay lower case, every Unicode letter counts', () => {
  const cases = [
    ['DECEMBER 31ST, 2025', 'December 31st, 2025'],
    ['june 2nd 2026', 'June 2nd 2026'],
    ['3. MÄRZ 2026', '3. März 2026'],
    ['12 ÉTÉ', '12 Été'],
    ['  ', ''],
    ['', ''],
    ['saturday, the 1ST of may', 'Saturday, The 1st Of May'],
  ];
  for (const [input, want] of cases) assert.equal(P.formatDateTitleCase(input), want, input);
});

test('normalisers match the screen state', () => {
  assert.equal(P.normalizeFontStyle(' Dancing_Script '), 'dancing');
  assert.equal(P.normalizeFontStyle('ALEX_BRUSH'), 'alex_brush');
  assert.equal(P.normalizeFontStyle('comic'), 'classic_script');
  assert.equal(P.normalizeNameLayout('Slanted'), 'slanted');
  assert.equal(P.normalizeNameLayout('diagonal'), 'stacked');
  assert.equal(P.normalizeConnector(' AND '), 'and');
  assert.equal(P.normalizeConnector('+'), '&');
  for (const s of ['color_match', 'Wedding_Color', ' wedding_color_match ']) assert.equal(P.normalizeGraphicStyle(s), 'wedding_color_match');
  for (const s of ['', 'floral', 'petalgrace']) assert.equal(P.normalizeGraphicStyle(s), 'petalgrace');
});

test('buildBgURL: colours encoded, defaults, the original flag', () => {
  assert.equal(P.buildBgURL({}), '/api/tv/floral-bg.png?p=%23F5C2D1&s=%239AC2EA&orig=0');
  assert.equal(P.buildBgURL({ primaryColor: '#112233', secondaryColor: '#445566', originalFlowers: true }),
    '/api/tv/floral-bg.png?p=%23112233&s=%23445566&orig=1');
});

test('computeLayout: the stacked numbers grow with the name size', () => {
  const big = P.computeLayout({ coupleText: 'Corwin & Liesel', weddingDate: 'May 1', nameSizePercent: 250 });
  assert.equal(big.nameSize, 440);
  assert.ok(Math.abs(big.stepFactor - 0.992) < 1e-9, String(big.stepFactor));
  assert.equal(big.cssLineHeight, 1.132);
  assert.equal(big.connectorSize, Math.round(440 * 0.62));
  assert.equal(big.step, Math.round(440 * 0.992));

  const small = P.computeLayout({ fontStyle: 'tangerine', coupleText: 'A & B', weddingDate: 'May 1', nameSizePercent: 50 });
  assert.equal(small.nameSize, 112);
  const tiny = P.computeLayout({ fontStyle: 'tangerine', coupleText: 'A & B', weddingDate: 'May 1', nameSizePercent: 10 });
  assert.equal(tiny.nameSize, 112, '10 % counts as 50 %');

  // Stacked pair with a date, floral: names 176 px, step round(176 × 0.9) = 158.
  const d = P.computeLayout({ coupleText: 'A & B', weddingDate: 'May 1' });
  assert.equal(d.nameSize, 176);
  const namesHeight = 2 * 158 + Math.round(176 * 0.92);
  const top = 1080 * 0.48 - (namesHeight + 20 + 48) / 2;
  assert.equal(d.namesCenterY, Math.round(top + namesHeight / 2));
  assert.equal(d.dividerY, Math.round(top + namesHeight + 10));
  assert.equal(d.dateY, Math.round(top + namesHeight + 20 + 24));
  assert.equal(d.dateX, 960);
  assert.ok(Math.abs(d.nameSizeVw - 176 / 1920 * 100) < 1e-9);

  // Without a date the names sit at the stack centre and use the no-date column.
  const n = P.computeLayout({ coupleText: 'A & B', weddingDate: 'May 1', showWeddingDate: false });
  assert.equal(n.showDate, false);
  assert.equal(n.nameSize, 204);
  assert.equal(n.namesCenterY, 1080 * 0.48);
});

test('computeLayout: slanted and horizontal placements', () => {
  const floral = P.computeLayout({ nameLayout: 'slanted', coupleText: 'A & B', weddingDate: 'May 1' });
  assert.deepEqual([floral.dateX, floral.dateY, floral.dividerY, floral.dividerPct], [528, 734, 0, null]);
  assert.equal(floral.nameSize, 178);
  assert.equal(floral.connectorSize, Math.round(178 * 0.55));
  assert.deepEqual(floral.cascade.name1, { x: 36, y: 48 - 14.8, angle: -8 });
  assert.deepEqual(floral.cascade.connector, { x: 50, y: 48, angle: -5 });
  const cm = P.computeLayout({ nameLayout: 'slanted', graphicStyle: 'color_match', coupleText: 'A & B', weddingDate: 'May 1' });
  assert.deepEqual([cm.dateX, cm.dateY], [528, 745]);

  const single = P.computeLayout({ nameLayout: 'slanted', coupleText: 'Alexandra', weddingDate: 'May 1' });
  assert.equal(single.cascade.center, 44);
  assert.equal(single.namesCenterY, Math.round(1080 * 0.44));
  const want = Math.min(Math.round(1080 * 0.73), Math.round(single.namesCenterY + single.nameSize * 0.44 + 20 + 24));
  assert.equal(single.dateY, want);
  assert.equal(single.dividerY, Math.round(want - 24 - 10));

  const h = P.computeLayout({ nameLayout: 'horizontal', coupleText: 'A & B', weddingDate: '' });
  assert.equal(h.nameSize, 192);
  assert.equal(h.connectorSize, 192);
  assert.equal(h.stackCenterPct, 48.5);
  assert.equal(h.showDate, false);
});

test('computeLayout with a measure: names too wide for the frame get the largest size that fits', () => {
  // Every letter a quarter of the size either side of the centre.
  const measure = (text, size) => ({ left: 0.25 * size * text.length, right: 0.25 * size * text.length, ascent: 0.5 * size, descent: 0.2 * size });
  const long = 'Chloé Dupré and Matías Núñez';
  const cases = [
    // style, layout, couple, the size it gets (half the allowed width / quarter of the letters)
    ['wedding_color_match', 'horizontal', 'Ann & Bo', 168],
    ['wedding_color_match', 'horizontal', long, Math.floor(0.43 * 1920 / (0.25 * 28))],
    ['petalgrace', 'horizontal', long, Math.floor(0.32 * 1920 / (0.25 * 28))],
    ['petalgrace', 'stacked', 'Maximiliana Théodora & Bo', Math.floor(0.32 * 1920 / (0.25 * 20))],
    ['petalgrace', 'stacked', 'Ann & Bo', 176],
  ];
  for (const [graphicStyle, nameLayout, coupleText, want] of cases) {
    const opts = { graphicStyle, nameLayout, coupleText, weddingDate: 'June 6, 2026', connector: 'and' };
    const l = P.computeLayout(opts, measure);
    assert.equal(l.nameSize, want, `${graphicStyle} ${nameLayout} ${coupleText}`);
    assert.equal(l.nameSizeVw, want / 1920 * 100);
    if (nameLayout === 'stacked') assert.equal(l.step, Math.round(want * l.stepFactor));
  }
  assert.equal(P.computeLayout({ nameLayout: 'horizontal', coupleText: long, weddingDate: 'June 6, 2026' }).nameSize, 168, 'no measure, no fitting');
  // Turned pieces: their corners count, so a slanted name shrinks more than its width alone asks.
  const slanted = P.computeLayout({ nameLayout: 'slanted', coupleText: 'Anneliese-Margarethe & Jo', weddingDate: 'May 1' }, measure);
  assert.ok(slanted.nameSize < Math.floor((0.36 - 0.18) * 1920 / (0.25 * 20)), String(slanted.nameSize));
});

test('deriveColorMatchPalette: dark inputs lift the frame, greys stay neutral', () => {
  const dark = P.deriveColorMatchPalette('#1A2B5C');
  assert.equal(dark.darkInput, true);
  assert.notDeepEqual(dark.frame, dark.base);
  const light = P.deriveColorMatchPalette('#F5C2D1');
  assert.equal(light.darkInput, false);
  assert.deepEqual(light.frame, { r: 245, g: 194, b: 209 });
  const grey = P.deriveColorMatchPalette('#808080');
  for (const c of [grey.frame, grey.highlight]) assert.ok(c.r === c.g && c.g === c.b, JSON.stringify(c));
  assert.deepEqual(P.deriveColorMatchPalette('nonsense').base, { r: 245, g: 194, b: 209 });
  for (const k of ['center', 'middle', 'edge']) assert.ok(light[k].r + light[k].g + light[k].b < 3 * 70, k);
});
