'use strict';
// "Change Color": the wash colour of the pars, on the pane and in its wheel dialog. A pick shows
// at once on the pane and in the dialog; the program hears at most one colour per 35 ms.

const WashColorDialog = (() => {
  const SEND_GAP_MS = 35;
  let wheel = null;
  let pendingHex = '';
  let throttle = null;

  function showColor(hex) {
    const norm = LightColors.normalHex(hex);
    const name = LightColors.describePastelColor(norm);
    for (const [swatch, nameId, hexId] of [['washSwatch', 'washName', 'washHex'], ['washDialogSwatch', 'washDialogName', 'washDialogHex']]) {
      const el = $(swatch);
      if (el.dataset.hex !== norm) {
        el.dataset.hex = norm;
        el.style.background = norm;
        el.style.boxShadow = '0 0 10px ' + norm;
      }
      setText($(nameId), name);
      setText($(hexId), norm);
    }
  }

  // A failure is ignored: the next snapshot shows the program's colour.
  function sendPending() {
    postJSON('/api/dmx/wash-color', { hex: pendingHex }, { silent: true });
  }

  function onPick(hex, final) {
    pendingHex = hex;
    showColor(hex);
    throttle.change(final);
  }

  function rawLine(l) {
    const c = l.washRgbawuv || {};
    return ['r', 'g', 'b', 'a', 'w'].map((k) => k.toUpperCase() + ':' + (Number(c[k]) || 0)).join(' ');
  }

  function close() {
    closeOverlayDialog('pastelColorModal');
  }

  function open() {
    LightsPanel.closeFixtureMenu();
    openOverlayDialog('pastelColorModal');
    const l = LightsPanel.lighting();
    if (l) render(l);
    wheel.place(l ? l.washColorHex : LightColors.CREAM_HEX);
  }

  function bind() {
    throttle = new SendThrottle(SEND_GAP_MS, sendPending);
    wheel = new ColorWheel($('washWheel'), $('washWheelCursor'), 0.04, onPick);
    wheel.draw();
    wheel.place(LightColors.CREAM_HEX);
    $('washResetBtn').addEventListener('click', () => {
      wheel.setCursor({ left: 50, top: 50 });
      postJSON('/api/dmx/wash-color/reset');
    });
    for (const el of document.querySelectorAll('[data-close-pastel]')) el.addEventListener('click', close);
    $('pastelColorModal').addEventListener('click', (e) => {
      if (e.target === $('pastelColorModal')) close();
    });
  }

  function render(l) {
    if (wheel && wheel.dragging) return;
    showColor(l.washColorHex || LightColors.CREAM_HEX);
    setText($('washDialogRaw'), rawLine(l));
  }

  return { bind, open, close, render };
})();
