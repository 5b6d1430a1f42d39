import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const U = pageScript('uplight_model.js');

const rec = (over = {}) => ({ ...U.DEFAULTS, ...over });

test('fade speed labels: a word and the cycle, whole seconds without decimals', () => {
  const cases = [[1, 'Very Slow \u00b7 16s'], [2, 'Very Slow \u00b7 12.5s'], [3, 'Slow \u00b7 9s'], [4, 'Medium \u00b7 6.5s'],
    [5, 'Medium \u00b7 5.2s'], [6, 'Upbeat \u00b7 4.2s'], [7, 'Upbeat \u00b7 3.4s'], [8, 'Fast \u00b7 2.8s'], [9, 'Fast \u00b7 2.4s'],
    [10, 'Brisk \u00b7 2s'], [0, 'Medium \u00b7 6.5s'], [11, 'Medium \u00b7 6.5s'], ['fast', 'Medium \u00b7 6.5s'], [NaN, 'Medium \u00b7 6.5s']];
  for (const [speed, label] of cases) assert.equal(U.fadeSpeedLabel(speed), label, String(speed));
  assert.equal(U.fadeCycleSeconds(10), 2);
  assert.equal(U.fadeCycleSeconds(undefined), 6.5);
});

test('profiles, footprints and the typed start address', () => {
  assert.equal(U.footprintBadge(rec({ profile: '4ch_rgbw', startAddress: 100 })), 'd100 \u00b7 Ch 100\u2013103');
  assert.equal(U.footprintBadge(rec({ profile: '3ch_rgb', startAddress: 7 })), 'd007 \u00b7 Ch 007\u2013009');
  assert.equal(U.footprintBadge(rec({ profile: 'something', startAddress: 495 })), 'd495 \u00b7 Ch 495\u2013500');
  assert.equal(U.profileOf('nope').label, '6-Ch RGBAW+UV');
  const typed = [['0', 1], ['600', 500], ['abc', 1], ['42.7', 42], ['', 1], ['-3', 1], ['500', 500]];
  for (const [text, want] of typed) assert.equal(U.clampAddress(text), want, text);
});

test('the program record as shown: defaults for missing values, clamps, colour in upper case', () => {
  assert.deepEqual(U.fromProgram({ enabled: true, colorHex: '#c81d3a', fadeSpeed: 14, startAddress: 0 }),
    { enabled: true, colorHex: '#C81D3A', brightness: 60, mode: 'sync_scenes', fadeSpeed: 10, obeyBlackout: true, startAddress: 100, profile: '6ch_rgbawuv' });
  assert.equal(U.fromProgram({ obeyBlackout: false }).obeyBlackout, false);
  assert.equal(U.fromProgram({ fadeSpeed: 'x' }).fadeSpeed, 4);
  assert.equal(U.fromProgram(null).enabled, false);
});

test('header button, master switch line and colour names', () => {
  const on = rec({ profile: '4ch_rgbw', startAddress: 100, brightness: 70 });
  assert.deepEqual(U.headerButton(on), { active: true, title: 'Uplights ON (4-Ch RGBW @ d100, 70%) \u2014 click to adjust' });
  assert.equal(U.statusLine(on), 'Active \u2014 4-Ch RGBW @ d100 (Ch 100\u2013103) at 70%');
  const off = rec({ enabled: false });
  assert.equal(U.headerButton(off).title, 'Uplights OFF \u2014 click to open independent room/booth uplights controller');
  assert.equal(U.statusLine(off), 'Off \u2014 uplight DMX channels are idle');
  assert.equal(U.colorName('#fff2d9'), 'Warm White', 'the default wash matches the Warm White preset');
  assert.equal(U.colorName('#F6C1D1'), 'Blush Pink');
  assert.equal(U.colorName('#9CAF88'), 'Sage Green');
  assert.equal(U.colorName('#1D4ED9'), 'Royal Blue', 'a colour that is no preset is named like a wash');
  assert.deepEqual([U.modeLabel('slow_fade'), U.modeLabel('odd')], ['Slow Fade', 'Static Hold']);
});

test('local wall-wash output follows the record at once', () => {
  const ctx = { scene: 'Dinner / Warm', whiteout: false, blackout: false, t: 0, fadePhase: 0 };
  const near = (a, b) => Math.abs(a - b) < 1e-9;
  assert.equal(U.localOutput(rec({ mode: 'static', brightness: 0 }), ctx).lit, false, 'a drag to 0 in static shows the wash off');
  assert.ok(near(U.localOutput(rec({ mode: 'static', brightness: 50 }), ctx).intensity, 0.5));
  assert.ok(near(U.localOutput(rec({ brightness: 50 }), ctx).intensity, 0.44), 'Dinner / Warm in sync');
  const white = U.localOutput(rec({ brightness: 0 }), { ...ctx, whiteout: true });
  assert.deepEqual([white.lit, white.whiteout, white.intensity, white.r, white.g, white.b], [true, true, 1, 255, 255, 255]);
  assert.equal(U.localOutput(rec({ mode: 'static', brightness: 0 }), { ...ctx, whiteout: true }).lit, false);
  const dark = U.localOutput(rec(), { ...ctx, blackout: true });
  assert.deepEqual([dark.lit, dark.blackout], [false, true]);
  assert.equal(U.localOutput(rec({ obeyBlackout: false }), { ...ctx, blackout: true }).lit, true);
  const uv = U.localOutput(rec({ brightness: 100 }), { ...ctx, scene: 'UV Glow' });
  assert.deepEqual([uv.isUV, uv.r, uv.g, uv.b, uv.intensity], [true, 123, 44, 255, 1]);
  const fadeLow = U.localOutput(rec({ mode: 'slow_fade', brightness: 100 }), { ...ctx, fadePhase: -Math.PI / 2 });
  assert.ok(near(fadeLow.intensity, 0.35));
  assert.equal(U.localOutput(rec({ enabled: false }), ctx).lit, false);
  const groove = U.localOutput(rec({ brightness: 100 }), { ...ctx, scene: 'Dance \u2014 Groove', t: 0 });
  assert.deepEqual([groove.r, groove.g, groove.b], [255, 51, 51]);
});

test('the program output and the drawing badge', () => {
  const shown = rec();
  assert.equal(U.programOutput(undefined, undefined, shown), null);
  const out = U.programOutput({ lit: true, r: 10, g: 'x', b: 30, intensity: 7 }, { enabled: true, mode: 'static' }, shown);
  assert.deepEqual([out.g, out.intensity, out.mode, out.enabled], [0, 1, 'static', true]);
  const cases = [
    [{ lit: false }, false, 'sync_scenes', 'OFF'],
    [{ blackout: true }, true, 'sync_scenes', 'BLACKOUT'],
    [{ whiteout: true, lit: true, intensity: 1 }, true, 'sync_scenes', 'WHITEOUT \u00b7 100%'],
    [{ isUV: true, lit: true, intensity: 0.6 }, true, 'sync_scenes', 'UV GLOW \u00b7 60%'],
    [{ lit: true, intensity: 0.456 }, true, 'slow_fade', 'SLOW FADE \u00b7 46%'],
    [{ lit: true, intensity: 0.5 }, true, 'sync_scenes', 'SYNC \u00b7 50%'],
    [{ lit: false, intensity: 0 }, true, 'static', 'STATIC \u00b7 0%'],
  ];
  for (const [o, enabled, mode, text] of cases) assert.equal(U.vizBadge(o, enabled, mode).text, text);
});
