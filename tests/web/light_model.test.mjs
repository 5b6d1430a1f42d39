import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const M = pageScript('light_model.js');

// A small catalogue in the program's shape.
function entry(id, brand, model, shortName, channels, extra = {}) {
  return { id, brand, model, shortName, displayName: brand + ' \u2014 ' + model, channels, dmxModeLabel: channels + '-Ch DMX Mode', dmxModeShort: channels + 'CH', ...extra };
}
const CATALOGUE = [
  entry('chauvet_gigbar_move_ils', 'Chauvet DJ', 'GigBAR Move + ILS (51-Ch)', 'GigBAR', 51, { badge: 'Default / Primary' }),
  entry('chauvet_gigbar_2', 'Chauvet DJ', 'GigBAR 2', 'GigBAR 2', 23, { capabilities: { hasLaser: true } }),
  entry('chauvet_gigbar_bridge_ils', 'Chauvet DJ', 'GigBAR Bridge ILS', 'Bridge', 46, { capabilities: { hasLaser: false } }),
  entry('chauvet_4bar_ils', 'Chauvet DJ', '4BAR ILS', '4BAR', 15),
  entry('adj_starbar_wash', 'ADJ', 'Starbar Wash Complete', 'Starbar', 16),
  entry('x_blank', '', 'Generic', 'Generic', 8),
];
function fixture(profile, startAddress) {
  const e = CATALOGUE.find((c) => c.id === profile);
  return { id: profile, profile, name: e.displayName, startAddress, channels: e.channels };
}
function lighting(fixtures, more = {}) {
  return { availableFixtures: CATALOGUE, fixtures, activeFixtureIds: fixtures.map((f) => f.profile), activeFixtureId: fixtures[0] && fixtures[0].profile, ...more };
}

test('override buttons count the whiteout down to 1 and never mark a scene during an override', () => {
  const cases = [
    [{ whiteoutActive: true, whiteoutRemainingSec: 3 }, 'Whiteout (3s)'],
    [{ whiteoutActive: true, whiteoutRemainingSec: 0 }, 'Whiteout (1s)'],
    [{ whiteoutActive: true }, 'Whiteout (1s)'],
    [{ whiteoutActive: false, whiteoutRemainingSec: 4 }, 'Whiteout (5s)'],
  ];
  for (const [l, text] of cases) assert.equal(M.overrideButtons(l).whiteout.text, text);
  assert.deepEqual(M.overrideButtons({ blackoutActive: true, freezeActive: true }),
    { whiteout: { text: 'Whiteout (5s)', active: false }, blackout: { text: 'Blackout: ON', active: true }, freeze: { text: 'Freeze: ON', active: true } });
  assert.equal(M.sceneActive('Sound', { activeScene: 'Sound' }), true);
  assert.equal(M.sceneActive('Sound', { activeScene: 'Sound', whiteoutActive: true }), false);
  assert.equal(M.sceneActive('Sound', { activeScene: 'Sound', blackoutActive: true }), false);
  assert.equal(M.sceneActive('Slow Dance', { activeScene: 'Sound' }), false);
});

test('scene buttons: eight scenes in two rows, Custom labelled Customize with a gear', () => {
  assert.deepEqual(M.SCENES.map((s) => s.scene), ['Dinner / Warm', 'Slow Dance', 'Toasts / Introductions', 'Sound',
    'Dance \u2014 Groove', 'Dance \u2014 Party', 'UV Glow', 'Custom']);
  assert.equal(M.SCENES[2].label, 'Toasts / Intros');
  assert.equal(M.SCENES[7].label, 'Customize');
  assert.ok(M.SCENES[7].gear);
});

test('slider labels and the laser switch', () => {
  const speeds = [[0, 'Slow (0%)'], [20, 'Slow (20%)'], [21, '21%'], [79, '79%'], [80, 'Fast (80%)'], [100, 'Fast (100%)']];
  for (const [v, text] of speeds) assert.equal(M.speedLabel(v), text);
  assert.equal(M.brightnessLabel(55), '55%');
  const noLaser = { activeCapabilities: { hasLaser: false }, lasersOff: true };
  assert.deepEqual(M.laserSwitch(noLaser), { text: 'No Laser', cls: 'cap-disabled', title: 'Not available on this fixture', disabled: true });
  assert.equal(M.laserSwitch({ activeCapabilities: { hasLaser: true }, lasersOff: true }).text, 'Lasers: OFF');
  assert.equal(M.laserSwitch({ activeCapabilities: { hasLaser: true }, lasersOff: false }).text, 'Lasers: ON');
  // capabilities: the combined flags, else the active entry's, else everything
  assert.equal(M.laserSwitch({ activeFixture: { capabilities: { hasLaser: false } } }).disabled, true);
  assert.equal(M.laserSwitch({}).disabled, false);
});

