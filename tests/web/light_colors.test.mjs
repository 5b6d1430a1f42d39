import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const C = pageScript('light_colors.js');

test('describePastelColor names wash colours by the first matching rule', () => {
  const cases = [
    ['#FFF2D9', 'Warm Cream'], ['fff2d9', 'Warm Cream'], ['', 'Warm Cream'], ['#FFFFFF', 'Warm Cream'],
    ['#C0C0C0', 'Soft Ivory'], ['#808080', 'Warm White'],
    ['#F6C1D1', 'Blush Pink'], // the colour table's name for this blush
    ['#1D4ED8', 'Royal Blue'], ['#C81D3A', 'Deep Rose'], ['#B00000', 'Deep Red'], ['#FF9999', 'Blush Rose'],
    ['#F5A623', 'Warm Amber'], ['#F7E3C3', 'Warm Peach'], ['#E0C000', 'Warm Gold'], ['#F0E68C', 'Champagne'],
    ['#7B2CFF', 'Deep Violet'], ['#C8A2F0', 'Soft Lavender'], ['#008060', 'Deep Teal'], ['#90E0F0', 'Mist Aqua'],
    ['#20A040', 'Emerald Green'], ['#A0D8B0', 'Soft Sage'], ['#A0C8F0', 'Sky Blue'], ['#C02090', 'Rich Magenta'],
    ['not a colour', 'Warm Cream'],
  ];
  for (const [hex, name] of cases) assert.equal(C.describePastelColor(hex), name, hex);
});

test('wheelRGBAtPolar: cream centre, pastel mid ring, deep rim', () => {
  const cases = [
    [0, 0, [255, 242, 217]], [200, 0, [255, 242, 217]],
    [0, 0.25, [237, 201, 201]], [120, 0.55, [132, 235, 132]], [0, 1, [232, 2, 2]],
  ];
  for (const [hue, rn, want] of cases) assert.deepEqual(C.wheelRGBAtPolar(hue, rn), want, `hue ${hue} rn ${rn}`);
  // half way to the cream ring edge, each channel rounded
  assert.deepEqual(C.wheelRGBAtPolar(0, 0.125), [246, 222, 209]);
});

test('wheelPick: exact cream inside the centre zone, clamped to the rim outside the wheel', () => {
  const size = 200;
  assert.equal(C.wheelPick(100, 100, size, 0.04).hex, '#FFF2D9');
  assert.equal(C.wheelPick(103.9, 100, size, 0.04).hex, '#FFF2D9');
  assert.notEqual(C.wheelPick(105, 100, size, 0.04).hex, '#FFF2D9');
  assert.equal(C.wheelPick(104.5, 100, size, 0.05).hex, '#FFF2D9', 'the uplight wheel has a wider cream zone');
  const rim = C.wheelPick(900, 100, size, 0.04);
  assert.equal(rim.hex, '#E80202');
  assert.deepEqual(rim.cursor, { left: 100, top: 50 });
  const below = C.wheelPick(100, 150, size, 0.04); // straight down is 90 degrees (clockwise on screen)
  assert.deepEqual(below.cursor, { left: 50, top: 75 });
  assert.equal(below.hex, C.rgbHex(...C.wheelRGBAtPolar(90, 0.5)));
});

test('wheelCursorFor puts a picked colour of the pastel and deep rings back where it was picked', () => {
  const size = 400;
  for (const hue of [10, 75, 140, 200, 260, 330]) {
    for (const rn of [0.3, 0.35, 0.5, 0.7, 0.9]) {
      const a = (hue * Math.PI) / 180;
      const pick = C.wheelPick(200 + Math.cos(a) * rn * 200, 200 + Math.sin(a) * rn * 200, size, 0.04);
      const back = C.wheelCursorFor(pick.hex);
      const err = Math.hypot(back.left - pick.cursor.left, back.top - pick.cursor.top);
      assert.ok(err < 3, `hue ${hue} rn ${rn}: ${JSON.stringify(back)} vs ${JSON.stringify(pick.cursor)}`);
    }
  }
  assert.deepEqual(C.wheelCursorFor('#FFF2D9'), { left: 50, top: 50 });
  // the cream ring blends in RGB, so its colours land somewhere inside that ring
  for (const hue of [10, 140, 260]) {
    const a = (hue * Math.PI) / 180;
    const pick = C.wheelPick(200 + Math.cos(a) * 0.15 * 200, 200 + Math.sin(a) * 0.15 * 200, size, 0.04);
    const back = C.wheelCursorFor(pick.hex);
    assert.ok(Math.hypot(back.left - 50, back.top - 50) <= 12.5 + 1e-9, `hue ${hue}: ${JSON.stringify(back)}`);
  }
});

test('hex helpers normalise to upper case and fall back to the cream', () => {
  assert.equal(C.normalHex('#abcdef'), '#ABCDEF');
  assert.equal(C.normalHex('abcdef'), '#ABCDEF');
  assert.equal(C.normalHex('#abc'), '#FFF2D9');
  assert.equal(C.normalHex(null), '#FFF2D9');
  assert.equal(C.rgbHex(300, -4, 15.6), '#FF0010');
  assert.deepEqual(C.hsvToRgb(0, 1, 1), [255, 0, 0]);
  assert.deepEqual(C.hsvToRgb(-120, 1, 1), [0, 0, 255]);
  assert.deepEqual(C.hsvToRgb(90, 0.8, 1), [153, 255, 51]);
});
