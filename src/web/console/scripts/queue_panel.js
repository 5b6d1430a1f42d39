'use strict';
// The queue pane: header, Start Queue, Fade & Hold, Auto-Remove Played and the rows of the
// active section's queue. Rows are rebuilt only when what they show changed.

const QueuePane = (() => {
  const ICON_SPEAKER = '<svg viewBox="0 0 24 24" aria-hidden="true"><path d="M4 9h4l5-4v14l-5-4H4z"/><path d="M16 8.5a5 5 0 0 1 0 7M18.5 6a8.5 8.5 0 0 1 0 12" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/></svg>';
  const ICON_PADLOCK = '<svg viewBox="0 0 24 24" aria-hidden="true"><rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V8a4 4 0 0 1 8 0v3" fill="none" stroke="currentColor" stroke-width="2"/></svg>';

  // The row the operator last clicked: a highlight only, it never plays.
  let selectedTrackPath = '';
  let queueSignature = '';

  const ROW_LOOK = {
    playing: { pill: 'PLAYING', tip: 'Locked (currently playing) \u2014 ', numTip: 'Locked \u2014 currently playing' },
    paused: { pill: 'PAUSED', tip: 'Locked (currently playing) \u2014 ', numTip: 'Locked \u2014 paused' },
    played: { pill: 'PLAYED', tip: 'Locked (already played) \u2014 ', numTip: 'Locked \u2014 already played' },
    next: { pill: 'NEXT UP', tip: 'Click to select \u00B7 Drag to reorder \u2014 ', numTip: '' },
    selected: { pill: '', tip: 'Click to select \u00B7 Drag to reorder \u2014 ', numTip: '' },
    normal: { pill: '', tip: 'Click to select \u00B7 Drag to reorder \u2014 ', numTip: '' },
  };

  function spotifySectionActive(s) {
    const sec = (s.sections || []).find((x) => x.name === s.activeSection);
    return !!sec && sec.sourceMode === 'spotify';
  }

  function renderAutoRemove(s) {
    const on = autoRemoveOn(s);
    const btn = $('autoRemoveBtn');
    btn.classList.toggle('on', on);
    setTitle(btn, on
      ? 'Auto-Remove Played ON \u2014 played or skipped songs auto-remove & lock from re-adding (disk files untouched). Click to turn OFF.'
      : 'Auto-Remove Played OFF \u2014 songs remain in queue after playing and can be re-added freely. Click to turn ON.');
  }

  function applyButton(btn, view) {
    setDisabled(btn, !view.enabled);
    setText(btn, view.text);
    setTitle(btn, view.tooltip);
  }

  function renderQueuePane(s) {
    const spotify = spotifySectionActive(s);
    setText($('queueSectionName'), s.activeSection || '');
    setText($('queueCount'), spotify ? 'Spotify Companion' : trackCountText((s.queue || []).length));
    setHidden($('queueHeadActions'), spotify);
    setHidden($('queueActions'), spotify);
    setHidden($('queueBody'), spotify);
    setHidden($('spotifyDock'), !spotify);
    if (spotify) SpotifyPanel.renderSpotifyDock(s);
    applyButton($('startQueueBtn'), startQueueButton(s));
    applyButton($('fadeHoldBtn'), fadeHoldButton(s));
    renderQueueRows(s);
  }

  function queueRowsSignature(s) {
    const a = s.audio || {};
    // The queue stands in by its version: equal versions are the same list, so a poll does not
    // serialise thousands of rows to learn that nothing changed.
    const queue = typeof s.queueVersion === 'number' ? s.queueVersion : (s.queue || []);
    return JSON.stringify([
      queue, s.playingPath, s.playingSection, s.playingIndex,
      !!a.isPlaying, !!a.isPaused, !!a.isFadePaused, selectedTrackPath, s.activeSection,
    ]);
  }

  // Forces the next render of the rows, e.g. after a drag ends.
  function redrawQueueRows() {
    queueSignature = '';
    if (state) renderQueueRows(state);
  }

  function renderQueueRows(s) {
    if (QueueDrag.active()) return;
    const sig = queueRowsSignature(s);
    if (sig === queueSignature) return;
    queueSignature = sig;
    const list = $('queueList');
    const queue = s.queue || [];
    if (queue.length === 0) {
      const empty = el('div', 'q-empty');
      empty.append(el('div', 'q-empty-title', 'Queue is empty'), el('div', null, 'Click + Add Audio or drag & drop .mp3 / .wav files here'));
      list.replaceChildren(empty);
    } else {
      const states = queueRowStates(s, selectedTrackPath);
      list.replaceChildren(...queue.map((track, i) => buildQueueRow(track, i, states[i])));
    }
    QueueScrollbar.update();
  }

  function buildQueueRow(track, index, rowState) {
    const look = ROW_LOOK[rowState];
    const locked = rowIsLocked(rowState);
    const title = parseDisplayTitle(track.title);
    const row = el('div', 'q-row state-' + rowState + (locked ? ' locked' : '') +
      (rowShowsSelected(rowState, track.path, selectedTrackPath) ? ' selected' : ''));
    row.dataset.index = String(index);
    row.title = look.tip + (track.path || '');

    const num = el('div', 'q-num');
    if (rowState === 'playing') num.innerHTML = ICON_SPEAKER;
    else if (rowState === 'played') num.innerHTML = ICON_PADLOCK;
    else if (rowState === 'paused') num.textContent = '\u275A\u275A';
    else num.textContent = String(index + 1);
    if (look.numTip) num.title = look.numTip;

    const titleCol = el('div', 'q-title');
    titleCol.appendChild(el('div', 'q-song' + (title.artist ? '' : ' wrap'), title.song));
    if (title.artist) titleCol.appendChild(el('div', 'q-artist', title.artist));

    const right = el('div', 'q-right');
    if (look.pill) right.appendChild(el('span', 'q-pill', look.pill));
    right.appendChild(el('span', 'q-dur', fmtTime(track.durationSec)));
    const remove = el('button', 'q-remove', '\u00D7');
    remove.type = 'button';
    if (rowState === 'playing' || rowState === 'paused') {
      remove.disabled = true;
      remove.classList.add('locked');
      remove.title = 'Locked \u2014 cannot remove currently playing song';
    } else {
      remove.title = 'Remove from queue (keeps file on disk)';
      remove.addEventListener('click', (e) => {
        e.stopPropagation();
        Confirmations.openDeleteConfirm(track.path, title.display);
      });
    }
    right.appendChild(remove);
    row.append(num, titleCol, right);

    if (locked) {
      row.addEventListener('click', (e) => {
        if (e.target.closest('.q-remove')) return;
        selectQueueTrack(track.path);
      });
    } else {
      row.addEventListener('pointerdown', (e) => {
        if (e.button !== 0 || e.target.closest('.q-remove')) return;
        QueueDrag.begin(e, index, track.path, title.display, row);
      });
    }
    return row;
  }

  // The row the operator last clicked, drawn at the next render.
  function setSelectedTrack(path) {
    selectedTrackPath = path;
  }

  function selectQueueTrack(path) {
    setSelectedTrack(path);
    redrawQueueRows();
  }

  // A track on its way out of the queue is no longer selected.
  function forgetSelectedTrack(path) {
    if (selectedTrackPath === path) selectedTrackPath = '';
  }

  function bind() {
    $('startQueueBtn').addEventListener('click', () => postJSON('/api/start-queue'));
    $('fadeHoldBtn').addEventListener('click', () => postJSON('/api/fadehold', { seconds: 8.0 }));
    $('autoRemoveBtn').addEventListener('click', () => postJSON('/api/queue/auto-remove', { enabled: !autoRemoveOn(state) }));
    $('addAudioBtn').addEventListener('click', () => postJSON('/api/add-tracks'));
    $('clearQueueBtn').addEventListener('click', () => postJSON('/api/clear-queue'));
  }

  return { bind, renderQueuePane, renderAutoRemove, redrawQueueRows, selectQueueTrack, setSelectedTrack, forgetSelectedTrack };
})();