test('driver pill falls back to the preview-mode text', () => {
  assert.deepEqual(M.driverPill({}), { text: 'Preview Mode \u2014 No USB-DMX Adapter Connected', connected: false });
  assert.deepEqual(M.driverPill({ driverStatus: 'USB-DMX Pro', connected: true }), { text: 'USB-DMX Pro', connected: true });
});

test('fixture trigger, mode badge and preview title for one and for several fixtures', () => {
  const one = lighting([fixture('chauvet_gigbar_move_ils', 1)], { activeFixture: CATALOGUE[0] });
  assert.deepEqual(M.fixtureTrigger(one), {
    text: 'GigBAR Move + ILS (51-Ch)', title: 'Chauvet DJ \u2014 GigBAR Move + ILS (51-Ch) \u2014 click to check/uncheck fixtures', count: '1 active',
  });
  assert.equal(M.modeBadge(one).text, 'GigBAR: 51Ch @ d001');
  assert.equal(M.previewTitle(one), 'Live Chauvet DJ \u2014 GigBAR Move + ILS (51-Ch) Preview (51-Ch DMX Mode)');

  const two = lighting([fixture('chauvet_gigbar_2', 1), fixture('chauvet_4bar_ils', 24)], { activeFixture: CATALOGUE[1] });
  assert.deepEqual(M.modeBadge(two), {
    text: 'GigBAR 2: 23Ch @ d001  |  4BAR: 15Ch @ d024',
    title: 'Chauvet DJ \u2014 GigBAR 2 -> Ch 001\u2013023 (d001)\nChauvet DJ \u2014 4BAR ILS -> Ch 024\u2013038 (d024)',
  });
  assert.deepEqual(M.fixtureTrigger(two), {
    text: '2 Fixtures: GigBAR 2 + 4BAR',
    title: 'Active fixtures: Chauvet DJ \u2014 GigBAR 2 + Chauvet DJ \u2014 4BAR ILS \u2014 click to configure',
    count: '2 active',
  });
  assert.equal(M.previewTitle(two), 'Live Chauvet DJ \u2014 GigBAR 2 Preview (+ 1 synced fixture)');
  const three = lighting([...two.fixtures, fixture('adj_starbar_wash', 39)], { activeFixture: CATALOGUE[1] });
  assert.equal(M.previewTitle(three), 'Live Chauvet DJ \u2014 GigBAR 2 Preview (+ 2 synced fixtures)');
  // a fixture whose profile the catalogue lacks: its own channel count, else 51
  const odd = lighting([{ id: 'a', profile: 'gone', name: 'Old Bar', startAddress: 7, channels: 12 }, { id: 'b', profile: 'gone2', name: 'Older', startAddress: 40 }]);
  assert.equal(M.modeBadge(odd).text, 'Old Bar: 12Ch @ d007  |  Older: 51Ch @ d040');
});

test('fixture menu: brand headers, ticks and address tags; the last fixture cannot be unticked', () => {
  const l = lighting([fixture('chauvet_gigbar_2', 1), fixture('adj_starbar_wash', 24)]);
  const rows = M.fixtureMenuRows(l);
  assert.deepEqual(rows.filter((r) => r.header).map((r) => r.header), ['Chauvet DJ', 'ADJ', 'Fixtures']);
  const by = Object.fromEntries(rows.filter((r) => r.id).map((r) => [r.id, r]));
  assert.equal(by.chauvet_gigbar_2.tag, '23Ch @ d001');
  assert.equal(by.adj_starbar_wash.tag, '16Ch @ d024');
  assert.equal(by.chauvet_4bar_ils.tag, '15Ch');
  assert.equal(by.chauvet_gigbar_move_ils.model + by.chauvet_gigbar_move_ils.badge, 'GigBAR Move + ILS (51-Ch)Default / Primary');
  assert.deepEqual(M.toggleFixture(l, 'chauvet_4bar_ils', true), { ids: ['chauvet_gigbar_2', 'adj_starbar_wash', 'chauvet_4bar_ils'], refused: false });
  assert.deepEqual(M.toggleFixture(l, 'chauvet_gigbar_2', false), { ids: ['adj_starbar_wash'], refused: false });
  const single = lighting([fixture('chauvet_gigbar_2', 1)]);
  assert.deepEqual(M.toggleFixture(single, 'chauvet_gigbar_2', false), { ids: ['chauvet_gigbar_2'], refused: true });
  // without any list the default bar is the current set
  assert.deepEqual(M.toggleFixture({}, 'chauvet_4bar_ils', true).ids, ['chauvet_gigbar_move_ils', 'chauvet_4bar_ils']);
  assert.notEqual(M.fixtureMenuSignature(l), M.fixtureMenuSignature(single));
});

