import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const M = pageScript('spotify_model.js');

const URI = 'spotify:playlist:37i9dQZF1DXcBWIGoYBM5M';
const SUB1 = { label: 'Slow Songs', uri: 'spotify:playlist:AAAAAAAAAAAAAAAA' };
const SUB2 = { label: 'Oldies', uri: 'spotify:playlist:BBBBBBBBBBBBBBBB' };
const dinner = (over = {}) => ({ name: 'Dinner', sourceMode: 'spotify', spotifyURI: URI, spotifyLabel: '', ...over });

test('dock rectangle: window position, frame offsets and the slot, with the slot\'s area in the page; small slots send nothing', () => {
  const base = { screenX: 100, screenY: 50, outerWidth: 1300, innerWidth: 1280, outerHeight: 860, innerHeight: 820 };
  assert.deepEqual(M.dockRect({ ...base, slot: { left: 900, top: 120, width: 340, height: 500 } }),
    { x: 1010, y: 210, width: 340, height: 500, client: { x: 900, y: 120, width: 340, height: 500 } });
  // Narrow slots are widened to 300 and low ones raised to 260, in both.
  assert.deepEqual(M.dockRect({ ...base, slot: { left: 900, top: 120, width: 200, height: 240 } }),
    { x: 1010, y: 210, width: 300, height: 260, client: { x: 900, y: 120, width: 300, height: 260 } });
  // Older screen-left/top values stand in; a page larger than its window has no frame. The page
  // area keeps its fractions for the program to scale.
  assert.deepEqual(M.dockRect({ screenLeft: 7, screenTop: 9, outerWidth: 800, innerWidth: 900, outerHeight: 600, innerHeight: 700,
    slot: { left: 10.4, top: 20.6, width: 400.5, height: 400 } }),
  { x: 17, y: 30, width: 401, height: 400, client: { x: 10.4, y: 20.6, width: 400.5, height: 400 } });
  for (const slot of [null, { left: 0, top: 0, width: 119, height: 400 }, { left: 0, top: 0, width: 400, height: 0 }]) {
    assert.equal(M.dockRect({ ...base, slot }), null);
  }
});

test('dock view: badge, track lines and buttons follow the Spotify status', () => {
  const cases = [
    [{ running: true, isPlaying: true, trackTitle: 'Song', trackArtist: 'Artist', docked: true, isDucked: true },
      { badge: 'SPOTIFY LIVE \u00B7 PLAYING', track: 'Song', artist: 'Artist', dockText: 'Undock Window', duckText: 'Restore 100% (Ducked 15%)' }],
    [{ running: true },
      { badge: 'SPOTIFY RUNNING \u00B7 READY', track: 'Dinner Main Playlist', artist: 'Click "Dock Window Here" or "\u25B6 Play Playlist" above', dockText: 'Dock Window Here', duckText: 'Duck 15% (Announce)' }],
    [{},
      { badge: 'SPOTIFY NOT RUNNING', track: 'Dinner Main Playlist', artist: 'Click "Launch Spotify Compact (0.80x)" below to start Spotify' }],
  ];
  for (const [sp, want] of cases) {
    const v = M.dockView(dinner(), sp, null);
    for (const [k, val] of Object.entries(want)) assert.equal(v[k], val, k);
    assert.equal(v.uri, URI);
  }
  const empty = M.dockView(dinner({ spotifyURI: '' }), {}, null);
  assert.equal(empty.track, 'No Spotify playlist linked for Dinner yet');
  assert.equal(empty.uri, 'Open Edit Playlist to paste a Spotify playlist URL or URI');
  // A selected quick-jump playlist replaces the section's own.
  const sel = M.dockView(dinner({ spotifyLabel: 'Dinner Jazz' }), { running: true }, SUB1);
  assert.equal(sel.title, 'Slow Songs');
  assert.equal(sel.uri, SUB1.uri);
});

