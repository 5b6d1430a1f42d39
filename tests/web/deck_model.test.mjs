import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const D = pageScript('deck_model.js');

const sections = (over = {}) => ['Ceremony', 'Introductions', 'Dinner'].map((name) => ({
  name, transitionMode: '1s Gap', trackCount: 3, sourceMode: 'local', spotifyLabel: '', ...(over[name] || {}),
}));

function snap(over = {}) {
  return {
    activeSection: 'Dinner', playingSection: 'Dinner', playingIndex: -1, currentIndex: -1,
    queue: [{ path: '/a.mp3', title: 'A', durationSec: 200 }, { path: '/b.mp3', title: 'B', durationSec: 90 }],
    sections: sections(), audio: {}, spotify: {}, ...over,
  };
}

test('skip: needs a next track, except in Introductions with two or more tracks', () => {
  const cases = [
    [{ audio: { isPlaying: true }, playingIndex: 1 }, true],
    [{ audio: { isPlaying: true }, playingIndex: 2 }, false],
    [{ audio: { isPaused: true }, playingIndex: 0 }, true],
    [{ audio: {}, playingIndex: 0 }, false],
    [{ audio: { isPlaying: true }, playingIndex: -1 }, false],
    [{ audio: { isPlaying: true }, playingIndex: 0, playingSection: 'Nowhere' }, false],
    [{ audio: { isPlaying: true }, playingIndex: 2, playingSection: 'Introductions' }, true],
    [{ audio: { isPlaying: true }, playingIndex: 0, playingSection: 'Introductions', sections: sections({ Introductions: { trackCount: 1 } }) }, false],
  ];
  for (const [over, want] of cases) {
    const s = snap(over);
    const b = D.skipButton(s, D.deckState(s));
    assert.equal(b.enabled, want, JSON.stringify(over));
    assert.equal(b.tooltip, want ? 'Skip to Next Track in Queue' : 'No next track to skip to');
  }
});

test('the Spotify deck steers Spotify only while the local player is idle', () => {
  const spotify = sections({ Dinner: { sourceMode: 'spotify', spotifyLabel: 'Dinner Jazz' } });
  let s = snap({ sections: spotify, spotify: { running: true, isPlaying: true, trackTitle: 'So What', trackArtist: 'Miles' } });
  let d = D.deckState(s);
  assert.equal(d.spotifyDeck, true);
  assert.equal(D.nowPlayingTitle(s, d), 'So What \u2014 Miles');
  assert.deepEqual(D.skipButton(s, d), { enabled: true, tooltip: 'Next Spotify Track' });
  assert.equal(D.stopEnabled(s, d), true);
  s = snap({ sections: spotify, spotify: { running: true } });
  assert.equal(D.nowPlayingTitle(s, D.deckState(s)), 'Dinner Jazz (Spotify Paused)');
  s = snap({ sections: spotify });
  assert.equal(D.nowPlayingTitle(s, D.deckState(s)), 'Spotify Not Running \u2014 Launch Compact or Play Playlist');
  s = snap({ sections: spotify, audio: { isPlaying: true, currentTrack: 'Local' } });
  d = D.deckState(s);
  assert.equal(d.spotifyDeck, false);
  assert.equal(D.nowPlayingTitle(s, d), 'Local');
});

test('now playing title: crossfade, current, cursor row, nothing', () => {
  const cases = [
    [{ audio: { isCrossfading: true, currentTrack: 'A', incomingTrack: 'B' } }, 'A \u2192 B'],
    [{ audio: { isPlaying: true, isCrossfading: true, currentTrack: 'A', incomingTrack: '' } }, 'A'],
    [{ audio: { isPlaying: true, currentTrack: 'A' } }, 'A'],
    [{ audio: { isPaused: true, currentTrack: 'A' } }, 'A'],
    [{ currentIndex: 1, audio: { currentTrack: 'Removed' } }, 'B'],  // idle: the row Play starts
    [{ audio: { currentTrack: 'Removed' } }, 'No track loaded'],
    [{ currentIndex: 1 }, 'B'],
    [{ currentIndex: 7 }, 'No track loaded'],
    [{}, 'No track loaded'],
  ];
  for (const [over, want] of cases) {
    const s = snap(over);
    assert.equal(D.nowPlayingTitle(s, D.deckState(s)), want);
  }
});

