'use strict';
// The room and booth uplights: the header button with its status dot and the "Room & Booth
// Uplights" dialog. Every change posts the whole record; the wall-wash drawing follows the
// program's live output, or the page's own evaluation while the operator is changing something.

const UplightsDialog = (() => {
  const U = UplightModel;
  const SEND_GAP_MS = 35;
  const LOCAL_HOLD_MS = 260;
  const BRIGHTNESS_FILL = '#f59e0b';
  const FADE_FILL = '#38bdf8';
  let shown = Object.assign({}, U.DEFAULTS);
  let overlapWarning = '';
  let wheel = null;
  let throttle = null;
  let brightnessDragging = false;
  let fadeDragging = false;
  let lastLocalChange = -Infinity;
  let fadePhase = 0;
  let lastFrame = 0;
  const modeButtons = new Map();
  const presetButtons = new Map();

  function isOpen() {
    return isOpenDialog($('uplightsModal'));
  }

  function dragging() {
    return brightnessDragging || fadeDragging || (wheel !== null && wheel.dragging);
  }

  // The whole record; a failure is ignored (the next snapshot restores it).
  function send() {
    postJSON('/api/dmx/uplights', shown, { silent: true });
  }

  function pushUplightsUpdate(change, final) {
    shown = Object.assign({}, shown, change);
    lastLocalChange = performance.now();
    display();
    throttle.change(final);
  }

  function setColor(hex, final) {
    pushUplightsUpdate({ colorHex: LightColors.normalHex(hex) }, final);
  }

  function display() {
    const rec = shown;
    const head = U.headerButton(rec);
    const btn = $('uplightsBtn');
    btn.classList.toggle('active', head.active);
    setTitle(btn, head.title);
    const dot = $('uplightsDot');
    const dotBg = rec.enabled ? rec.colorHex : '';
    if (dot.dataset.bg !== dotBg) {
      dot.dataset.bg = dotBg;
      dot.style.background = dotBg;
      dot.style.boxShadow = rec.enabled ? '0 0 6px ' + rec.colorHex : '';
    }
    dot.classList.toggle('on', rec.enabled);

    $('uplightEnabled').checked = rec.enabled;
    setText($('uplightEnabledLabel'), rec.enabled ? 'ON' : 'OFF');
    $('uplightEnabledLabel').classList.toggle('on', rec.enabled);
    setText($('uplightStatusLine'), U.statusLine(rec));

    const sw = $('uplightSwatch');
    if (sw.dataset.hex !== rec.colorHex) {
      sw.dataset.hex = rec.colorHex;
      sw.style.background = rec.colorHex;
      sw.style.boxShadow = '0 0 12px ' + rec.colorHex;
    }
    setText($('uplightColorName'), U.colorName(rec.colorHex));
    setText($('uplightColorHex'), rec.colorHex);
    for (const [hex, b] of presetButtons) b.classList.toggle('selected', hex === rec.colorHex);
    if (wheel) wheel.place(rec.colorHex);

    if (!brightnessDragging) {
      const b = $('uplightBrightness');
      if (b.value !== String(rec.brightness)) b.value = String(rec.brightness);
      setSliderFill(b, BRIGHTNESS_FILL);
      setText($('uplightBrightnessValue'), rec.brightness + '%');
    }
    for (const [mode, b] of modeButtons) b.classList.toggle('selected', mode === rec.mode);
    setHidden($('uplightFadeRow'), rec.mode !== 'slow_fade');
    if (!fadeDragging) {
      const f = $('uplightFadeSpeed');
      if (f.value !== String(rec.fadeSpeed)) f.value = String(rec.fadeSpeed);
      setFadeFill(f);
      setText($('uplightFadeLabel'), U.fadeSpeedLabel(rec.fadeSpeed));
    }

    $('uplightObeyBlackout').checked = rec.obeyBlackout;
    const addr = $('uplightAddress');
    if (document.activeElement !== addr && addr.value !== String(rec.startAddress)) addr.value = String(rec.startAddress);
    const prof = $('uplightProfile');
    if (document.activeElement !== prof && prof.value !== U.profileOf(rec.profile).value) prof.value = U.profileOf(rec.profile).value;
    setText($('uplightFootprint'), U.footprintBadge(rec));
    const warn = $('uplightOverlap');
    setHidden(warn, overlapWarning === '');
    setText(warn, overlapWarning);
    drawViz(performance.now());
  }

  // The fade-speed track fills (speed - 1) / 9 of its width.
  function setFadeFill(el) {
    setSliderFill(el, FADE_FILL);
  }

  // Each snapshot: the program's record replaces the shown one unless the operator is dragging or
  // has just changed something (a poll that left before the change would step it back).
  function sync(l) {
    if (!l) return;
    overlapWarning = typeof l.uplightOverlapWarning === 'string' ? l.uplightOverlapWarning : '';
    if (!dragging() && performance.now() - lastLocalChange >= LOCAL_HOLD_MS) shown = U.fromProgram(l.uplights);
    display();
  }

  // ----- the wall-wash drawing -----

  function resolveUplightVizLive(now) {
    const dt = lastFrame > 0 ? Math.min(0.1, Math.max(0, (now - lastFrame) / 1000)) : 0;
    lastFrame = now;
    fadePhase += (dt * 2 * Math.PI) / U.fadeCycleSeconds(shown.fadeSpeed);
    if (fadePhase > 2000 * Math.PI) fadePhase %= 2 * Math.PI;
    const rec = BarPreview.get() || {};
    const local = dragging() || now - lastLocalChange < LOCAL_HOLD_MS;
    if (!local) {
      const program = U.programOutput(rec.uplightLive, rec.uplights, shown);
      if (program) return program;
    }
    const l = LightsPanel.lighting() || {};
    const out = U.localOutput(shown, {
      scene: rec.activeScene || l.activeScene || 'Dinner / Warm',
      whiteout: !!(rec.whiteoutActive !== undefined ? rec.whiteoutActive : l.whiteoutActive),
      blackout: !!(rec.blackoutActive !== undefined ? rec.blackoutActive : l.blackoutActive),
      t: now / 1000,
      fadePhase,
    });
    return Object.assign(out, { enabled: shown.enabled, mode: shown.mode });
  }

  function rgba(c, a) {
    return 'rgba(' + Math.round(c[0]) + ',' + Math.round(c[1]) + ',' + Math.round(c[2]) + ',' + Math.min(1, Math.max(0, a)).toFixed(3) + ')';
  }

  function drawViz(now) {
    if (!isOpen()) return;
    const canvas = $('uplightVizCanvas');
    const box = canvas.getBoundingClientRect();
    if (box.width < 10 || box.height < 10) return;
    const r = Math.min(2, window.devicePixelRatio || 1);
    const w = Math.round(box.width * r);
    const h = Math.round(box.height * r);
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    const out = resolveUplightVizLive(now);
    const c = canvas.getContext('2d');
    const col = [out.r, out.g, out.b];
    const i = out.lit ? out.intensity : 0;
    // wall, ceiling line and floor strip
    const wall = c.createLinearGradient(0, 0, 0, h);
    wall.addColorStop(0, '#10131a');
    wall.addColorStop(1, '#191d26');
    c.fillStyle = wall;
    c.fillRect(0, 0, w, h);
    const ceiling = 0.1 * h;
    const floor = h - 18 * r;
    c.fillStyle = '#2b313d';
    c.fillRect(0, ceiling, w, r);
    c.fillStyle = '#0b0d12';
    c.fillRect(0, floor, w, h - floor);
    const cx = w / 2;
    const canW = 46 * r;
    const canH = 15 * r;
    const canTop = floor - 6 * r - canH;
    const lensY = canTop;
    // the wash
    if (out.lit && i > 0.002) {
      c.globalCompositeOperation = 'lighter';
      const rise = lensY - ceiling;
      const reach = rise * (0.24 + 0.76 * Math.pow(i, 0.58));
      const topY = lensY - reach;
      const glow = c.createRadialGradient(cx, lensY - reach * 0.25, 0, cx, lensY - reach * 0.25, reach * 0.7);
      glow.addColorStop(0, rgba(col, 0.3 * i));
      glow.addColorStop(1, rgba(col, 0));
      c.fillStyle = glow;
      c.beginPath();
      c.ellipse(cx, lensY - reach * 0.25, reach * 0.7, reach * 0.5, 0, 0, Math.PI * 2);
      c.fill();
      for (const [half, alpha] of [[92 + 78 * i, 0.18], [54 + 48 * i, 0.26], [24 + 26 * i, 0.34]]) {
        const g = c.createLinearGradient(0, lensY, 0, topY);
        g.addColorStop(0, rgba(col, alpha * (0.4 + 0.6 * i)));
        g.addColorStop(1, rgba(col, 0));
        c.fillStyle = g;
        c.beginPath();
        c.moveTo(cx - 10 * r, lensY);
        c.lineTo(cx + 10 * r, lensY);
        c.lineTo(cx + half * r, topY);
        c.lineTo(cx - half * r, topY);
        c.closePath();
        c.fill();
      }
      const hot = col.map((v) => v + (255 - v) * 0.45);
      const spot = c.createRadialGradient(cx, lensY - 14 * r, 0, cx, lensY - 14 * r, 26 * r);
      spot.addColorStop(0, rgba(hot, 0.55 * i));
      spot.addColorStop(1, rgba(hot, 0));
      c.fillStyle = spot;
      c.fillRect(cx - 26 * r, lensY - 40 * r, 52 * r, 52 * r);
      if (i > 0.16) {
        const k = (i - 0.16) / 0.84;
        const splash = c.createRadialGradient(cx, ceiling, 0, cx, ceiling, (80 + 90 * k) * r);
        splash.addColorStop(0, rgba(col, 0.45 * k));
        splash.addColorStop(1, rgba(col, 0));
        c.fillStyle = splash;
        c.beginPath();
        c.ellipse(cx, ceiling, (80 + 90 * k) * r, 24 * r, 0, 0, Math.PI * 2);
        c.fill();
      }
      const spill = c.createRadialGradient(cx, floor, 0, cx, floor, 50 * r);
      spill.addColorStop(0, rgba(col, 0.22 * i));
      spill.addColorStop(1, rgba(col, 0));
      c.fillStyle = spill;
      c.fillRect(cx - 50 * r, floor - 10 * r, 100 * r, 30 * r);
      c.globalCompositeOperation = 'source-over';
    }
    // the can on its yoke legs
    c.fillStyle = '#2a303c';
    c.fillRect(cx - canW / 2 + 4 * r, canTop + canH, 3 * r, floor - canTop - canH);
    c.fillRect(cx + canW / 2 - 7 * r, canTop + canH, 3 * r, floor - canTop - canH);
    c.fillStyle = '#1b2029';
    c.fillRect(cx - canW / 2, canTop, canW, canH);
    c.strokeStyle = '#394150';
    c.lineWidth = r;
    c.strokeRect(cx - canW / 2, canTop, canW, canH);
    c.fillStyle = !out.enabled ? '#2b313d' : out.blackout ? '#f59e0b' : '#22c55e';
    c.beginPath();
    c.arc(cx + canW / 2 - 5 * r, canTop + canH / 2, 1.8 * r, 0, Math.PI * 2);
    c.fill();
    for (let k = -2; k <= 2; k++) {
      const dx = cx + k * 7 * r;
      c.fillStyle = out.lit ? rgba(col, 0.35 + 0.65 * i) : '#1d2330';
      c.beginPath();
      c.arc(dx, lensY, 2.6 * r, 0, Math.PI * 2);
      c.fill();
      if (out.lit) {
        c.fillStyle = rgba([255, 255, 255], 0.7 * i);
        c.beginPath();
        c.arc(dx, lensY, 1 * r, 0, Math.PI * 2);
        c.fill();
      }
    }
    // status badge
    const badge = U.vizBadge(out, out.enabled, out.mode);
    c.font = 'bold ' + 10 * r + 'px system-ui, sans-serif';
    c.textAlign = 'right';
    c.textBaseline = 'top';
    let color = '#8b94a5';
    if (badge.kind === 'blackout') color = '#e05252';
    else if (badge.kind === 'whiteout') color = '#ffffff';
    else if (badge.kind === 'lit') color = rgba(LightColors.lighten(col, 45), 1);
    c.fillStyle = color;
    c.fillText(badge.text, w - 8 * r, 6 * r);
    c.textBaseline = 'alphabetic';
    c.textAlign = 'left';
  }

  function close() {
    closeOverlayDialog('uplightsModal');
  }

  function open() {
    LightsPanel.closeFixtureMenu();
    openOverlayDialog('uplightsModal');
    wheel.draw();
    sync(LightsPanel.lighting());
    requestAnimationFrame((now) => {
      wheel.draw();
      wheel.place(shown.colorHex);
      drawViz(now);
    });
    BarPreview.wake();
  }

  function bindSlider(id, onMove, setDrag) {
    const el = $(id);
    el.addEventListener('pointerdown', () => setDrag(true));
    el.addEventListener('input', () => onMove(Number(el.value), false));
    el.addEventListener('change', () => {
      setDrag(false);
      onMove(Number(el.value), true);
    });
    el.addEventListener('pointercancel', () => setDrag(false));
    el.addEventListener('lostpointercapture', () => setDrag(false));
  }

  function bind() {
    throttle = new SendThrottle(SEND_GAP_MS, send);
    wheel = new ColorWheel($('uplightWheel'), $('uplightWheelCursor'), 0.05, setColor);
    wheel.draw();
    for (const p of U.PRESETS) {
      const b = el('button', 'uplight-preset');
      b.type = 'button';
      b.title = p.name + ' ' + p.hex;
      const chip = el('span', 'preset-chip');
      chip.style.background = p.hex;
      b.append(chip, el('span', null, p.name));
      b.addEventListener('click', () => {
        wheel.place(p.hex);
        setColor(p.hex, true);
      });
      $('uplightPresets').appendChild(b);
      presetButtons.set(p.hex, b);
    }
    for (const m of U.MODES) {
      const b = el('button', 'uplight-mode', m.label);
      b.type = 'button';
      b.title = m.title;
      b.addEventListener('click', () => pushUplightsUpdate({ mode: m.value }, true));
      $('uplightModes').appendChild(b);
      modeButtons.set(m.value, b);
    }
    for (const p of U.PROFILES) {
      const o = el('option', null, p.choice);
      o.value = p.value;
      $('uplightProfile').appendChild(o);
    }
    $('uplightEnabled').addEventListener('change', () => pushUplightsUpdate({ enabled: $('uplightEnabled').checked }, true));
    $('uplightObeyBlackout').addEventListener('change', () => pushUplightsUpdate({ obeyBlackout: $('uplightObeyBlackout').checked }, true));
    $('uplightMatchBtn').addEventListener('click', () => {
      const l = LightsPanel.lighting() || {};
      const hex = LightColors.normalHex(l.washColorHex || LightColors.CREAM_HEX);
      wheel.place(hex);
      setColor(hex, true);
    });
    bindSlider('uplightBrightness', (v, final) => {
      setSliderFill($('uplightBrightness'), BRIGHTNESS_FILL);
      setText($('uplightBrightnessValue'), v + '%');
      pushUplightsUpdate({ brightness: v }, final);
    }, (d) => { brightnessDragging = d; });
    bindSlider('uplightFadeSpeed', (v, final) => {
      setFadeFill($('uplightFadeSpeed'));
      setText($('uplightFadeLabel'), U.fadeSpeedLabel(v));
      pushUplightsUpdate({ fadeSpeed: v }, final);
    }, (d) => { fadeDragging = d; });
    $('uplightAddress').addEventListener('change', () => {
      const v = U.clampAddress($('uplightAddress').value);
      $('uplightAddress').value = String(v);
      pushUplightsUpdate({ startAddress: v }, true);
    });
    $('uplightProfile').addEventListener('change', () => pushUplightsUpdate({ profile: $('uplightProfile').value }, true));
    for (const el of document.querySelectorAll('[data-close-uplights]')) el.addEventListener('click', close);
    $('uplightsModal').addEventListener('click', (e) => {
      if (e.target === $('uplightsModal')) close();
    });
    // The wall wash fades on its own clock, so the display loop keeps running while it shows.
    BarPreview.addFrameHook((now) => {
      drawViz(now);
      return isOpen();
    });
  }

  return { bind, open, close, sync };
})();
