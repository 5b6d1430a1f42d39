'use strict';
// The page's one element builder, loaded before every script that builds rows, tiles and dialogs.

// A new element with its class and text. A null or missing text leaves it empty: an undefined
// value must not read "undefined".
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}
