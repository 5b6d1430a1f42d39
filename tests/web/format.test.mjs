import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const { fmtTime, parseDisplayTitle, compactTransition, transitionKind, countdownSeconds, sliderPercent, trackCountText } =
  pageScript('format.js');

test('fmtTime: two-digit minutes and seconds, fractions dropped, no wrap at an hour', () => {
  const cases = [
    [0, '00:00'], [59.99, '00:59'], [60, '01:00'], [61.5, '01:01'], [599, '09:59'],
    [3600, '60:00'], [6000, '100:00'], [-4, '00:00'], [NaN, '00:00'], [Infinity, '00:00'],
    [undefined, '00:00'], ['75', '01:15'],
  ];
  for (const [input, want] of cases) assert.equal(fmtTime(input), want, `fmtTime(${input})`);
});

test('parseDisplayTitle: track numbers removed, song over artist', () => {
  const cases = [
    ['03 - Perfect - Ed Sheeran', 'Perfect - Ed Sheeran', 'Perfect', 'Ed Sheeran'],
    ['7. Shout', 'Shout', 'Shout', ''],
    ['012_Intro', 'Intro', 'Intro', ''],
    ['1) Song', 'Song', 'Song', ''],
    ['05 \u2014 Song \u2013 x', 'Song \u2013 x', 'Song \u2013 x', ''],
    ['02 . - Combo - Band', 'Combo - Band', 'Combo', 'Band'],
    ['07 -', '07 -', '07 -', ''],
    ['12.', '12.', '12.', ''],
    ['1999 - Prince', '1999 - Prince', '1999', 'Prince'],
    ['01 Song', '01 Song', '01 Song', ''],
    [' - Leading dash', ' - Leading dash', ' - Leading dash', ''],
    ['Song - ', 'Song - ', 'Song - ', ''],
    ['Plain', 'Plain', 'Plain', ''],
    ['', '', '', ''],
  ];
  for (const [title, display, song, artist] of cases) {
    assert.deepEqual(parseDisplayTitle(title), { display, song, artist }, JSON.stringify(title));
  }
});

test('transition labels: colour family and compact tag', () => {
  const cases = [
    ['', 'pause', 'Pause'], ['Auto-Pause', 'pause', 'Pause'], ['1s Gap', 'gap', '1s Gap'],
    ['Crossfade 6s', 'xfade', '6s Fade'], ['Crossfade 12s', 'xfade', '12s Fade'],
    ['Intro Loop 3.5s', 'loop', 'Loop'], ['Intro Loop', 'loop', 'Loop'], ['Crossfade', 'xfade', 'Crossfade'],
    ['Something else', 'pause', 'Something else'],
  ];
  for (const [label, kind, tag] of cases) {
    assert.equal(transitionKind(label), kind, label);
    assert.equal(compactTransition(label), tag, label);
  }
});

test('countdownSeconds raises to the next whole second, at least 1', () => {
  assert.deepEqual([0, 0.2, 1, 4.01, 7, -3, NaN].map(countdownSeconds), [1, 1, 1, 5, 7, 1, 1]);
});

test('sliderPercent clamps and survives empty ranges', () => {
  assert.equal(sliderPercent(6, 3, 12), (3 / 9) * 100);
  assert.equal(sliderPercent(20, 0, 10), 100);
  assert.equal(sliderPercent(-1, 0, 10), 0);
  assert.equal(sliderPercent(5, 0, 0), 0);
  assert.equal(trackCountText(1), '1 track');
  assert.equal(trackCountText(0), '0 tracks');
});
