'use strict';
// The page's one element builder and its focus rule for pressed buttons, loaded before every script
// that builds rows, tiles and dialogs.

// A new element with its class and text. A null or missing text leaves it empty: an undefined
// value must not read "undefined".
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}

// Takes the keyboard focus off a focused button, so that Space and Enter reach the page's shortcuts
// (play/pause, the next introduction) instead of pressing that button again.
function blurFocusedButton() {
  const e = document.activeElement;
  if (e && e.tagName === 'BUTTON') e.blur();
}

// A button that takes Enter and Space itself must not keep the focus the browser gives it on a
// pointer press: the focus goes once the pointer is released (also off the button) and after its
// click (a tap focuses at the click). Reached with Tab, it keeps the focus and its keys.
function dropFocusAfterPointerPress(btn) {
  btn.addEventListener('pointerdown', () => window.addEventListener('pointerup', blurFocusedButton, { capture: true, once: true }));
  btn.addEventListener('click', blurFocusedButton);
}
