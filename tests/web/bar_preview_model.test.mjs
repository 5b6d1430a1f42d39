import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const P = pageScript('bar_preview_model.js');

test('a polled lighting block overwrites only its own fields of the stream record', () => {
  const streamed = { activeScene: 'Sound', uplightLive: { lit: true }, uplights: { enabled: true }, bar: { pars: [] } };
  const merged = P.mergeSnapshot(streamed, { activeScene: 'UV Glow', bar: { pars: [1] }, masterBrightness: 10, lasersOff: true, activeFixture: {} });
  assert.deepEqual(merged, { activeScene: 'UV Glow', uplightLive: { lit: true }, uplights: { enabled: true }, bar: { pars: [1] }, lasersOff: true, activeFixture: {} });
  assert.equal(streamed.activeScene, 'Sound', 'the stream record is not changed in place');
  assert.equal(P.mergeSnapshot(streamed, { activeScene: 'X' }), streamed, 'a block without fixture or bar changes nothing');
  assert.deepEqual(P.mergeSnapshot(null, { bar: {} }), { bar: {} });
});

test('the picture key follows everything the strip draws but not the laser\'s animation phase', () => {
  const base = { activeScene: 'Dinner / Warm', bar: { pars: [{ colorHex: '#FF0000', intensity: 1 }], laser: { active: false, angle: 0.5, phase: 3.49 } } };
  const moved = (change) => {
    const r = structuredClone(base);
    change(r);
    return r;
  };
  const cases = [
    ['the same record again', moved(() => {}), true],
    ['only the laser phase advanced', moved((r) => { r.bar.laser.phase = 3.94; }), true],
    ['the laser turned', moved((r) => { r.bar.laser.angle = 0.6; }), false],
    ['a dimmer par', moved((r) => { r.bar.pars[0].intensity = 0.5; }), false],
    ['a whiteout second less', moved((r) => { r.whiteoutRemainingSec = 4; }), false],
  ];
  for (const [what, record, same] of cases) assert.equal(P.pictureKey(record) === P.pictureKey(base), same, what);
  assert.notEqual(P.pictureKey(null), P.pictureKey(base), 'no record draws the unlit default bar');
});

test('resolveBar: the default bar before any data, the older record, malformed parts ignored', () => {
  const empty = P.resolveBar(null, null);
  assert.equal(empty.style, 'gigbar_move');
  assert.equal(empty.silkscreen, 'CHAUVET DJ \u00b7 GIGBAR MOVE + ILS');
  assert.equal(empty.layout.length, 11);
  assert.deepEqual(empty.layout.map((h) => h.posX), [0.08, 0.2, 0.32, 0.425, 0.46, 0.5, 0.54, 0.575, 0.68, 0.8, 0.92]);
  assert.deepEqual([empty.pars, empty.strobe, empty.laser], [[], null, null]);
  const legacy = P.resolveBar({ gigbar: { par1: { colorHex: '#FF0000' }, par2: null, laser: { active: true } } });
  assert.equal(legacy.pars[0].colorHex, '#FF0000');
  assert.equal(legacy.laser.active, true);
  const bad = P.resolveBar({ activeFixture: { barStyle: 7, layout: [], capabilities: 'x' }, bar: { pars: 'no', strobe: 3, movingHeads: [{}] } });
  assert.deepEqual([bad.style, bad.layout.length, bad.pars, bad.strobe, bad.movingHeads.length, bad.capabilities.hasLaser], ['gigbar_move', 11, [], null, 1, true]);
  const fromSnapshot = P.resolveBar({}, { activeFixture: { barStyle: 'cameo_multifx', silkscreen: 'CAMEO \u00b7 MULTI FX BAR EZ', layout: [{ type: 'strobe' }] } });
  assert.deepEqual([fromSnapshot.style, fromSnapshot.layout.length], ['cameo_multifx', 1]);
});

test('num: finite values clamped, anything else the fallback', () => {
  const cases = [[0.5, 0.5], [7, 1], [-2, 0], ['0.25', 0.25], [NaN, 'f'], [null, 'f'], [undefined, 'f'], ['', 'f'], [Infinity, 'f'], ['x', 'f']];
  for (const [v, want] of cases) assert.equal(P.num(v, 0, 1, 'f'), want, String(v));
});

test('derby dots: a red-blue mix throws three purples, otherwise one colour per lit channel', () => {
  const purple = P.derbyDotColors({ r: 200, g: 0, b: 200, w: 0 }, 1);
  assert.deepEqual(purple.map((c) => c.slice(0, 3)), [[217, 70, 239], [168, 85, 247], [232, 121, 249]]);
  assert.equal(purple[0][3], 1);
  const redWhite = P.derbyDotColors({ r: 200, g: 0, b: 0, w: 40 }, 1);
  assert.deepEqual(redWhite.map((c) => c.slice(0, 3)), [[255, 252, 245], [255, 70, 95]]);
  assert.ok(Math.abs(redWhite[1][3] - (0.32 + (0.68 * 200) / 255)) < 1e-9);
  assert.deepEqual(P.derbyDotColors({ r: 5, g: 5, b: 5, w: 5 }, 0.5), [[255, 252, 245, 0.675]]);
  assert.deepEqual(P.derbyFaceColor({ r: 200, b: 200 }), [217, 70, 239]);
  assert.deepEqual(P.derbyFaceColor({ w: 200 }), [255, 255, 255]);
  assert.deepEqual(P.derbyFaceColor({ r: 100, g: 50, b: 0, w: 0 }), [255, 128, 0]);
});

test('laser ray colours by colour mode', () => {
  assert.deepEqual(P.laserRayColor({ colorMode: 'purple' }, 2), [232, 121, 249, 0.88]);
  assert.deepEqual(P.laserRayColor({ colorMode: 'purple' }, -1), [168, 85, 247, 0.86]);
  assert.deepEqual([0, 1, 2, -3].map((k) => P.laserRayColor({ colorMode: 'multi' }, k).slice(0, 3)),
    [[34, 255, 110], [255, 55, 80], [70, 175, 255], [34, 255, 110]]);
  assert.deepEqual(P.laserRayColor({ colorMode: 'red', colorHex: '#FF3246' }, 0), [255, 50, 70, 0.85]);
  assert.deepEqual(P.laserRayColor({ colorMode: 'red' }, 0), [217, 70, 239, 0.85]);
});

test('bar geometry per style', () => {
  const r6 = (xs) => xs.map((x) => Math.round(x * 1e6) / 1e6);
  const w = 1000;
  const h = 100;
  const bridge = P.geometry('gigbar_bridge', w, h, 1);
  assert.deepEqual(r6([bridge.y, bridge.barH, bridge.margin, bridge.radius, bridge.parR]), [37, 14.5, 80, 4, 22]);
  const four = P.geometry('dotz_tpar', w, h, 1);
  assert.deepEqual(r6([four.y, four.margin, four.parR, four.radius]), [34, 90, 24, 2.5]);
  const cameo = P.geometry('cameo_multifx', w, 60, 2);
  assert.equal(Math.round(cameo.barH * 1e6) / 1e6, 12, 'at least 6 units at pixel ratio 2');
  const move = P.geometry('gigbar_move', w, h, 1);
  assert.deepEqual(r6([move.barH, move.margin, move.parR, move.headR]), [8.8, 40, 20.5, 16.5]);
});
