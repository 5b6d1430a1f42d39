import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const m = pageScript('tv_panel_model.js');

const DANCE = [
  { id: 'neon_spectrum', name: 'Neon Spectrum Bars', description: 'd', accent: '#00f5d4' },
  { id: 'virtual_club_beams', name: 'Virtual Club Beams', description: 'd', accent: '#1db954' },
];
const ROMANCE = [{ id: 'drifting_rose_petals', name: 'Drifting Rose Petals', description: 'd', accent: '#f43f5e' }];
const tvState = (over) => ({
  enabled: false, mode: 'graphic', graphicStyle: 'petalgrace', useCustomGraphic: false, fitMode: 'contain',
  dancePreset: 'neon_spectrum', romancePreset: 'drifting_rose_petals', dancePresets: DANCE, romancePresets: ROMANCE,
  reactivity: 100, brightness: 100, visualSpeed: 1, screenOverride: '', hdmiConnected: false, monitorSummary: 'Single Display',
  ...over,
});

test('HDMI status and send button', () => {
  const cases = [
    [{}, 'Single Display', false, 'Send to HDMI TV', false],
    [{ hdmiConnected: true, monitorSummary: 'HDMI Monitor 2 (1920x1080)', enabled: true }, 'HDMI Monitor 2 (1920x1080)', true, 'Stop HDMI TV', true],
    [{ hdmiConnected: true, monitorSummary: '' }, 'HDMI Ready', true, 'Send to HDMI TV', false],
    [{ hdmiConnected: false, monitorSummary: undefined }, 'Single Display', false, 'Send to HDMI TV', false],
  ];
  for (const [over, text, connected, send, live] of cases) {
    assert.deepEqual(m.tvHdmiView(tvState(over)), { connected, statusText: text, sendText: send, live }, JSON.stringify(over));
  }
});

test('mode marks, colour-match light, slideshow note and fit', () => {
  const marks = (over) => {
    const v = m.tvModeView(tvState(over));
    return ['floral', 'colorMatch', 'slideshow', 'dance', 'romance'].filter((k) => v[k]);
  };
  assert.deepEqual(marks({}), ['floral']);
  assert.deepEqual(marks({ graphicStyle: 'anything' }), ['floral']);
  assert.deepEqual(marks({ graphicStyle: 'wedding_color_match' }), ['colorMatch']);
  assert.deepEqual(marks({ useCustomGraphic: true }), []);
  assert.deepEqual(marks({ mode: 'slideshow' }), ['slideshow']);
  assert.deepEqual(marks({ mode: 'dance' }), ['dance']);
  assert.deepEqual(marks({ mode: 'romance', graphicStyle: 'wedding_color_match' }), ['romance']);
  assert.equal(m.tvModeView(tvState({ primaryColor: '#AABBCC' })).colorMatchLight, '#AABBCC');
  assert.equal(m.tvModeView(tvState({ primaryColor: '' })).colorMatchLight, '#38bdf8');
  assert.equal(m.tvModeView(tvState({ slideshowCount: 12, slideSeconds: 8 })).slideshowNote, '12 photos \u00b7 8s');
  assert.equal(m.tvModeView(tvState({ slideshowCount: 3, slideSeconds: 0 })).slideshowNote, '3 photos \u00b7 6s');
  assert.equal(m.tvModeView(tvState({ slideshowCount: 0 })).slideshowNote, 'Set in Setup');
  assert.equal(m.tvModeView(tvState({ fitMode: 'cover' })).fill, true);
  assert.equal(m.tvModeView(tvState({ fitMode: 'Cover' })).fill, false);
});

