import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const Q = pageScript('queue_math.js');

function snap({ n = 5, playing = -1, paused = false, active = 'Dinner', playingSection = 'Dinner' } = {}) {
  const queue = Array.from({ length: n }, (_, i) => ({ path: `/m/t${i}.mp3`, title: `t${i}`, durationSec: 100 }));
  return {
    activeSection: active, playingSection, queue,
    playingPath: playing >= 0 ? queue[playing].path : '',
    audio: { isPlaying: playing >= 0 && !paused, isPaused: playing >= 0 && paused },
  };
}

test('locked minimum slot follows the playing row of this section only', () => {
  assert.equal(Q.lockedMinSlot(snap()), 0);
  assert.equal(Q.lockedMinSlot(snap({ playing: 1 })), 2);
  assert.equal(Q.lockedMinSlot(snap({ playing: 1, paused: true })), 2);
  assert.equal(Q.lockedMinSlot(snap({ playing: 1, playingSection: 'Ceremony' })), 0);
  const gone = snap({ playing: 1 });
  gone.playingPath = '/elsewhere.mp3';
  assert.equal(Q.lockedMinSlot(gone), 0);
});

test('row states: played, playing or paused, next up, selected, normal', () => {
  assert.deepEqual(Q.queueRowStates(snap({ playing: 2 }), '/m/t4.mp3'),
    ['played', 'played', 'playing', 'next', 'selected']);
  assert.deepEqual(Q.queueRowStates(snap({ playing: 0, paused: true }), '/m/t0.mp3'),
    ['paused', 'next', 'normal', 'normal', 'normal']);
  assert.deepEqual(Q.queueRowStates(snap({ n: 3 }), '/m/t1.mp3'), ['normal', 'selected', 'normal']);
  assert.deepEqual(['playing', 'paused', 'played', 'next', 'selected', 'normal'].map(Q.rowIsLocked),
    [true, true, true, false, false, false]);
});

test('the selected look goes on every clicked row but the playing or paused one', () => {
  const cases = [
    // row state, row path, selected path, selected look
    ['normal', '/a', '/a', true], ['selected', '/a', '/a', true], ['played', '/a', '/a', true],
    ['next', '/a', '/a', true], ['playing', '/a', '/a', false], ['paused', '/a', '/a', false],
    ['played', '/a', '/b', false], ['normal', '', '', false],
  ];
  for (const [state, path, selected, want] of cases) {
    assert.equal(Q.rowShowsSelected(state, path, selected), want, `${state} ${path} ${selected}`);
  }
});

test('a drag becomes active at 5 px of straight-line travel', () => {
  const p = { x: 100, y: 100 };
  assert.equal(Q.dragIsActive(p, { x: 103, y: 103 }), false); // 4.24 px
  assert.equal(Q.dragIsActive(p, { x: 103, y: 104 }), true); // 5 px
  assert.equal(Q.dragIsActive(p, { x: 100, y: 94 }), true);
});

// Five rows of 40 px starting at y = 0: middles at 20, 60, 100, 140, 180.
const rows = Array.from({ length: 5 }, (_, i) => ({ top: i * 40, bottom: i * 40 + 40 }));

test('insert slot: first row from the locked minimum whose middle lies below the pointer', () => {
  const cases = [
    [-50, 0, 0], [10, 0, 0], [25, 0, 1], [99, 0, 2], [179, 0, 4], [185, 0, 5], [900, 0, 5],
    [10, 2, 2], [70, 2, 2], [130, 2, 3], [500, 2, 5], [10, 5, 5],
  ];
  for (const [y, min, want] of cases) assert.equal(Q.insertSlotAt(rows, y, min), want, `y=${y} min=${min}`);
  assert.equal(Q.insertSlotAt([], 10, 0), 0);
});