test('fade button follows the fade states', () => {
  const cases = [
    [{ isFadePaused: true, isPaused: true }, true, 'Fade In'],
    [{ isPlaying: true, isFadingOut: true, fadeOutRemainingSec: 4.2 }, false, 'Fading... 5s'],
    [{ isPlaying: true, isFadingOut: true, fadeOutRemainingSec: 0 }, false, 'Fading... 1s'],
    [{ isPlaying: true, isFadingOut: true, isFadeHolding: true, fadeOutRemainingSec: 4 }, false, 'Fading...'],
    [{ isPlaying: true, isFadingIn: true }, false, 'Fading In'],
    [{ isPlaying: true }, true, 'Fade 7s'],
    [{}, false, 'Fade 7s'],
  ];
  for (const [audio, enabled, text] of cases) {
    const s = snap({ audio });
    const b = D.fadeButton(s, D.deckState(s));
    assert.equal(b.enabled, enabled, JSON.stringify(audio));
    assert.equal(b.text, text, JSON.stringify(audio));
  }
});

test('start queue and fade & hold buttons', () => {
  assert.equal(D.startQueueButton(snap({ audio: { isPlaying: true } })).text, '\u25CF Queue Running');
  assert.equal(D.startQueueButton(snap({ audio: { isPaused: true } })).enabled, false);
  assert.deepEqual(D.startQueueButton(snap({ queue: [] })),
    { enabled: false, text: '\u25B6 Start Queue', tooltip: 'Add audio files to start the queue' });
  assert.equal(D.startQueueButton(snap()).enabled, true);
  assert.deepEqual(D.fadeHoldButton(snap({ audio: { isPlaying: true, isFadingOut: true, isFadeHolding: true, fadeHoldRemainingSec: 6.5 } })),
    { enabled: false, text: 'Fading... 7s', tooltip: 'Fading out (7s remaining) \u2014 will pause & hold queue for live request' });
  assert.equal(D.fadeHoldButton(snap({ audio: { isPlaying: true } })).enabled, true);
  assert.equal(D.fadeHoldButton(snap({ audio: { isPlaying: true, isFadingOut: true } })).enabled, false);
});

test('seek view: duration fallback to the cursor row, warnings near the end', () => {
  let v = D.seekView(snap({ audio: { isPlaying: true, durationSec: 100, elapsedSec: 95 } }));
  assert.deepEqual(v, { duration: 100, elapsed: 95, remaining: 5, max: 100, value: 95, warn: 'red' });
  v = D.seekView(snap({ audio: { isPlaying: true, durationSec: 100, elapsedSec: 75 } }));
  assert.equal(v.warn, 'amber');
  v = D.seekView(snap({ audio: { isPaused: true, durationSec: 100, elapsedSec: 95 } }));
  assert.equal(v.warn, '', 'no warning while paused');
  v = D.seekView(snap({ currentIndex: 1, audio: { durationSec: 0, elapsedSec: 0 } }));
  assert.equal(v.duration, 90);
  v = D.seekView(snap({ currentIndex: 1, audio: { durationSec: 200, elapsedSec: 0 } }));
  assert.equal(v.duration, 90, 'idle: the length of the row Play starts, not of the track last played');
  v = D.seekView(snap({ audio: { elapsedSec: 12 } }));
  assert.deepEqual([v.max, v.value, v.remaining], [100, 0, 0]);
});

test('mode badge and crossfade seconds', () => {
  let s = snap({ sections: sections({ Dinner: { transitionMode: 'Intro Loop 3.5s' } }) });
  assert.equal(D.modeBadge(s).text, 'Intro Loop 3.5s');
  assert.equal(D.modeBadge(s).kind, 'loop');
  s = snap({ audio: { crossfadeSeconds: 9 }, sections: sections({ Dinner: { transitionMode: 'Crossfade 9s' } }) });
  assert.deepEqual(D.modeBadge(s), { text: 'Crossfade 9s', kind: 'xfade', tooltip: 'Click to cycle: Auto-Pause / 1s Gap / Crossfade 9s' });
  s = snap({ activeSection: 'Gone', audio: { transitionMode: 'Auto-Pause' } });
  assert.equal(D.modeBadge(s).text, 'Auto-Pause');
  assert.equal(D.crossfadeSecondsOf(snap()), 6);
});

