'use strict';
// The TV Display panel: mode buttons, HDMI status and send, the live preview's bezel controls
// (REACT, BRIGHT, SPEED) with the on-air label, and the floating picker of dance and romance
// visuals. Everything shown comes from the snapshot's boothTV block; every control posts to the
// Booth TV routes and the reply is applied by postJSON.

const BoothTVPanel = (() => {
  const HOLD_DELAY_MS = 350;
  const HOLD_REPEAT_MS = 100;
  const POLL_HOLD_MS = 300;

  // REACT and BRIGHT: the value shown, whether a step button is held, until when polls leave the
  // value alone, and the hold's timers.
  const percentCtl = {
    react: { name: 'react', route: '/api/tv/reactivity', key: 'reactivity', range: TV_REACT_RANGE, shown: 100, held: false, heldDir: 0, quietUntil: 0, delay: 0, repeat: 0, els: null },
    bright: { name: 'bright', route: '/api/tv/brightness', key: 'brightness', range: TV_BRIGHT_RANGE, shown: 100, held: false, heldDir: 0, quietUntil: 0, delay: 0, repeat: 0, els: null },
  };

  // The picker: its category ('dance', 'romance' or null when closed), what its tiles were built
  // for, and its position for the life of the page.
  const picker = { category: null, builtFor: null, colorKey: '', tiles: [], pos: null, drag: null, namesHold: new CommandHold(TOGGLE_HOLD_MS) };

  function tvState() {
    return (state && state.boothTV) || null;
  }

  // ---- render -----------------------------------------------------------------------------------

  function render(s) {
    const tv = s.boothTV;
    if (!tv) return;
    const hdmi = tvHdmiView(tv);
    setClass($('tvHdmiStatusBtn'), 'connected', hdmi.connected);
    setText($('tvHdmiStatusText'), hdmi.statusText);
    setText($('tvHdmiSendBtn'), hdmi.sendText);
    setText($('viewHdmiHint'), hdmi.statusText);
    setClass($('tvHdmiSendBtn'), 'live', hdmi.live);

    const modes = tvModeView(tv);
    setClass($('tvFloralBtn'), 'active', modes.floral);
    setClass($('tvColorMatchBtn'), 'active', modes.colorMatch);
    setClass($('tvSlideshowBtn'), 'active', modes.slideshow);
    setClass($('tvDanceBtn'), 'active', modes.dance);
    setClass($('tvRomanceBtn'), 'active', modes.romance);
    const light = $('tvColorMatchLight');
    if (light.dataset.color !== modes.colorMatchLight) {
      light.dataset.color = modes.colorMatchLight;
      light.style.background = modes.colorMatchLight;
    }
    setText($('tvSlideshowNote'), modes.slideshowNote);
    setClass($('tvFitBtn'), 'active', !modes.fill);
    setClass($('tvFillBtn'), 'active', modes.fill);

    const applies = tvControlsApply(tv);
    const now = Date.now();
    for (const [name, value] of [['react', tv.reactivity], ['bright', tv.brightness]]) {
      const c = percentCtl[name];
      if (!c.held && now >= c.quietUntil) {
        const polled = tvPolledPercent(value, c.range);
        if (polled !== null) c.shown = polled;
      }
      drawPercent(c, applies[name]);
    }

    const speedOn = applies.speed;
    setClass($('tvSpeedCtl'), 'dimmed', !speedOn);
    setText($('tvSpeedValue'), tvSpeedText(tv.visualSpeed));
    const sb = tvSpeedBounds(tv.visualSpeed);
    setDisabled($('tvSpeedMinus'), !speedOn || sb.minusDisabled);
    setDisabled($('tvSpeedPlus'), !speedOn || sb.plusDisabled);
    setDisabled($('tvSpeedValue'), !speedOn);

    const onAir = tvOnAirView(tv);
    setText($('tvOnAir'), onAir.text);
    setTitle($('tvOnAir'), onAir.text);
    setClass($('tvOnAir'), 'live', onAir.live);

    if (picker.category) refreshPicker(tv);
    feedPreview(tv);
  }

  // The preview frame runs the Booth TV page, which is handed every Booth TV state applied here
  // (in the still modes that is all it shows) and every live state the meter fetched (which the
  // visuals follow), so it polls for itself only when neither comes.
  function postToPreview(message) {
    const frame = $('tvPreviewFrame');
    if (frame && frame.contentWindow) frame.contentWindow.postMessage(message, location.origin);
  }

  function feedPreview(tv) {
    postToPreview({ type: 'tvState', tv });
  }

  // Only the visuals follow the sound; a still picture needs no live state.
  function feedPreviewLive(live) {
    const tv = tvState();
    if (tv && (tv.mode === 'dance' || tv.mode === 'romance')) postToPreview({ type: 'tvLive', live });
  }

  function drawPercent(c, applies) {
    const els = c.els;
    setClass(els.ctl, 'dimmed', !applies);
    setText(els.value, c.shown + '%');
    const b = tvStepBounds(c.shown, c.range);
    setDisabled(els.minus, !applies || b.minusDisabled);
    setDisabled(els.plus, !applies || b.plusDisabled);
    setDisabled(els.value, !applies);
    // A held button that became disabled ends its hold.
    if (c.held && ((c.heldDir < 0 && els.minus.disabled) || (c.heldDir > 0 && els.plus.disabled))) stopHold(c);
  }

  // ---- REACT and BRIGHT -------------------------------------------------------------------------

  // Sets the shown value and posts it; an unchanged value sends nothing.
  function setPercent(c, next) {
    if (next === c.shown) return false;
    c.shown = next;
    c.quietUntil = Date.now() + POLL_HOLD_MS;
    const tv = tvState();
    drawPercent(c, tv ? tvControlsApply(tv)[c.name] : true);
    postJSON(c.route, { [c.key]: next });
    return true;
  }

  // One step of `dir` (−1 or +1) from the value shown.
  function stepPercent(c, dir) {
    return setPercent(c, tvStepPercent(c.shown, dir * TV_STEP, c.range));
  }

  function stopHold(c) {
    c.held = false;
    clearTimeout(c.delay);
    clearInterval(c.repeat);
    c.delay = 0;
    c.repeat = 0;
  }

  function stopAllHolds() {
    stopHold(percentCtl.react);
    stopHold(percentCtl.bright);
  }

  function startHold(c, dir, button) {
    stopAllHolds();
    c.held = true;
    c.heldDir = dir;
    stepPercent(c, dir);
    c.delay = setTimeout(() => {
      c.repeat = setInterval(() => {
        if (button.disabled || !c.held) {
          stopHold(c);
          return;
        }
        stepPercent(c, dir);
      }, HOLD_REPEAT_MS);
    }, HOLD_DELAY_MS);
  }

  function bindPercent(name, prefix) {
    const c = percentCtl[name];
    c.els = { ctl: $(prefix + 'Ctl'), minus: $(prefix + 'Minus'), plus: $(prefix + 'Plus'), value: $(prefix + 'Value') };
    for (const [btn, dir] of [[c.els.minus, -1], [c.els.plus, 1]]) {
      btn.addEventListener('pointerdown', (e) => {
        if (e.button !== 0 || btn.disabled) return;
        e.preventDefault();
        startHold(c, dir, btn);
      });
      for (const ev of ['pointerup', 'pointercancel', 'pointerleave']) btn.addEventListener(ev, () => stopHold(c));
      // Keyboard presses step once.
      btn.addEventListener('keydown', (e) => {
        if ((e.key === 'Enter' || e.key === ' ') && !btn.disabled) {
          e.preventDefault();
          stepPercent(c, dir);
        }
      });
    }
    c.els.value.addEventListener('click', () => {
      stopAllHolds();
      setPercent(c, 100);
    });
  }

  // ---- commands ---------------------------------------------------------------------------------

  async function chooseGraphicStyle(style) {
    const reply = await postJSON('/api/tv/graphic-style', { style });
    if (!reply || !reply.boothTV || !(reply.project && reply.project.active)) return;
    WeddingWizard.autoSavePetalgracePNG(tvGraphicOptions(reply.boothTV, reply.project));
  }

  function postSpeed(speed) {
    postJSON('/api/tv/speed', { speed });
  }

  // Dance and Romance: a press while the mode is on opens the picker and changes nothing on the
  // screen; otherwise the mode is switched at once on the page so that a quick second press opens
  // the picker instead of sending again.
  function handleTVVisualModeClick(mode) {
    const tv = tvState();
    if (tv && tv.mode === mode) {
      openTVVisualPicker(mode);
      return;
    }
    closeTVVisualPicker();
    if (tv) tv.mode = mode;
    setClass($('tvFloralBtn'), 'active', false);
    setClass($('tvColorMatchBtn'), 'active', false);
    setClass($('tvSlideshowBtn'), 'active', false);
    setClass($('tvDanceBtn'), 'active', mode === 'dance');
    setClass($('tvRomanceBtn'), 'active', mode === 'romance');
    postJSON('/api/tv/mode', { mode });
  }

  // ---- the visual picker ------------------------------------------------------------------------

  function openTVVisualPicker(category) {
    parkSpotifyIfDocked();
    picker.category = category;
    const el = $('tvVisualPicker');
    el.classList.toggle('romance', category === 'romance');
    el.hidden = false;
    const tv = tvState();
    if (tv) refreshPicker(tv);
    placePicker();
  }

  function closeTVVisualPicker() {
    picker.category = null;
    picker.builtFor = null;
    picker.tiles = [];
    picker.drag = null;
    $('tvVisualPicker').hidden = true;
    $('tvPickerTiles').replaceChildren();
  }

  function buildTiles(tv, category, colors) {
    const box = $('tvPickerTiles');
    box.replaceChildren();
    box.className = 'tv-picker-tiles ' + category;
    setText($('tvPickerTitle'), tvPickerTitle(category));
    picker.tiles = tvPresetList(tv, category).map((preset, i) => {
      const tile = el('button', 'tv-tile');
      tile.type = 'button';
      tile.dataset.preset = preset.id;
      tile.style.setProperty('--accent', tvPickerAccent(preset, category));
      tile.title = (preset.name || '') + ' \u2014 ' + (preset.description || '');
      const canvas = el('canvas', 'tv-thumb');
      canvas.width = 160;
      canvas.height = 90;
      paintThumbnail(canvas, category, preset.id, colors);
      tile.append(canvas, el('span', 'tv-pill', 'LIVE'), el('span', 'tv-tile-label', i + 1 + '. ' + (preset.name || '')));
      tile.addEventListener('click', () => {
        closeTVVisualPicker();
        postJSON('/api/tv/visual', { mode: category, preset: preset.id });
      });
      return tile;
    });
    box.append(...picker.tiles);
    picker.builtFor = category;
  }

  // Thumbnails are painted once when the tiles are built; without the engine they stay dark.
  function paintThumbnail(canvas, category, id, colors) {
    const visuals = window.BoothTVVisuals;
    if (!visuals || typeof visuals.renderSnapshot !== 'function') return;
    try {
      visuals.renderSnapshot(canvas.getContext('2d'), 160, 90, category, id, colors.primary, colors.secondary);
    } catch (err) {
      console.error(err);
    }
  }

  function refreshPicker(tv) {
    const category = picker.category;
    const colors = tvPickerColors(tv);
    const colorKey = colors.primary + '|' + colors.secondary;
    if (picker.builtFor !== category || picker.tiles.length === 0 || picker.colorKey !== colorKey) {
      picker.colorKey = colorKey;
      buildTiles(tv, category, colors);
    }
    const view = tvPickerView(tv, category);
    for (const tile of picker.tiles) {
      const on = tile.dataset.preset === view.selected;
      setClass(tile, 'selected', on);
      setText(tile.querySelector('.tv-pill'), view.pill);
    }
    const auto = $('tvPickerAuto');
    setText(auto, view.autoText);
    setClass(auto, 'on', view.autoCycle);
    $('tvPickerNamesLabel').hidden = !view.showNamesVisible;
    const names = $('tvPickerNames');
    if (names.checked !== view.showNames && !picker.namesHold.holds()) names.checked = view.showNames;
  }

  function pickerSize() {
    const el = $('tvVisualPicker');
    const fallback = TV_PICKER_SIZE[picker.category] || TV_PICKER_SIZE.dance;
    return { w: el.offsetWidth || fallback.w, h: el.offsetHeight || fallback.h };
  }

  function placePicker() {
    if (!picker.category) return;
    const size = pickerSize();
    const p = tvPickerPosition(picker.pos, size.w, size.h, window.innerWidth, window.innerHeight);
    const el = $('tvVisualPicker');
    el.style.left = p.left + 'px';
    el.style.top = p.top + 'px';
    return p;
  }

  function bindPickerDrag() {
    const head = $('tvPickerHead');
    head.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || e.target.closest('button, label, input')) return;
      const el = $('tvVisualPicker');
      picker.drag = { id: e.pointerId, dx: e.clientX - el.offsetLeft, dy: e.clientY - el.offsetTop };
      head.setPointerCapture(e.pointerId);
      e.preventDefault();
    });
    head.addEventListener('pointermove', (e) => {
      const d = picker.drag;
      if (!d || d.id !== e.pointerId) return;
      picker.pos = { left: e.clientX - d.dx, top: e.clientY - d.dy };
      picker.pos = placePicker() || picker.pos;
    });
    const end = (e) => {
      if (picker.drag && picker.drag.id === e.pointerId) picker.drag = null;
    };
    head.addEventListener('pointerup', end);
    head.addEventListener('pointercancel', end);
    window.addEventListener('resize', () => placePicker());
  }

  function bindPicker() {
    $('tvPickerClose').addEventListener('click', () => closeTVVisualPicker());
    modalCloseHooks.push(closeTVVisualPicker);
    $('tvPickerAuto').addEventListener('click', () => {
      const tv = tvState();
      const category = picker.category;
      if (!tv || !category) return;
      postJSON('/api/tv/visual', { mode: category, autoCycle: !tvPickerView(tv, category).autoCycle });
    });
    $('tvPickerNames').addEventListener('change', (e) => {
      if (picker.category !== 'romance') return;
      const showNames = e.target.checked;
      picker.namesHold.run(() => postJSON('/api/tv/visual', { mode: 'romance', showNames }));
    });
    bindPickerDrag();
  }

  // ---- start-up ---------------------------------------------------------------------------------

  function bind() {
    $('tvHdmiStatusBtn').addEventListener('click', () => postJSON('/api/tv/refresh-monitors'));
    $('tvHdmiSendBtn').addEventListener('click', () => postJSON('/api/tv/hdmi'));
    $('tvFloralBtn').addEventListener('click', () => chooseGraphicStyle('petalgrace'));
    $('tvColorMatchBtn').addEventListener('click', () => chooseGraphicStyle('wedding_color_match'));
    $('tvUploadBtn').addEventListener('click', () => postJSON('/api/tv/change-graphic'));
    $('tvFitBtn').addEventListener('click', () => postJSON('/api/tv/fit', { fit: 'contain' }));
    $('tvFillBtn').addEventListener('click', () => postJSON('/api/tv/fit', { fit: 'cover' }));
    $('tvSlideshowBtn').addEventListener('click', () => postJSON('/api/tv/mode', { mode: 'slideshow' }));
    $('tvDanceBtn').addEventListener('click', () => handleTVVisualModeClick('dance'));
    $('tvRomanceBtn').addEventListener('click', () => handleTVVisualModeClick('romance'));
    bindPercent('react', 'tvReact');
    bindPercent('bright', 'tvBright');
    window.addEventListener('blur', stopAllHolds);
    const speed = () => (tvState() || {}).visualSpeed;
    $('tvSpeedMinus').addEventListener('click', () => postSpeed(tvSpeedStep(speed(), -1)));
    $('tvSpeedPlus').addEventListener('click', () => postSpeed(tvSpeedStep(speed(), 1)));
    $('tvSpeedValue').addEventListener('click', () => postSpeed(1.0));
    bindPicker();
  }

  return { bind, render, handleTVVisualModeClick, openTVVisualPicker, closeTVVisualPicker, feedPreviewLive };
})();