test('which bezel controls apply, by mode and override', () => {
  const cases = [
    ['dance', '', { react: true, bright: true, speed: true }],
    ['romance', '', { react: false, bright: true, speed: true }],
    ['graphic', '', { react: false, bright: true, speed: false }],
    ['graphic', 'blackout', { react: false, bright: false, speed: false }],
    ['dance', 'blackout', { react: false, bright: false, speed: false }],
    ['dance', 'whiteout', { react: false, bright: true, speed: false }],
    ['slideshow', 'whiteout', { react: false, bright: true, speed: false }],
  ];
  for (const [mode, screenOverride, want] of cases) assert.deepEqual(m.tvControlsApply(tvState({ mode, screenOverride })), want, `${mode}/${screenOverride}`);
});

test('REACT and BRIGHT: polled values, steps and bounds', () => {
  const R = m.TV_REACT_RANGE;
  const B = m.TV_BRIGHT_RANGE;
  const polled = [[100, R, 100], [137.6, R, 138], [10, R, 25], [300, R, 250], [0, R, null], [-5, R, null], [NaN, R, null], ['90', R, null],
    [undefined, R, null], [5, B, 20], [150, B, 100], [55, B, 55]];
  for (const [v, range, want] of polled) assert.equal(m.tvPolledPercent(v, range), want, `${v}`);
  // Holding "+" from 100 climbs in steps of 5 and stops at 250.
  let v = 100;
  const seen = [];
  while (!m.tvStepBounds(v, R).plusDisabled) {
    v = m.tvStepPercent(v, m.TV_STEP, R);
    seen.push(v);
  }
  assert.equal(seen.length, 30);
  assert.equal(seen.at(-1), 250);
  assert.equal(m.tvStepPercent(250, 5, R), 250);
  assert.equal(m.tvStepPercent(22, -5, B), 20);
  assert.deepEqual(m.tvStepBounds(25, R), { minusDisabled: true, plusDisabled: false });
  assert.deepEqual(m.tvStepBounds(100, B), { minusDisabled: false, plusDisabled: true });
});

test('speed: text, quarter steps and bounds', () => {
  const text = [[1, '1.0x'], [4, '4.0x'], [1.25, '1.25x'], [3.9, '3.9x'], [0.5, '0.5x'], [undefined, '1.0x'], [0, '1.0x'], [-2, '1.0x'], [NaN, '1.0x']];
  for (const [v, want] of text) assert.equal(m.tvSpeedText(v), want, `${v}`);
  const steps = [[1, 1, 1.25], [1, -1, 0.75], [3.9, 1, 4], [4, 1, 4], [0.25, -1, 0.25], [0.3, -1, 0.25], [1.1, 1, 1.25], [undefined, 1, 1.25], [0, -1, 0.75]];
  for (const [v, dir, want] of steps) assert.equal(m.tvSpeedStep(v, dir), want, `${v} ${dir}`);
  assert.deepEqual(m.tvSpeedBounds(3.9), { minusDisabled: false, plusDisabled: false });
  assert.deepEqual(m.tvSpeedBounds(4), { minusDisabled: false, plusDisabled: true });
  assert.deepEqual(m.tvSpeedBounds(0.25), { minusDisabled: true, plusDisabled: false });
});

test('on-air label', () => {
  const cases = [
    [{}, 'PETALGRACE', false],
    [{ enabled: true }, 'ON AIR \u00b7 PETALGRACE', true],
    [{ graphicStyle: 'wedding_color_match' }, 'WEDDING COLOR MATCH', false],
    [{ useCustomGraphic: true, graphicStyle: 'wedding_color_match' }, 'CUSTOM GRAPHIC', false],
    [{ mode: 'slideshow', enabled: true }, 'ON AIR \u00b7 SLIDESHOW', true],
    [{ mode: 'dance', dancePreset: 'virtual_club_beams' }, 'DANCE \u00b7 VIRTUAL CLUB BEAMS', false],
    [{ mode: 'dance', dancePreset: 'gone' }, 'DANCE', false],
    [{ mode: 'romance', enabled: true }, 'ON AIR \u00b7 ROMANCE \u00b7 DRIFTING ROSE PETALS', true],
    [{ mode: 'romance', romancePresets: null }, 'ROMANCE', false],
    [{ mode: 'strange' }, 'PETALGRACE', false],
  ];
  for (const [over, text, live] of cases) assert.deepEqual(m.tvOnAirView(tvState(over)), { text, live }, JSON.stringify(over));
});

