'use strict';
// The one full-window error overlay: only the latest message shows; it never touches playback.

// The field the error showing names, with the element that carries its highlight. Panels may draw
// the field anew while the overlay shows (a poll rebuilds the row whose command failed), so a field
// is given as a function that finds it as drawn at that moment, or as an element that is never
// redrawn; the highlight and the focus go to the field as drawn when the overlay closes.
let bigErrorField = null;

function bigErrorOpen() {
  return !$('bigErrorOverlay').hidden;
}

// The element a field names now: a function is asked, an element is itself; null when gone.
function fieldAsDrawn(field) {
  return (typeof field === 'function' ? field() : field) || null;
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

// Highlights the error's field as drawn now; a field drawn anew takes the highlight over.
function markErrorField(named) {
  const found = fieldAsDrawn(named.field);
  if (found && found !== named.marked) {
    if (named.marked) clearFieldHighlight(named.marked);
    highlightErrorField(found);
    named.marked = found;
  }
  return found;
}

// Shows `message` over everything, highlighting `field` (if given) until it is edited.
function showBigError(message, field) {
  const text = String(message == null ? '' : message).trim() || 'An unexpected error occurred.';
  $('bigErrorMessage').textContent = text;
  $('bigErrorOverlay').hidden = false;
  bigErrorField = field ? { field, marked: null } : null;
  if (bigErrorField) markErrorField(bigErrorField);
  setTimeout(() => {
    if (bigErrorOpen()) $('bigErrorOk').focus();
  }, 10);
}

function dismissBigError() {
  $('bigErrorOverlay').hidden = true;
  const named = bigErrorField;
  bigErrorField = null;
  if (!named) return;
  markErrorField(named);
  setTimeout(() => {
    const target = markErrorField(named);
    if (!target) return;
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