test('pills: none without sub-playlists; main plus one each, the selected one active', () => {
  assert.deepEqual(M.quickJumpPills(dinner(), null), []);
  const pills = M.quickJumpPills(dinner({ spotifySubPlaylists: [SUB1, SUB2] }), null);
  assert.deepEqual(pills.map((p) => [p.label, p.active]), [['Dinner Main Playlist', true], ['Slow Songs', false], ['Oldies', false]]);
  const chosen = M.quickJumpPills(dinner({ spotifySubPlaylists: [SUB1, SUB2] }), SUB2);
  assert.deepEqual(chosen.map((p) => p.active), [false, false, true]);
  assert.notEqual(M.dockSignature(dinner(), null), M.dockSignature(dinner(), SUB1));
});

test('open request: the selection, else the section, its label or its name', () => {
  assert.deepEqual(M.openRequest(dinner({ spotifyLabel: 'Dinner Jazz' }), null, true), { uri: URI, label: 'Dinner Jazz', autoPlay: true });
  assert.deepEqual(M.openRequest(dinner(), null, false), { uri: URI, label: 'Dinner', autoPlay: false });
  assert.deepEqual(M.openRequest(dinner(), SUB1, false), { uri: SUB1.uri, label: 'Slow Songs', autoPlay: false });
  // An empty address is sent as it is: the program says what is missing.
  assert.deepEqual(M.openRequest(dinner({ spotifyURI: '' }), null, true), { uri: '', label: 'Dinner', autoPlay: true });
});

test('float button and companion status rows', () => {
  assert.deepEqual(M.floatButtonView({ floating: true }), {
    lit: true, text: 'Spotify Pinned', tooltip: 'Spotify is pinned Always-on-Top \u2014 click to unpin and minimize out of the way',
  });
  assert.equal(M.floatButtonView({}).text, 'Float Spotify');
  assert.equal(M.floatBusyText(true), 'Opening Spotify...');
  assert.equal(M.floatBusyText(false), 'Minimizing...');
  assert.deepEqual(M.modalStatusRows({ installed: true, running: true, isPlaying: false, audioBackend: 'A', windowBackend: 'W' }), [
    ['Spotify Desktop', 'Installed', 'good'], ['Live Status', 'Running (Paused)', 'good'], ['Audio Ducking', 'A', ''], ['Window Docking', 'W', ''],
  ]);
  assert.deepEqual(M.modalStatusRows({}).slice(0, 2).map((r) => r[1]), ['Not Found', 'Not Running']);
  assert.equal(M.modalStatusRows({})[2][1], '\u2014');
});

test('source editor: switching keeps the stored playlist; saving drops boxes without an address', () => {
  const local = { name: 'Cocktail Hour', sourceMode: 'local', spotifyURI: URI, spotifyLabel: 'Cocktails', spotifySubPlaylists: [SUB1], spotifyRecommended: true };
  assert.equal(M.sourceSwitchRequest(local, 'local'), null);
  assert.deepEqual(M.sourceSwitchRequest(local, 'spotify'), {
    section: 'Cocktail Hour', sourceMode: 'spotify', playlistURI: URI, label: 'Cocktails', subPlaylists: [SUB1],
  });
  assert.deepEqual(M.sourceToggleView(local), { spotify: false, recommended: true, spotifyTip: '1-click switch to Spotify Companion Mode' });
  assert.equal(M.sourceToggleView(dinner({ spotifyRecommended: true })).recommended, false);
  assert.equal(M.sourceToggleView(dinner()).spotifyTip, 'Use Spotify playlist for this section');
  assert.deepEqual(M.playlistSaveRequest('Dinner', {
    uri: '  https://open.spotify.com/playlist/x ', label: ' Jazz ',
    boxes: [{ label: 'Label only', uri: '  ' }, { label: ' Late ', uri: ' ' + SUB2.uri + ' ' }, { label: '', uri: '' }],
  }), { section: 'Dinner', sourceMode: 'spotify', playlistURI: 'https://open.spotify.com/playlist/x', label: 'Jazz', subPlaylists: [{ label: 'Late', uri: SUB2.uri }] });
});
