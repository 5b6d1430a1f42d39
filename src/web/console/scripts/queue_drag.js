'use strict';
// Drag reordering of queue rows with a ghost label, a drop line and edge scrolling. Indexes are
// taken from the freshest snapshot at release: tracks may advance or leave during a drag.

const QueueDrag = (() => {
  // Present from press to release.
  let queueDrag = null;

  function queueDragActive() {
    return queueDrag !== null;
  }

  function queueRowElements() {
    return Array.from($('queueList').querySelectorAll('.q-row'));
  }

  function beginQueueDrag(e, index, path, display, row) {
    if (queueDrag) return;
    queueDrag = {
      pointerId: e.pointerId,
      index,
      path,
      display,
      row,
      press: { x: e.clientX, y: e.clientY },
      last: { x: e.clientX, y: e.clientY },
      slot: Math.max(lockedMinSlot(state), index),
      active: false,
      frame: 0,
    };
    // Captured, the release still arrives when the pointer leaves the window during the drag.
    try {
      row.setPointerCapture(e.pointerId);
    } catch (_) {
      // capture is a convenience; window listeners still see the pointer
    }
  }

  function placeDragGhost() {
    const pos = ghostPosition(queueDrag.last.x, queueDrag.last.y, window.innerWidth, window.innerHeight);
    const ghost = $('dragGhost');
    ghost.style.left = pos.left + 'px';
    ghost.style.top = pos.top + 'px';
  }

  function onQueueDragMove(e) {
    if (!queueDrag || e.pointerId !== queueDrag.pointerId) return;
    queueDrag.last = { x: e.clientX, y: e.clientY };
    if (!queueDrag.active && dragIsActive(queueDrag.press, queueDrag.last)) {
      queueDrag.active = true;
      queueDrag.row.classList.add('dragging');
      $('dragGhost').textContent = queueDrag.display;
      $('dragGhost').hidden = false;
      queueDrag.frame = requestAnimationFrame(queueDragFrame);
    }
    if (queueDrag.active) placeDragGhost();
  }

  function queueDragFrame() {
    if (!queueDrag || !queueDrag.active) return;
    const list = $('queueList');
    const rows = queueRowElements();
    const rects = rows.map((r) => r.getBoundingClientRect());
    const slot = insertSlotAt(rects, queueDrag.last.y, lockedMinSlot(state));
    queueDrag.slot = slot;
    const bodyTop = $('queueBody').getBoundingClientRect().top;
    const line = $('queueDropLine');
    const y = dropLineY(rects, slot);
    if (y !== null) {
      line.style.top = Math.round(y - bodyTop) + 'px';
      line.hidden = false;
    }
    const lr = list.getBoundingClientRect();
    const step = edgeScrollStep(queueDrag.last.y, lr.top, lr.bottom, list.scrollTop, list.scrollHeight - list.clientHeight);
    if (step !== 0) list.scrollTop += step;
    queueDrag.frame = requestAnimationFrame(queueDragFrame);
  }

  function endQueueDragVisuals(drag) {
    if (drag.frame) cancelAnimationFrame(drag.frame);
    $('queueDropLine').hidden = true;
    $('dragGhost').hidden = true;
    drag.row.classList.remove('dragging');
  }

  function onQueueDragUp(e) {
    if (!queueDrag || e.pointerId !== queueDrag.pointerId) return;
    const drag = queueDrag;
    queueDrag = null;
    endQueueDragVisuals(drag);
    if (!drag.active) {
      QueuePane.selectQueueTrack(drag.path);
      return;
    }
    const s = state;
    const lockedMin = lockedMinSlot(s);
    const now = ((s && s.queue) || []).findIndex((t) => t.path === drag.path);
    const from = now >= 0 ? now : drag.index;
    const move = reorderForDrop(from, drag.slot, lockedMin);
    if (!move) {
      QueuePane.redrawQueueRows();
      return;
    }
    QueuePane.setSelectedTrack(drag.path);
    postJSON('/api/reorder', { from: move.from, to: move.to }).then((reply) => {
      if (!reply) QueuePane.redrawQueueRows();
    });
  }

  function onQueueDragCancel(e) {
    if (!queueDrag || e.pointerId !== queueDrag.pointerId) return;
    const drag = queueDrag;
    queueDrag = null;
    endQueueDragVisuals(drag);
    QueuePane.redrawQueueRows();
  }

  function bind() {
    window.addEventListener('pointermove', onQueueDragMove);
    window.addEventListener('pointerup', onQueueDragUp);
    window.addEventListener('pointercancel', onQueueDragCancel);
    // Capture lost without a release (the row went away, the window lost the pointer) ends the drag.
    window.addEventListener('lostpointercapture', onQueueDragCancel, true);
  }

  return { bind, begin: beginQueueDrag, active: queueDragActive };
})();
