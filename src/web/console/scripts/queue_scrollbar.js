'use strict';
// The queue's own always-visible scrollbar (the list's native one is hidden).

const QueueScrollbar = (() => {
  let scrollThumbDrag = null;

  function queueThumbGeometry() {
    const list = $('queueList');
    return scrollThumb($('queueScrollTrack').clientHeight, list.clientHeight, list.scrollHeight, list.scrollTop);
  }

  function updateQueueScrollbar() {
    const t = queueThumbGeometry();
    const thumb = $('queueScrollThumb');
    thumb.hidden = !t.visible;
    if (!t.visible) return;
    thumb.style.height = t.height + 'px';
    thumb.style.top = (2 + t.top) + 'px';
  }

  function bind() {
    const list = $('queueList');
    const track = $('queueScrollTrack');
    const thumb = $('queueScrollThumb');
    list.addEventListener('scroll', updateQueueScrollbar, { passive: true });
    window.addEventListener('resize', updateQueueScrollbar);
    if (typeof ResizeObserver === 'function') {
      const ro = new ResizeObserver(updateQueueScrollbar);
      ro.observe(list);
      ro.observe(track);
    }
    thumb.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      e.stopPropagation();
      scrollThumbDrag = { pointerId: e.pointerId, startY: e.clientY, startScroll: list.scrollTop };
      thumb.classList.add('dragging');
      thumb.setPointerCapture(e.pointerId);
    });
    thumb.addEventListener('pointermove', (e) => {
      if (!scrollThumbDrag || e.pointerId !== scrollThumbDrag.pointerId) return;
      list.scrollTop = scrollForThumbDrag(scrollThumbDrag.startScroll, e.clientY - scrollThumbDrag.startY, queueThumbGeometry());
    });
    const end = (e) => {
      if (!scrollThumbDrag || e.pointerId !== scrollThumbDrag.pointerId) return;
      scrollThumbDrag = null;
      thumb.classList.remove('dragging');
    };
    thumb.addEventListener('pointerup', end);
    thumb.addEventListener('pointercancel', end);
    track.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target !== track) return;
      const t = queueThumbGeometry();
      if (!t.visible) return;
      list.scrollTop = scrollForTrackPress(e.clientY - track.getBoundingClientRect().top, t);
    });
  }

  return { bind, update: updateQueueScrollbar };
})();
