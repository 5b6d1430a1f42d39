'use strict';
// The page's one key handler. Space and F act only on plain, first presses: a modifier chord
// (Ctrl+F is the browser's find) or an auto-repeat must not toggle or fade the music.

// Dialogs that Escape closes first, in this order, before the menus and modals.
const ESCAPE_FIRST = [
  ['fixtureMenu', (el) => el.classList.remove('open')],
  ['addCustomIntroModal', () => closeOverlayDialog('addCustomIntroModal')],
  ['uplightsModal', () => closeOverlayDialog('uplightsModal')],
  ['customModeModal', () => closeOverlayDialog('customModeModal')],
  ['pastelColorModal', () => closeOverlayDialog('pastelColorModal')],
  ['helpModal', () => closeHelpModal()],
  ['aiKeyNeededModal', () => closeAIKeyNeededModal(true)],
];

// Input types that take typed text. A slider, button, check box or colour picker keeps the
// shortcuts: after a click on the seek bar Space must still pause.
const TEXT_INPUT_TYPES = new Set([
  'text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date', 'datetime-local', 'month', 'week', 'time',
]);

function typingTarget(el) {
  if (!el || el === document.body) return false;
  if (el.isContentEditable) return true;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return tag === 'INPUT' && TEXT_INPUT_TYPES.has(el.type);
}

// A control marked `data-own-keys` (a sound-effect pad) is pressed by Enter and Space itself;
// the page's shortcuts must not act on the same key first.
function ownKeyTarget(el, e) {
  return !!el && !!el.dataset && el.dataset.ownKeys === '1' && (e.key === 'Enter' || e.code === 'Space' || e.key === ' ');
}

function plainPress(e) {
  return !e.ctrlKey && !e.altKey && !e.metaKey && !e.repeat;
}

function onKeyDown(e) {
  if (bigErrorOpen()) {
    if (e.key === 'Escape' || e.key === 'Enter') {
      e.preventDefault();
      dismissBigError();
    } else if (e.code === 'Space' || e.key === ' ') {
      e.preventDefault();
      e.stopPropagation();
    }
    return;
  }
  if (e.key === 'Escape') {
    for (const [id, close] of ESCAPE_FIRST) {
      const el = $(id);
      if (el && isOpenDialog(el)) {
        close(el);
        return;
      }
    }
    closeMenus();
    closeAllModals();
    return;
  }
  if ((e.ctrlKey || e.metaKey) && !e.altKey && (e.key === 's' || e.key === 'S')) {
    e.preventDefault();
    postJSON('/api/project/save');
    return;
  }
  if (typingTarget(document.activeElement) || anyDialogOpen() || ownKeyTarget(document.activeElement, e)) return;
  if (e.code === 'Space') {
    e.preventDefault();
    if (!plainPress(e)) return;
    if (MCIntroPanel.introModeActive()) {
      MCIntroPanel.triggerIntroModeSpacebar();
      return;
    }
    postJSON('/api/toggle');
    return;
  }
  if (e.key === 'f' || e.key === 'F') {
    if (!plainPress(e)) return;
    e.preventDefault();
    postJSON('/api/fadeout', { seconds: 7.0 });
  }
}

// Space on a focused button would click it on key-up; while the overlay shows nothing may.
function onKeyUp(e) {
  if (bigErrorOpen() && (e.code === 'Space' || e.key === ' ')) {
    e.preventDefault();
    e.stopPropagation();
  }
}

function bindKeyboard() {
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
}
