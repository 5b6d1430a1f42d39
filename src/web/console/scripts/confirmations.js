'use strict';
// Confirmations of the queue pane: removing a track and resetting queues.

const Confirmations = (() => {
  // The track in the open delete confirmation: path, display title and the section it was shown in.
  let pendingDeletion = null;
  let pendingReset = '';

  modalCloseHooks.push(() => {
    pendingDeletion = null;
    pendingReset = '';
  });

  function openDeleteConfirm(path, displayTitle) {
    if (!state) return;
    pendingDeletion = { path, display: displayTitle, section: state.activeSection };
    $('deleteTrackName').textContent = displayTitle || path;
    openModal('deleteTrackModal');
    setTimeout(() => $('deleteCancelBtn').focus(), 20);
  }

  // The deletion is taken before the dialogs close (closing forgets it) and acts on the track's
  // index in the freshest snapshot, or not at all when it is gone or now playing.
  function confirmDelete() {
    const pending = pendingDeletion;
    closeAllModals();
    const s = state;
    if (!pending || !s || s.activeSection !== pending.section) return;
    if (sectionIsPlaying(s) && s.playingPath === pending.path) return;
    const index = (s.queue || []).findIndex((t) => t.path === pending.path);
    if (index < 0) return;
    QueuePane.forgetSelectedTrack(pending.path);
    postJSON('/api/remove', { index });
  }

  const RESET_TEXTS = {
    current: (section) => ({
      title: 'Reset ' + section + ' Queue',
      prompt: 'Restore "' + section + '" back to its full original unplayed track list?',
      detail: 'Played/removed tracks for this section will be restored and unlocked from the Played Tracks list. Audio files on disk are untouched.',
      button: 'Reset Current Queue',
      route: '/api/queue/reset-current',
    }),
    all: () => ({
      title: 'Reset All Queues',
      prompt: 'Restore EVERY wedding section queue back to its full original unplayed track list?',
      detail: 'This restores all 9 stage queues and clears the entire in-session Played Tracks lock. Audio files on disk are untouched.',
      button: 'Reset All Queues',
      route: '/api/queue/reset-all',
    }),
  };

  function openResetConfirm(kind) {
    const section = (state && state.activeSection) || 'Current Section';
    const t = RESET_TEXTS[kind](section);
    $('resetQueueTitle').textContent = t.title;
    $('resetQueuePrompt').textContent = t.prompt;
    $('resetQueueDetail').textContent = t.detail;
    $('resetQueueConfirmBtn').textContent = t.button;
    openModal('resetQueueModal');
    pendingReset = kind;
  }

  function confirmReset() {
    const kind = pendingReset;
    closeAllModals();
    if (!kind) return;
    postJSON(RESET_TEXTS[kind]('').route);
  }

  function bind() {
    $('deleteConfirmBtn').addEventListener('click', confirmDelete);
    $('resetQueueConfirmBtn').addEventListener('click', confirmReset);
  }

  return { bind, openDeleteConfirm, openResetConfirm };
})();
