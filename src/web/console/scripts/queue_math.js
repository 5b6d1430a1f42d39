'use strict';
// Queue geometry and row rules of the queue pane (no DOM): locks, row states, drag slots, edge
// scrolling and the custom scrollbar. The core checks every index again; these keep the operator
// from trying what it would refuse.

const DRAG_START_PX = 5;
const EDGE_BAND_PX = 38;
const GHOST_OFFSET_PX = 14;
const GHOST_RIGHT_ROOM_PX = 220;
const GHOST_TOP_MIN_PX = 8;
const GHOST_BOTTOM_ROOM_PX = 36;
const SCROLL_THUMB_MIN_PX = 44;
const SCROLL_TRACK_INSET_PX = 2;

function sectionIsPlaying(s) {
  if (!s) return false;
  const a = s.audio || {};
  return s.activeSection === s.playingSection && !!(a.isPlaying || a.isPaused) && !!s.playingPath;
}

// Index of the playing row in the shown queue, or -1.
function playingRowIndex(s) {
  if (!sectionIsPlaying(s)) return -1;
  const q = s.queue || [];
  for (let i = 0; i < q.length; i++) if (q[i].path === s.playingPath) return i;
  return -1;
}

// Rows above this slot are locked (the playing row and everything played before it).
function lockedMinSlot(s) {
  const p = playingRowIndex(s);
  return p >= 0 ? p + 1 : 0;
}

// One state per row: playing, paused, played, next, selected or normal.
function queueRowStates(s, selectedPath) {
  const q = (s && s.queue) || [];
  const a = (s && s.audio) || {};
  const p = playingRowIndex(s);
  const paused = !!(a.isPaused || a.isFadePaused);
  return q.map((t, i) => {
    if (i === p) return paused ? 'paused' : 'playing';
    if (p >= 0 && i < p) return 'played';
    if (p >= 0 && i === p + 1) return 'next';
    if (selectedPath && t.path === selectedPath) return 'selected';
    return 'normal';
  });
}

// A clicked row keeps its own state (a played row stays locked, the next one keeps its pill) and
// shows the selection on top; only the playing or paused row never looks selected.
function rowShowsSelected(rowState, path, selectedPath) {
  return !!selectedPath && path === selectedPath && rowState !== 'playing' && rowState !== 'paused';
}

function rowIsLocked(rowState) {
  return rowState === 'playing' || rowState === 'paused' || rowState === 'played';
}

function dragIsActive(press, point) {
  return Math.hypot(point.x - press.x, point.y - press.y) >= DRAG_START_PX;
}

// Insert slot under the pointer: the first row from the locked minimum whose middle lies below it.
// rows: [{top, bottom}] in the same coordinates as pointerY.
function insertSlotAt(rows, pointerY, lockedMin) {
  const min = Math.max(0, lockedMin | 0);
  let slot = rows.length;
  for (let i = min; i < rows.length; i++) {
    if ((rows[i].top + rows[i].bottom) / 2 > pointerY) {
      slot = i;
      break;
    }
  }
  return Math.max(slot, min);
}

// Where the drop line stands for an insert slot (rows: [{top, bottom}]): 1 px above the slot's
// row, or at the bottom of the last row; null without rows.
function dropLineY(rows, slot) {
  if (rows.length === 0) return null;
  return slot < rows.length ? rows[slot].top - 1 : rows[rows.length - 1].bottom;
}

// The reorder a drop asks for, or null when nothing moves.
function reorderForDrop(from, insertSlot, lockedMin) {
  const slot = Math.max(lockedMin, insertSlot);
  if (from < lockedMin || slot === from || slot === from + 1) return null;
  let to = slot > from ? slot - 1 : slot;
  to = Math.max(to, lockedMin);
  if (to === from) return null;
  return { from, to };
}

// Pixels to scroll this frame while dragging near an edge of the list (negative: up).
function edgeScrollStep(pointerY, listTop, listBottom, scrollTop, maxScrollTop) {
  if (pointerY < listTop + EDGE_BAND_PX && scrollTop > 0) {
    const depth = Math.min(EDGE_BAND_PX, listTop + EDGE_BAND_PX - pointerY);
    return -Math.ceil(depth / 5);
  }
  if (pointerY > listBottom - EDGE_BAND_PX && scrollTop < maxScrollTop) {
    const depth = Math.min(EDGE_BAND_PX, pointerY - (listBottom - EDGE_BAND_PX));
    return Math.ceil(depth / 5);
  }
  return 0;
}

// Where the drag ghost stands for a pointer at (x, y) in a window of the given size.
function ghostPosition(x, y, winWidth, winHeight) {
  const left = Math.min(x + GHOST_OFFSET_PX, winWidth - GHOST_RIGHT_ROOM_PX);
  const top = Math.max(GHOST_TOP_MIN_PX, Math.min(y - GHOST_OFFSET_PX, winHeight - GHOST_BOTTOM_ROOM_PX));
  return { left, top };
}

// The custom scrollbar's thumb for a track of trackHeight and a list's scroll metrics.
function scrollThumb(trackHeight, clientHeight, scrollHeight, scrollTop) {
  const range = scrollHeight - clientHeight;
  if (!(trackHeight > 0) || !(range > 1)) return { visible: false, usable: 0, height: 0, top: 0, range: Math.max(0, range) };
  const usable = Math.max(SCROLL_THUMB_MIN_PX, trackHeight - 2 * SCROLL_TRACK_INSET_PX);
  const height = Math.min(usable, Math.max(SCROLL_THUMB_MIN_PX, Math.round((clientHeight / scrollHeight) * usable)));
  const frac = Math.min(1, Math.max(0, scrollTop / range));
  const top = Math.round(frac * (usable - height));
  return { visible: true, usable, height, top, range };
}

// Scroll position after dragging the thumb by dy pixels from a drag that began at startScrollTop.
function scrollForThumbDrag(startScrollTop, dy, thumb) {
  const travel = Math.max(1, thumb.usable - thumb.height);
  const v = startScrollTop + (dy / travel) * thumb.range;
  return Math.min(thumb.range, Math.max(0, v));
}

// Scroll position that centres the thumb on a press at y pixels below the track's top.
function scrollForTrackPress(y, thumb) {
  const travel = thumb.usable - thumb.height;
  if (!(travel > 0)) return 0;
  const thumbTop = Math.min(travel, Math.max(0, y - SCROLL_TRACK_INSET_PX - thumb.height / 2));
  return (thumbTop / travel) * thumb.range;
}

// Dropped files the queue takes: names ending in .mp3 or .wav, in the drop's order.
function supportedAudioFiles(files) {
  return Array.from(files || []).filter((f) => /\.(mp3|wav)$/i.test(String(f && f.name)));
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = {
    sectionIsPlaying, playingRowIndex, lockedMinSlot, queueRowStates, rowShowsSelected, rowIsLocked, dragIsActive,
    insertSlotAt, dropLineY, reorderForDrop, edgeScrollStep, ghostPosition, scrollThumb, scrollForThumbDrag,
    scrollForTrackPress, supportedAudioFiles,
  };
}
