'use strict';
// The one full-window error overlay: only the latest message shows; it never touches playback.

let bigErrorFocusTarget = null;

function bigErrorOpen() {
  return !$('bigErrorOverlay').hidden;
}

function clearFieldHighlight(el) {
  el.classList.remove('field-error');
}

// Marks the field named by an error until it is edited.
function highlightErrorField(el) {
  el.classList.add('field-error');
  const clear = () => {
    clearFieldHighlight(el);
    el.removeEventListener('input', clear);
    el.removeEventListener('change', clear);
  };
  el.addEventListener('input', clear);
  el.addEventListener('change', clear);
}

// Shows `message` over everything, highlighting `focusEl` (if given) until it is edited.
function showBigError(message, focusEl) {
  const text = String(message == null ? '' : message).trim() || 'An unexpected error occurred.';
  $('bigErrorMessage').textContent = text;
  $('bigErrorOverlay').hidden = false;
  bigErrorFocusTarget = focusEl || null;
  if (focusEl) highlightErrorField(focusEl);
  setTimeout(() => {
    if (bigErrorOpen()) $('bigErrorOk').focus();
  }, 10);
}

// A panel that drew the named field anew while its error shows passes the error on to the new one.
function moveBigErrorFocus(from, to) {
  if (!from || !to || from === to || bigErrorFocusTarget !== from) return;
  clearFieldHighlight(from);
  bigErrorFocusTarget = to;
  highlightErrorField(to);
}

function dismissBigError() {
  $('bigErrorOverlay').hidden = true;
  const target = bigErrorFocusTarget;
  bigErrorFocusTarget = null;
  if (!target) return;
  setTimeout(() => {
    target.scrollIntoView({ behavior: 'smooth', block: 'center' });
    target.focus();
    const textual = target.tagName === 'TEXTAREA' ||
      (target.tagName === 'INPUT' && /^(text|search|url|email|password|tel|number)?$/i.test(target.type || 'text'));
    if (textual && typeof target.select === 'function') target.select();
  }, 20);
}

function bindErrorOverlay() {
  $('bigErrorOk').addEventListener('click', dismissBigError);
}