test('drop on a slot: what reorder is sent', () => {
  const cases = [
    // from, slot, lockedMin, expected
    [4, 0, 0, { from: 4, to: 0 }], // last row to the top
    [0, 5, 0, { from: 0, to: 4 }], // first row below the last
    [2, 2, 0, null], [2, 3, 0, null], // own slot and the one right below
    [1, 4, 0, { from: 1, to: 3 }],
    [4, 0, 2, { from: 4, to: 2 }], // cannot go above the locked rows
    [1, 4, 2, null], // a locked (played) row never moves
    [2, 0, 2, null], // clamped onto its own slot
    [3, 2, 2, { from: 3, to: 2 }],
  ];
  for (const [from, slot, min, want] of cases) {
    assert.deepEqual(Q.reorderForDrop(from, slot, min), want, `from=${from} slot=${slot} min=${min}`);
  }
});

test('drop line: 1 px above the row of the slot, or at the bottom of the last row', () => {
  const cases = [[0, -1], [2, 79], [4, 159], [5, 200]];
  for (const [slot, want] of cases) assert.equal(Q.dropLineY(rows, slot), want, `slot=${slot}`);
  assert.equal(Q.dropLineY([], 0), null);
});

test('edge scrolling speeds up with depth into the 38 px bands and stops at the ends', () => {
  const cases = [
    // pointerY, scrollTop, max, step (list from 100 to 500)
    [300, 50, 200, 0],
    [137, 50, 200, -1], [120, 50, 200, -4], [100, 50, 200, -8], [40, 50, 200, -8],
    [120, 0, 200, 0],
    [463, 50, 200, 1], [480, 50, 200, -(-4)], [520, 50, 200, 8],
    [480, 200, 200, 0],
  ];
  for (const [y, top, max, want] of cases) assert.equal(Q.edgeScrollStep(y, 100, 500, top, max), want, `y=${y} top=${top}`);
});

test('drag ghost stays inside the window', () => {
  assert.deepEqual(Q.ghostPosition(100, 200, 1280, 820), { left: 114, top: 186 });
  assert.deepEqual(Q.ghostPosition(1200, 5, 1280, 820), { left: 1060, top: 8 });
  assert.deepEqual(Q.ghostPosition(10, 819, 1280, 820), { left: 24, top: 784 });
});

test('scrollbar thumb geometry', () => {
  assert.equal(Q.scrollThumb(0, 400, 1000, 0).visible, false);
  assert.equal(Q.scrollThumb(400, 400, 401, 0).visible, false, 'one pixel of range hides the thumb');
  const t = Q.scrollThumb(404, 400, 1000, 300);
  assert.deepEqual(t, { visible: true, usable: 400, height: 160, top: 120, range: 600 });
  const long = Q.scrollThumb(204, 200, 100000, 99800);
  assert.equal(long.height, 44, 'thumb at least 44 px');
  assert.equal(long.top, 156, 'thumb at the bottom at the end of the list');
  const tiny = Q.scrollThumb(20, 20, 400, 0);
  assert.equal(tiny.usable, 44);
  assert.equal(tiny.height, 44);
});

test('scrollbar drag and track press map back to scroll positions', () => {
  const t = Q.scrollThumb(404, 400, 1000, 0); // usable 400, height 160, travel 240, range 600
  assert.equal(Q.scrollForThumbDrag(0, 120, t), 300);
  assert.equal(Q.scrollForThumbDrag(300, -1000, t), 0);
  assert.equal(Q.scrollForThumbDrag(300, 1000, t), 600);
  assert.equal(Q.scrollForTrackPress(2 + 80, t), 0, 'press at the top centres the thumb at the top');
  assert.equal(Q.scrollForTrackPress(2 + 200, t), 300, 'press in the middle');
  assert.equal(Q.scrollForTrackPress(1000, t), 600);
  const full = { usable: 44, height: 44, range: 10 };
  assert.equal(Q.scrollForThumbDrag(5, 0.1, full), 6, 'no travel counts as one pixel');
  assert.equal(Q.scrollForTrackPress(30, full), 0);
});

test('dropped files: only .mp3 and .wav, any letter case, in order', () => {
  const names = ['a.txt', 'B.MP3', 'c.wav', 'd.Wav', 'e.mp3.txt', 'mp3', 'f.flac'].map((name) => ({ name }));
  assert.deepEqual(Q.supportedAudioFiles(names).map((f) => f.name), ['B.MP3', 'c.wav', 'd.Wav']);
  assert.deepEqual(Q.supportedAudioFiles(null), []);
});
