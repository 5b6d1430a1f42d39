import test from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const R = require(join(import.meta.dirname, '../../src/web/tv/page/tv_rules.js'));
const P = require(join(import.meta.dirname, '../../src/web/tv/petalgrace.js'));

test('chooseContent: custom image, generated graphic, slideshow, visuals', () => {
  const cases = [
    ['graphic', { useCustomGraphic: true, graphicPath: '/a.png' }, 'image'],
    ['graphic', { useCustomGraphic: true, graphicPath: '' }, 'generated'],
    ['graphic', { useCustomGraphic: false, graphicPath: '/a.png' }, 'generated'],
    ['floral', { useCustomGraphic: true, graphicPath: '/a.png' }, 'generated'],
    ['slideshow', { slideshowCount: 2 }, 'slideshow'],
    ['slideshow', { slideshowCount: 0 }, 'none'],
    ['dance', {}, 'visuals'],
    ['romance', {}, 'visuals'],
  ];
  for (const [mode, tv, want] of cases) assert.equal(R.chooseContent(mode, tv), want, `${mode} ${JSON.stringify(tv)}`);
});

test('dimmer and override: forceMode switches both off, an override zeroes the dimmer', () => {
  const cases = [
    ['', { brightness: 20 }, '', '0.800'],
    ['', { brightness: 5 }, '', '0.800'],
    ['', { brightness: 0 }, '', '0.000'],
    ['', { brightness: 150 }, '', '0.000'],
    ['', { brightness: 65 }, '', '0.350'],
    ['', { brightness: 20, screenOverride: 'blackout' }, 'blackout', '0.000'],
    ['', { brightness: 20, screenOverride: 'whiteout' }, 'whiteout', '0.000'],
    ['', { brightness: 20, screenOverride: 'grey' }, '', '0.800'],
    ['floral', { brightness: 20, screenOverride: 'blackout' }, '', '0.000'],
  ];
  for (const [force, tv, cls, opacity] of cases) {
    assert.equal(R.overrideClass(force, tv), cls, JSON.stringify(tv));
    assert.equal(R.dimmerOpacity(force, tv), opacity, JSON.stringify(tv));
  }
});

test('slideshow timing and keys', () => {
  assert.equal(R.slidePeriodMs(3), 3000);
  assert.equal(R.slidePeriodMs(1), 2000, 'an invalid second a slide still waits 2 s');
  assert.equal(R.slidePeriodMs(undefined), 6000);
  const tv = { slideshowDir: '/p', slideshowCount: 2, mediaRevision: 4, slideSeconds: 6 };
  assert.equal(R.slideshowKey(tv), '/p|2|4|6');
  assert.notEqual(R.slideshowKey({ ...tv, mediaRevision: 5 }), R.slideshowKey(tv));
});

test('graphic keys change with every option and default like the state', () => {
  const base = R.graphicOptionsFromState({ coupleText: 'A & B', weddingDate: 'May 1', primaryColor: '#F5C2D1' });
  assert.equal(base.graphicStyle, 'petalgrace');
  assert.equal(base.fontStyle, 'classic_script');
  const k = R.graphicKey(base);
  assert.equal(R.graphicKey({ ...base, nameSizePercent: 100 }), k, 'a missing size is 100');
  for (const change of [{ coupleText: 'A & C' }, { primaryColor: '#000000' }, { showWeddingDate: false }, { originalFlowers: true }, { nameLayout: 'slanted' }]) {
    assert.notEqual(R.graphicKey({ ...base, ...change }), k, JSON.stringify(change));
  }
});

test('romance overlay: names and date, hidden when asked or empty', () => {
  assert.deepEqual(R.romanceOverlay('romance', { coupleText: ' Ann and Bo ', connector: 'and', weddingDate: 'MÄRZ 3RD' }, P),
    { names: 'Ann and Bo', date: 'März 3rd' });
  assert.deepEqual(R.romanceOverlay('romance', { coupleText: 'Ann & Bo', weddingDate: 'May 1', showWeddingDate: false }, P),
    { names: 'Ann & Bo', date: '' });
  assert.equal(R.romanceOverlay('romance', { coupleText: 'Ann', romanceShowNames: false }, P), null);
  assert.equal(R.romanceOverlay('dance', { coupleText: 'Ann' }, P), null);
  assert.equal(R.romanceOverlay('romance', { coupleText: '', weddingDate: '' }, P), null);
  assert.deepEqual(R.romanceOverlay('romance', { coupleText: 'Ann & Bo', weddingDate: 'may 1' }, null),
    { names: 'Ann & Bo', date: 'may 1' }, 'without the graphic script the raw texts show');
  assert.equal(R.visualSpeed({ visualSpeed: 9 }), 4);
  assert.equal(R.visualSpeed({ visualSpeed: -1 }), 1);
});