test('the deck speaks of the section of the loaded track, else of the shown one', () => {
  const modes = sections({ Ceremony: { transitionMode: 'Auto-Pause' }, Introductions: { transitionMode: 'Intro Loop 3.5s' },
    Dinner: { transitionMode: 'Crossfade 6s' } });
  const loop = { text: 'Intro Loop 3.5s', kind: 'loop', tooltip: 'High-Energy Introductions Seamless Loop: 3.5s equal-power crossfade at -15s into 0:20' };
  const xfade = { text: 'Crossfade 6s', kind: 'xfade', tooltip: 'Click to cycle: Auto-Pause / 1s Gap / Crossfade 6s' };
  const pause = { text: 'Auto-Pause', kind: 'pause', tooltip: 'Click to cycle: Auto-Pause / 1s Gap / Crossfade 6s' };
  // [what, snapshot fields, the section named, the section the badge cycles, the badge]
  const cases = [
    ['playing, another section shown', { playingSection: 'Introductions', audio: { isPlaying: true } }, 'Introductions', 'Introductions', loop],
    ['paused', { playingSection: 'Introductions', audio: { isPaused: true } }, 'Introductions', 'Introductions', loop],
    ['fade-paused', { playingSection: 'Introductions', audio: { isPaused: true, isFadePaused: true } }, 'Introductions', 'Introductions', loop],
    ['fading out', { playingSection: 'Introductions', audio: { isPlaying: true, isFadingOut: true } }, 'Introductions', 'Introductions', loop],
    ['fading in', { playingSection: 'Ceremony', audio: { isPlaying: true, isFadingIn: true } }, 'Ceremony', 'Ceremony', pause],
    ['playing in the shown section', { playingSection: 'Dinner', audio: { isPlaying: true } }, 'Dinner', 'Dinner', xfade],
    ['nothing loaded: the shown section', { playingSection: 'Introductions', audio: {} }, 'Dinner', '', xfade],
    ['nothing loaded, another shown', { activeSection: 'Ceremony', playingSection: 'Dinner', audio: {} }, 'Ceremony', '', pause],
    ['local music under a Spotify section shown', { playingSection: 'Ceremony', audio: { isPlaying: true },
      sections: sections({ Ceremony: { transitionMode: 'Auto-Pause' }, Dinner: { sourceMode: 'spotify', transitionMode: 'Crossfade 6s' } }) },
    'Ceremony', 'Ceremony', pause],
    ['the Spotify deck: the shown section', { playingSection: 'Ceremony', audio: {},
      sections: sections({ Dinner: { sourceMode: 'spotify' } }) }, 'Dinner', '', null],
  ];
  for (const [what, over, name, cycle, badge] of cases) {
    const s = snap({ sections: modes, ...over });
    const d = D.deckState(s);
    const sec = D.deckSection(s, d);
    assert.deepEqual([sec.name, sec.cycle, sec.item && sec.item.name], [name, cycle, name], what);
    if (badge) assert.deepEqual(D.modeBadge(s, d), badge, what);
  }
});

test('auto-remove: the flag, live mode when absent, on before any snapshot', () => {
  assert.equal(D.autoRemoveOn(null), true);
  assert.equal(D.autoRemoveOn({ autoRemovePlayed: false, isLiveMode: true }), false);
  assert.equal(D.autoRemoveOn({ isLiveMode: true }), true);
  assert.equal(D.autoRemoveOn({}), false);
});

test('stop needs two presses within 400 ms', () => {
  const cases = [
    [[0, 300], [false, true]],
    [[0, 500], [false, false]],
    [[0, 500, 700], [false, false, true]],
    [[0, 400, 450], [false, true, false]],
    [[1000, 1300, 1350, 1600], [false, true, false, true]],
  ];
  for (const [times, want] of cases) {
    const g = new D.StopGuard();
    assert.deepEqual(times.map((t) => g.press(t)), want, JSON.stringify(times));
  }
});