test('start addresses: the highest start, the typed range and the Save Address check', () => {
  assert.equal(M.highestStart(46), 467);
  assert.equal(M.highestStart(51), 462);
  assert.equal(M.highestStart(600), 1);
  const typed = [['500', 467], ['12', 12], ['0', 1], ['abc', 1], ['', 1], ['-4', 1]];
  for (const [text, want] of typed) assert.equal(M.typedStart(text, 46), want, text);
  assert.deepEqual(M.saveAddress('500', 46, '46-Ch DMX Mode'), { error: 'Starting DMX address must be between 1 and 467 for 46-Ch DMX Mode.' });
  assert.deepEqual(M.saveAddress('0', 23, ''), { error: 'Starting DMX address must be between 1 and 490 for this fixture.' });
  assert.deepEqual(M.saveAddress('2.5', 23, 'x'), { error: 'Starting DMX address must be between 1 and 490 for x.' });
  assert.deepEqual(M.saveAddress(' 467 ', 46, 'x'), { address: 467 });
  assert.equal(M.setupNote('46CH', 7), 'Set bar to DMX -> 46CH -> Address d007');
});

test('Custom Mode: choice tables, settings from the snapshot, the live banner', () => {
  assert.deepEqual([M.LASER_PATTERNS[0].note, M.LASER_PATTERNS[31].note], ['Ch 33 \u00b7 4', 'Ch 33 \u00b7 252']);
  assert.equal(M.LASER_PATTERNS[10].title, '11. Spiral \u2014 DMX Channel 33 = 84');
  assert.equal(M.LASER_PATTERNS.length, 32);
  assert.deepEqual(M.GOBOS.map((g) => g.note).slice(2), ['Gobo 1 \u00b7 Ch 10', 'Gobo 2 \u00b7 Ch 17', 'Gobo 3 \u00b7 Ch 24', 'Gobo 4 \u00b7 Ch 31',
    'Gobo 5 \u00b7 Ch 38', 'Gobo 6 \u00b7 Ch 45', 'Gobo 7 \u00b7 Ch 52', 'Gobo 8 \u00b7 Ch 59', 'Gobo 9 \u00b7 Ch 66']);
  assert.equal(M.GOBOS[10].label, '9. Flower');
  assert.equal(M.STROBE_PALETTES.length, 10);
  assert.deepEqual(M.customSettings({ parTheme: '', laserPattern: 40, strobePalette: 'all_flash' }),
    { parTheme: 'rainbow', laserPattern: 32, strobePalette: 'all_flash', movingHeadGobo: 'auto' });
  assert.equal(M.customSettings({ laserPattern: -3 }).laserPattern, 1);
  assert.equal(M.customSettings(null).laserPattern, 1);
  assert.deepEqual(M.customBanner({ activeScene: 'Sound' }),
    { live: true, text: 'LIVE PREVIEW \u2014 Sound Mode is active; clicking any option updates DMX immediately.' });
  assert.equal(M.customBanner({ activeScene: 'Custom' }).text, 'LIVE PREVIEW \u2014 Custom Mode is active; clicking any option updates DMX immediately.');
  assert.equal(M.customBanner({ activeScene: 'Custom', whiteoutActive: true }).live, false);
  assert.equal(M.customBanner({ activeScene: 'UV Glow' }).text, 'Custom / Sound Mode is not active \u2014 changes are saved automatically for both modes.');
});
