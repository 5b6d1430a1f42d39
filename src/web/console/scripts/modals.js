'use strict';
// Dialog mechanics. The modal kind (.modal-backdrop) is one at a time, opened by openModal; the
// overlay kind (.overlay-modal-backdrop) stacks above it and has its own openers in its part.

// Work to forget when every modal closes (a pending deletion, a wizard poll, a picker).
const modalCloseHooks = [];

function isOpenDialog(el) {
  return !!el && el.classList.contains('open');
}

function anyDialogOpen() {
  return document.querySelector('.modal-backdrop.open, .overlay-modal-backdrop.open') !== null;
}

function closeAllModals() {
  for (const hook of modalCloseHooks) {
    try {
      hook();
    } catch (err) {
      console.error(err);
    }
  }
  for (const el of document.querySelectorAll('.modal-backdrop.open')) el.classList.remove('open');
}

function openModal(id) {
  parkSpotifyIfDocked();
  for (const el of document.querySelectorAll('.modal-backdrop.open')) el.classList.remove('open');
  $(id).classList.add('open');
}

function openOverlayDialog(id) {
  parkSpotifyIfDocked();
  $(id).classList.add('open');
}

function closeOverlayDialog(id) {
  $(id).classList.remove('open');
}

function bindModals() {
  for (const backdrop of document.querySelectorAll('.modal-backdrop')) {
    backdrop.addEventListener('click', (e) => {
      if (e.target === backdrop) closeAllModals();
    });
  }
  for (const btn of document.querySelectorAll('.modal-backdrop [data-close-modal]')) {
    btn.addEventListener('click', () => closeAllModals());
  }
}