test('visual picker: titles, accents, tile marks, auto-cycle and Show Names', () => {
  assert.equal(m.tvPickerTitle('dance'), 'Dance Mode \u2014 10 Audio-Reactive Visuals');
  assert.equal(m.tvPickerTitle('romance'), 'Romance Mode \u2014 6 Visuals');
  assert.equal(m.tvPickerAccent({ accent: '#123456' }, 'dance'), '#123456');
  assert.equal(m.tvPickerAccent({}, 'dance'), '#1db954');
  assert.equal(m.tvPickerAccent({}, 'romance'), '#f472b6');
  assert.deepEqual(m.tvPickerColors(tvState({ primaryColor: '', secondaryColor: '#010203' })), { primary: '#F5C2D1', secondary: '#010203' });

  const dance = m.tvPickerView(tvState({ mode: 'dance', dancePreset: 'virtual_club_beams', danceAutoCycle: true }), 'dance');
  assert.deepEqual(dance, { selected: 'virtual_club_beams', pill: 'LIVE', autoCycle: true, autoText: 'Auto-Cycle (60s): ON', showNamesVisible: false, showNames: true });
  const romance = m.tvPickerView(tvState({ mode: 'dance', danceAutoCycle: true, romanceShowNames: false }), 'romance');
  assert.deepEqual(romance, { selected: 'drifting_rose_petals', pill: 'SELECTED', autoCycle: false, autoText: 'Auto-Cycle (60s): OFF', showNamesVisible: true, showNames: false });
  assert.equal(m.tvPickerView(tvState({}), 'romance').showNames, true);
});

test('visual picker position: home, remembered, and kept inside the window', () => {
  const cases = [
    [null, 740, 265, 1280, 820, { left: 14, top: 36 }],
    [{ left: 900, top: 100 }, 740, 265, 1280, 820, { left: 534, top: 100 }],
    [{ left: -50, top: 5 }, 540, 265, 1280, 820, { left: 6, top: 30 }],
    [{ left: 300, top: 700 }, 540, 265, 1280, 720, { left: 300, top: 449 }],
    // A window narrower than the picker keeps its left edge visible.
    [null, 740, 265, 600, 400, { left: 6, top: 36 }],
  ];
  for (const [pos, pw, ph, ww, wh, want] of cases) assert.deepEqual(m.tvPickerPosition(pos, pw, ph, ww, wh), want, JSON.stringify(pos));
});

test('graphic options from a style reply fall back to the project for couple and date', () => {
  const reply = tvState({ graphicStyle: 'wedding_color_match', coupleText: '  ', weddingDate: '', primaryColor: '#112233', secondaryColor: '',
    originalFlowers: true, showWeddingDate: false, nameSizePercent: 140, fontStyle: 'tangerine', nameLayout: 'slanted', connector: 'and' });
  assert.deepEqual(m.tvGraphicOptions(reply, { name: 'Ada & Bo', weddingDate: 'June 1, 2027' }), {
    graphicStyle: 'wedding_color_match', coupleText: 'Ada & Bo', weddingDate: 'June 1, 2027', primaryColor: '#112233',
    secondaryColor: '#9AC2EA', originalFlowers: true, showWeddingDate: false, nameSizePercent: 140, fontStyle: 'tangerine',
    nameLayout: 'slanted', connector: 'and',
  });
  const own = m.tvGraphicOptions(tvState({ coupleText: 'Cy & Di', weddingDate: 'May 2', nameSizePercent: 0 }), { name: 'Other', weddingDate: 'x' });
  assert.equal(own.coupleText, 'Cy & Di');
  assert.equal(own.weddingDate, 'May 2');
  assert.equal(own.nameSizePercent, 100);
  assert.equal(own.showWeddingDate, true);
  assert.equal(own.graphicStyle, 'petalgrace');
});
