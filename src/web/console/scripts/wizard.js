'use strict';
// The set-up wizard: the one dialog that creates and edits a wedding project, in six steps. It
// renders the Booth TV's wedding graphic with the composer script and posts the PNG. Steps 4 and 5
// are the introductions lineup and the pad set-up components, mounted here when their step shows.

const WeddingWizard = (() => {
  const M = WizardModel;
  const CYAN = '#38bdf8';
  const POLL_MS = 1500;
  const SAVE_DEBOUNCE_MS = 300;
  const WHEEL = 164;

  const w = {
    mode: 'create',
    step: 1,
    slot: 'primary',
    primary: { ...M.DEFAULT_PRIMARY },
    secondary: { ...M.DEFAULT_SECONDARY },
    wheel: { ...M.DEFAULT_WHEEL },
    family: 'All',
    query: '',
    catalogue: [],
    families: [],
    eyedropper: false,
    graphicStyle: 'petalgrace',
    fontStyle: 'classic_script',
    nameLayout: 'stacked',
    connector: '&',
    originalFlowers: false,
    showWeddingDate: true,
  };
  let catalogueLoaded = false;
  // The step-3 cards' signature; null draws every card anew at the next render.
  let musicSignature = null;
  let musicPoll = null;
  let saveTimer = null;
  let lastAutoKey = '';
  let renderCanvas = null;
  let copyTimer = null;

  function isOpen() {
    return isOpenDialog($('wizardModal'));
  }

  function projectOpen() {
    return !!(state && state.project && state.project.active);
  }

  // The wizard's current field values, as the model reads them.
  function fields() {
    return {
      couple: $('wizCouple').value,
      date: $('wizDate').value,
      primary: w.primary,
      secondary: w.secondary,
      syncUplight: $('wizSyncUplight').checked,
      graphicStyle: w.graphicStyle,
      fontStyle: w.fontStyle,
      nameLayout: w.nameLayout,
      connector: w.connector,
      originalFlowers: w.originalFlowers,
      showWeddingDate: w.showWeddingDate,
      nameSizePercent: $('wizNameSize').value,
      slideSeconds: $('wizSlideSpeed').value,
    };
  }

  function currentOptions() {
    return M.graphicOptions(fields(), state && state.boothTV);
  }

  // ---- catalogue ----

  async function loadCatalogue() {
    if (catalogueLoaded) return;
    try {
      const res = await fetch('/api/colors', { cache: 'no-store' });
      if (!res.ok) return;
      const data = await res.json();
      w.catalogue = Array.isArray(data.colors) ? data.colors : [];
      w.families = Array.isArray(data.families) ? data.families : [];
      catalogueLoaded = w.catalogue.length > 0;
    } catch (_) {
      // Tried again at the next opening.
    }
  }

  function drawFamilies() {
    const box = $('wizFamilies');
    box.replaceChildren(...M.familyTabs(w.families).map((t) => {
      const b = el('button', 'wiz-family' + (t.key === w.family ? ' active' : ''), t.label);
      b.type = 'button';
      b.dataset.family = t.key;
      b.title = t.key;
      b.addEventListener('click', () => {
        w.family = t.key;
        drawFamilies();
        drawChips();
      });
      return b;
    }));
  }

  function drawChips() {
    const box = $('wizChips');
    const active = w[w.slot].hex;
    box.replaceChildren(...M.filterCatalogue(w.catalogue, w.family, w.query).map((c) => {
      const b = el('button', 'wiz-chip' + (c.hex.toUpperCase() === active ? ' selected' : ''));
      b.type = 'button';
      b.dataset.code = c.code;
      b.title = c.code + ' ' + c.name + ' ' + c.hex;
      const sw = el('span', 'wiz-swatch');
      sw.style.background = c.hex;
      b.append(sw, el('span', 'wiz-chip-code', c.code), el('span', 'wiz-chip-name', c.name));
      b.addEventListener('click', () => setSlotFromHex(c.hex, M.colorLabel(c)));
      return b;
    }));
  }

  // ---- colour slots and the wheel ----

  function drawWheel() {
    const canvas = $('wizWheel');
    const ctx = canvas.getContext('2d');
    const img = ctx.createImageData(WHEEL, WHEEL);
    const r = WHEEL / 2;
    for (let y = 0; y < WHEEL; y++) {
      for (let x = 0; x < WHEEL; x++) {
        const dx = x + 0.5 - r;
        const dy = y + 0.5 - r;
        const d = Math.hypot(dx, dy);
        if (d > r) continue;
        const p = M.wheelPick(dx, dy, r);
        const rgb = LightColors.hsvToRgb(p.h, p.s, w.wheel.v);
        const i = (y * WHEEL + x) * 4;
        img.data[i] = rgb[0];
        img.data[i + 1] = rgb[1];
        img.data[i + 2] = rgb[2];
        img.data[i + 3] = 255;
      }
    }
    ctx.putImageData(img, 0, 0);
    const c = M.wheelCursor(w.wheel, r);
    const cur = $('wizWheelCursor');
    cur.style.left = c.x + 'px';
    cur.style.top = c.y + 'px';
    const top = LightColors.hsvToRgb(w.wheel.h, w.wheel.s, 1);
    $('wizShade').style.background = 'linear-gradient(to bottom, ' + LightColors.rgbHex(...top) + ', #141418)';
    $('wizShadeThumb').style.top = ((1 - w.wheel.v) * 100) + '%';
  }

  function drawSlots() {
    for (const b of document.querySelectorAll('#wizardModal .wiz-slot')) {
      const c = w[b.dataset.slot];
      b.classList.toggle('active', b.dataset.slot === w.slot);
      b.querySelector('.wiz-swatch').style.background = c.hex;
      setText(b.querySelector('.wiz-slot-label'), c.label);
      setText(b.querySelector('.wiz-slot-hex'), c.hex);
    }
    const m = M.matchLine(w[w.slot].hex, w.catalogue);
    const line = $('wizMatch');
    line.replaceChildren(document.createTextNode(m.hex));
    if (m.closest) line.append(document.createTextNode(' \u00b7 Closest: '), el('b', '', m.closest));
    for (const chip of document.querySelectorAll('#wizChips .wiz-chip')) {
      chip.classList.toggle('selected', chip.title.endsWith(' ' + w[w.slot].hex));
    }
  }

  function colorChanged() {
    drawSlots();
    pushPreview();
  }

  function setSlotFromHex(hex, label) {
    const v = M.slotFromHex(hex, label, w.catalogue);
    if (!v) return;
    w[w.slot] = { hex: v.hex, label: v.label };
    w.wheel = v.wheel;
    drawWheel();
    colorChanged();
  }

  function pickFromWheel() {
    w[w.slot] = M.slotFromWheel(w.wheel, w.catalogue);
    drawWheel();
    colorChanged();
  }

  function bindDrag(target, onPoint) {
    let dragging = false;
    target.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      target.setPointerCapture(e.pointerId);
      dragging = true;
      onPoint(e);
    });
    target.addEventListener('pointermove', (e) => {
      if (dragging) onPoint(e);
    });
    const stop = () => {
      dragging = false;
    };
    target.addEventListener('pointerup', stop);
    target.addEventListener('pointercancel', stop);
    target.addEventListener('lostpointercapture', stop);
  }

  function bindWheel() {
    const canvas = $('wizWheel');
    bindDrag(canvas, (e) => {
      const rect = canvas.getBoundingClientRect();
      const r = rect.width / 2;
      const p = M.wheelPick(e.clientX - rect.left - r, e.clientY - rect.top - r, r);
      w.wheel = { h: p.h, s: p.s, v: w.wheel.v };
      pickFromWheel();
    });
    const bar = $('wizShade');
    bindDrag(bar, (e) => {
      const rect = bar.getBoundingClientRect();
      w.wheel = { ...w.wheel, v: M.shadePick((e.clientY - rect.top) / rect.height) };
      pickFromWheel();
    });
    for (const b of document.querySelectorAll('#wizardModal .wiz-slot')) {
      b.addEventListener('click', () => {
        w.slot = b.dataset.slot;
        setSlotFromHex(w[w.slot].hex, w[w.slot].label);
      });
    }
  }

  // ---- eyedropper ----

  function showEyedropper(open) {
    w.eyedropper = open;
    $('wizEyedropper').hidden = !open;
    $('wizWheelRow').hidden = open;
    setText($('wizEyeBtn'), open ? 'Back to Pastel Color Wheel' : 'Pick Color from Wedding Graphic');
  }

  async function toggleEyedropper() {
    if (w.eyedropper) {
      showEyedropper(false);
      return;
    }
    let tv = (state && state.boothTV) || {};
    if (!tv.graphicPath) {
      const reply = await postJSON('/api/tv/change-graphic');
      tv = (reply && reply.boothTV) || (state && state.boothTV) || {};
      if (!tv.graphicPath) return;
    }
    const img = new Image();
    img.onload = () => {
      const scale = Math.min(1, 220 / img.naturalWidth, 140 / img.naturalHeight);
      const canvas = $('wizEyeCanvas');
      canvas.width = Math.max(1, Math.round(img.naturalWidth * scale));
      canvas.height = Math.max(1, Math.round(img.naturalHeight * scale));
      canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
      showEyedropper(true);
    };
    img.onerror = () => showBigError('Could not load the Wedding Graphic image for the color eyedropper.', null);
    img.src = '/api/tv/graphic?v=' + encodeURIComponent(tv.mediaRevision || Date.now());
  }

  function bindEyedropper() {
    $('wizEyeBtn').addEventListener('click', () => toggleEyedropper());
    const canvas = $('wizEyeCanvas');
    canvas.addEventListener('click', (e) => {
      const rect = canvas.getBoundingClientRect();
      const x = Math.floor(((e.clientX - rect.left) / rect.width) * canvas.width);
      const y = Math.floor(((e.clientY - rect.top) / rect.height) * canvas.height);
      const px = canvas.getContext('2d').getImageData(x, y, 1, 1).data;
      setSlotFromHex(LightColors.rgbHex(px[0], px[1], px[2]), '');
    });
  }

  // ---- graphic options and preview ----

  function pushPreview() {
    const frame = $('wizPreview');
    const opts = currentOptions();
    if (frame.contentWindow) frame.contentWindow.postMessage({ type: 'floralPreview', ...opts }, location.origin);
    const f = fields();
    setText($('wizPreviewNote'), M.previewNote(f));
    setText($('wizPreviewHeading'), M.previewHeading(w.graphicStyle));
    setText($('wizNameSizeValue'), f.nameSizePercent + '%');
    setSliderFill($('wizNameSize'), CYAN);
  }

  function drawOptionButtons() {
    const mark = (sel, attr, value) => {
      for (const b of document.querySelectorAll(sel)) b.classList.toggle('active', b.dataset[attr] === value);
    };
    mark('#wizStyleBtns [data-style]', 'style', w.graphicStyle);
    mark('#wizFontBtns [data-font]', 'font', w.fontStyle);
    mark('#wizLayoutBtns [data-layout]', 'layout', w.nameLayout);
    mark('#wizLayoutBtns [data-connector]', 'connector', w.connector);
    $('wizOriginalRow').hidden = w.graphicStyle !== 'petalgrace';
    $('wizOriginalFlowers').checked = w.originalFlowers;
    $('wizShowDate').checked = w.showWeddingDate;
  }

  function drawTVStatus() {
    const tv = (state && state.boothTV) || {};
    setText($('wizTvStatus'), M.tvStatusLine(tv, w.graphicStyle));
    setText($('wizSlideshowLine'), M.slideshowLine(tv));
    const use = $('wizUseStyle');
    use.hidden = !M.customGraphicInUse(tv);
    setText(use, 'Use ' + M.styleTitle(w.graphicStyle));
  }

  // An option changed: the preview follows at once, the save (and render) after a quiet 300 ms.
  function scheduleFloralAutoSave() {
    drawOptionButtons();
    pushPreview();
    clearTimeout(saveTimer);
    saveTimer = setTimeout(() => {
      saveTimer = null;
      if (projectOpen()) saveWizardSetup(false);
    }, SAVE_DEBOUNCE_MS);
  }

  function bindOptions() {
    for (const b of document.querySelectorAll('#wizStyleBtns [data-style]')) {
      b.addEventListener('click', () => {
        w.graphicStyle = b.dataset.style;
        drawTVStatus();
        postJSON('/api/tv/graphic-style', { style: w.graphicStyle });
        scheduleFloralAutoSave();
      });
    }
    const pick = (sel, attr, key) => {
      for (const b of document.querySelectorAll(sel)) {
        b.addEventListener('click', () => {
          w[key] = b.dataset[attr];
          scheduleFloralAutoSave();
        });
      }
    };
    pick('#wizFontBtns [data-font]', 'font', 'fontStyle');
    pick('#wizLayoutBtns [data-layout]', 'layout', 'nameLayout');
    pick('#wizLayoutBtns [data-connector]', 'connector', 'connector');
    $('wizOriginalFlowers').addEventListener('change', (e) => {
      w.originalFlowers = e.target.checked;
      scheduleFloralAutoSave();
    });
    $('wizShowDate').addEventListener('change', (e) => {
      w.showWeddingDate = e.target.checked;
      scheduleFloralAutoSave();
    });
    const size = $('wizNameSize');
    size.addEventListener('input', pushPreview);
    size.addEventListener('change', scheduleFloralAutoSave);
    const speed = $('wizSlideSpeed');
    speed.addEventListener('input', () => {
      setText($('wizSlideSpeedValue'), speed.value + 's');
      setSliderFill(speed, CYAN);
    });
    speed.addEventListener('change', () => saveWizardSetup(false));
    $('wizUploadGraphic').addEventListener('click', () => postJSON('/api/tv/change-graphic'));
    $('wizUseStyle').addEventListener('click', async () => {
      const reply = await postJSON('/api/tv/graphic-style', { style: w.graphicStyle });
      if (reply) autoSavePetalgracePNG(currentOptions());
    });
    $('wizOpenGraphicFolder').addEventListener('click', () => postJSON('/api/tv/open-folder', { kind: 'graphic' }));
    $('wizSelectSlideshow').addEventListener('click', () => postJSON('/api/tv/change-slideshow'));
    $('wizOpenSlideshow').addEventListener('click', () => postJSON('/api/tv/open-folder', { kind: 'slideshow' }));
    $('wizPreview').addEventListener('load', pushPreview);
  }

  // ---- the graphic ----

  // Renders share one canvas, so they run one after another (in the order asked, so the later
  // post still wins).
  let renderChain = Promise.resolve();
  function autoSavePetalgracePNG(options) {
    const job = renderChain.then(() => renderAndPost(options));
    renderChain = job;
    return job;
  }

  // Renders the 1920x1080 graphic with the composer and posts the PNG; every failure is silent.
  async function renderAndPost(options) {
    const P = window.Petalgrace;
    if (!P || typeof P.render !== 'function') return;
    try {
      if (!renderCanvas) renderCanvas = el('canvas');
      await P.render(renderCanvas, options || currentOptions());
      const blob = await new Promise((resolve) => renderCanvas.toBlob(resolve, 'image/png'));
      if (!blob) return;
      const png = new Uint8Array(await blob.arrayBuffer());
      const res = await fetch('/api/tv/save-generated-graphic', {
        method: 'POST',
        headers: { 'Content-Type': 'image/png' },
        body: png,
        cache: 'no-store',
      });
      await res.body?.cancel();
    } catch (_) {
      // Silent: the next save or a change of values renders again.
    }
  }

  // The missing graphic of an open project is rendered once per distinct set of values.
  function autoRenderIfMissing(s) {
    const job = M.autoRender(s);
    if (!job || job.key === lastAutoKey) return;
    lastAutoKey = job.key;
    autoSavePetalgracePNG(job.options);
  }

  // ---- saving ----

  async function saveWizardSetup(createNew) {
    const f = fields();
    const couple = $('wizCouple');
    if (M.nameMissing(f, createNew, projectOpen())) {
      showStep(1);
      showBigError(M.NAME_REQUIRED, couple);
      return false;
    }
    const req = M.setupRequest(f, createNew);
    const reply = await postJSON('/api/project/setup', req, { focusEl: couple });
    if (!reply) return false;
    if (createNew) w.mode = 'edit';
    // The reply carries the project even when a poll that overtook it was applied first.
    setTitleText(reply.project);
    const opts = M.graphicOptions(f, reply.boothTV || (state && state.boothTV));
    opts.coupleText = req.name || (reply.boothTV && reply.boothTV.coupleText) || opts.coupleText;
    await autoSavePetalgracePNG(opts);
    return true;
  }

  function setTitleText(project) {
    setText($('wizardTitle'), M.wizardTitle(w.mode, project || (state && state.project)));
  }

  // ---- step 3: music folders ----

  function stopMusicPoll() {
    if (musicPoll) clearInterval(musicPoll);
    musicPoll = null;
  }

  function startMusicPoll() {
    stopMusicPoll();
    musicPoll = setInterval(() => {
      if (!isOpen() || w.step !== 3) {
        stopMusicPoll();
        return;
      }
      postJSON('/api/project/rescan');
    }, POLL_MS);
  }

  function countInto(node, sec) {
    const n = Number(sec.trackCount) || 0;
    setText(node, M.trackCountText(n, Number(sec.removedCount) || 0));
    node.classList.toggle('has-tracks', n > 0);
  }

  // A local section's part of its card: transition mode, track count and the folder buttons.
  function localBlock(sec) {
    const block = el('div', 'wiz-card-local');
    block.appendChild(el('div', 'wiz-card-mode', sec.transitionMode || ''));
    const count = el('div', 'wiz-card-count');
    countInto(count, sec);
    block.appendChild(count);
    const btns = el('div', 'wiz-card-btns');
    const add = (label, route, title) => {
      const b = el('button', 'btn', label);
      b.type = 'button';
      if (title) b.title = title;
      b.addEventListener('click', () => postJSON(route, { section: sec.name }));
      btns.appendChild(b);
    };
    add('Open Folder', '/api/project/open-folder');
    add('Link Folder...', '/api/project/link-folder');
    add('Reload / Reset Tracks', '/api/project/reset-section', 'Reload / Reset Tracks from Folder \u2014 restores full folder list without deleting files');
    block.appendChild(btns);
    return block;
  }

  function musicCard(sec, i) {
    const card = el('div', 'wiz-card');
    card.dataset.section = sec.name;
    card.dataset.sig = cardSignature(sec);
    const head = el('div', 'wiz-card-head');
    head.append(el('span', 'wiz-card-num', M.twoDigits(i + 1)), el('span', 'wiz-card-name', sec.name));
    card.appendChild(head);
    if (sec.sourceMode === 'spotify') head.appendChild(el('span', 'wiz-card-badge', 'SPOTIFY'));
    else card.appendChild(localBlock(sec));
    // The source switch and the playlist editor belong to the Spotify panel.
    SpotifySourceStep.mountCard(card, sec, i);
    return card;
  }

  function cardSignature(x) {
    return JSON.stringify([x.name, x.sourceMode, x.spotifyURI, x.spotifyLabel, x.spotifySubPlaylists, x.transitionMode]);
  }

  // A card the operator is in waits for its redraw: a field being typed in would lose the keys
  // typed while its replacement takes the focus, and a button replaced between the press and the
  // release would swallow the click.
  function cardInUse(card) {
    const f = document.activeElement;
    return (!!f && card.contains(f) && f.tagName === 'INPUT' && f.type === 'text') || pressedWithin(card);
  }

  function drawMusic(s) {
    const p = (s && s.project) || {};
    setText($('wizMusicTitle'), p.active ? (p.name || '') + ' \u2014 Music Sources (1\u20139)' : '');
    const sections = (s && s.sections) || [];
    const box = $('wizMusicCards');
    const sigs = sections.map(cardSignature);
    const sig = JSON.stringify(sigs);
    if (musicSignature === null || box.children.length !== sections.length) {
      musicSignature = sig;
      box.replaceChildren(...sections.map(musicCard));
    } else if (sig !== musicSignature) {
      // Only the cards whose section changed are drawn anew; one in use keeps its old signature
      // and is drawn at a later render.
      sections.forEach((sec, i) => {
        const card = box.children[i];
        if (card.dataset.sig !== sigs[i] && !cardInUse(card)) card.replaceWith(musicCard(sec, i));
      });
      musicSignature = [...box.children].every((c, i) => c.dataset.sig === sigs[i]) ? sig : '';
    }
    sections.forEach((sec, i) => {
      const node = box.children[i].querySelector('.wiz-card-count');
      if (node) countInto(node, sec);
    });
  }

  // ---- steps 4 and 5: hosted components ----

  // The component a step hosts.
  function hostedStep(step) {
    if (step === 4) return { comp: IntroLineupStep, host: 'wizIntrosHost', render: IntroLineupStep.renderWizardIntros };
    if (step === 5) return { comp: SfxSetupStep, host: 'wizSfxHost', render: SfxSetupStep.renderWizardSFXConfig };
    return null;
  }

  function enterHosted(step) {
    const h = hostedStep(step);
    h.comp.mount($(h.host));
    if (typeof h.comp.enter === 'function') h.comp.enter(state);
    h.render(state, true);
  }

  // ---- step 6: readiness summary ----

  function summaryGroup(title, rows) {
    const g = el('div', 'wiz-sum-group');
    g.appendChild(el('h4', '', title));
    for (const r of rows) {
      const row = el('div', 'wiz-sum-row' + (r.warn ? ' warn' : '') + (r.total ? ' total' : ''));
      row.appendChild(el('span', 'wiz-sum-label', r.label));
      const v = el('span', 'wiz-sum-value');
      if (r.swatch) {
        const sw = el('span', 'wiz-swatch');
        sw.style.background = r.swatch;
        v.appendChild(sw);
      }
      v.appendChild(document.createTextNode(r.value));
      row.appendChild(v);
      g.appendChild(row);
    }
    return g;
  }

  let summarySignature = '';
  function drawSummary(s) {
    const sum = M.summary(fields(), s);
    const sig = JSON.stringify(sum);
    if (sig === summarySignature && $('wizSummary').children.length) return;
    summarySignature = sig;
    $('wizSummary').replaceChildren(summaryGroup('Wedding & Visuals', sum.wedding), summaryGroup('Music Timeline Readiness (1\u20139)', sum.music));
  }

  // ---- navigation ----

  function showStep(step) {
    w.step = step;
    for (const t of document.querySelectorAll('#wizSteps .wiz-tab')) t.classList.toggle('active', Number(t.dataset.step) === step);
    for (const p of document.querySelectorAll('#wizardModal .wiz-pane')) p.classList.toggle('active', Number(p.dataset.pane) === step);
    $('wizBack').hidden = step === 1;
    $('wizNext').hidden = step === M.STEP_COUNT;
    $('wizFinish').hidden = step !== M.STEP_COUNT;
    stopMusicPoll();
    if (step === 2) {
      drawTVStatus();
      const frame = $('wizPreview');
      if (!frame.getAttribute('src')) frame.src = '/tv?preview=1&forceMode=floral';
      pushPreview();
    } else if (step === 3) {
      musicSignature = null;
      drawMusic(state);
      startMusicPoll();
    } else if (step === 4 || step === 5) {
      enterHosted(step);
    } else if (step === 6) {
      summarySignature = '';
      drawSummary(state);
    }
  }

  async function move(via, to) {
    const from = w.step;
    const a = M.moveAction(via, from, to, w.mode);
    if (a.save) {
      const ok = await saveWizardSetup(a.create);
      if (!ok && a.stayOnFail) return;
    }
    showStep(to);
  }

  async function finish() {
    if (w.mode === 'create' || projectOpen()) {
      const ok = await saveWizardSetup(w.mode === 'create');
      if (!ok) return;
      await postJSON('/api/project/rescan');
    }
    stopMusicPoll();
    closeAllModals();
  }

  function bindNavigation() {
    for (const t of document.querySelectorAll('#wizSteps .wiz-tab')) {
      t.addEventListener('click', () => {
        const to = Number(t.dataset.step);
        if (to !== w.step) move('tab', to);
      });
    }
    $('wizBack').addEventListener('click', () => move('back', Math.max(1, w.step - 1)));
    $('wizNext').addEventListener('click', () => move('next', Math.min(M.STEP_COUNT, w.step + 1)));
    $('wizFinish').addEventListener('click', () => finish());
    $('wizCancel').addEventListener('click', () => closeAllModals());
    for (const id of ['wizCouple', 'wizDate']) $(id).addEventListener('input', pushPreview);
    $('wizColorSearch').addEventListener('input', (e) => {
      w.query = e.target.value;
      drawChips();
    });
    $('wizCopyChart').addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(location.origin + '/colors');
      } catch (_) {
        return;
      }
      const b = $('wizCopyChart');
      b.textContent = 'Link Copied!';
      clearTimeout(copyTimer);
      copyTimer = setTimeout(() => {
        b.textContent = 'Copy Bride Color Chart Link';
      }, 1600);
    });
    $('wizPreviewChart').addEventListener('click', () => postJSON('/api/tools/open-colors'));
    modalCloseHooks.push(stopMusicPoll);
  }

  // ---- opening ----

  async function openWeddingWizard(mode, startStep) {
    parkSpotifyIfDocked();
    musicSignature = null;
    closeAllModals();
    await loadCatalogue();
    w.mode = mode === 'edit' ? 'edit' : 'create';
    w.slot = 'primary';
    showEyedropper(false);
    const couple = $('wizCouple');
    clearFieldHighlight(couple);
    const project = state && state.project;
    const f = M.openingFields(w.mode, project);
    couple.value = f.couple;
    $('wizDate').value = f.date;
    w.primary = f.primary;
    w.secondary = f.secondary;
    $('wizSyncUplight').checked = f.syncUplight;
    setTitleText();
    const o = M.optionsFromTV(state && state.boothTV);
    Object.assign(w, {
      graphicStyle: o.graphicStyle, originalFlowers: o.originalFlowers, showWeddingDate: o.showWeddingDate,
      fontStyle: o.fontStyle, nameLayout: o.nameLayout, connector: o.connector,
    });
    $('wizNameSize').value = String(o.nameSizePercent);
    $('wizSlideSpeed').value = String(o.slideSeconds);
    setText($('wizSlideSpeedValue'), o.slideSeconds + 's');
    setSliderFill($('wizSlideSpeed'), CYAN);
    drawOptionButtons();
    w.family = 'All';
    w.query = '';
    $('wizColorSearch').value = '';
    drawFamilies();
    drawChips();
    setSlotFromHex(w.primary.hex, w.primary.label);
    openModal('wizardModal');
    const step = Math.min(M.STEP_COUNT, Math.max(1, Number(startStep) || 1));
    showStep(step);
    if (w.mode === 'create' && step === 1) setTimeout(() => couple.focus(), 40);
  }

  // Every snapshot: the automatic first graphic, and the open wizard's live parts.
  function renderLive(s) {
    autoRenderIfMissing(s);
    if (!isOpen()) return;
    drawTVStatus();
    if (w.step === 3) drawMusic(s);
    else if (w.step === 4 || w.step === 5) hostedStep(w.step).render(s);
    else if (w.step === 6) drawSummary(s);
  }

  function bind() {
    bindWheel();
    bindEyedropper();
    bindOptions();
    bindNavigation();
    drawWheel();
  }

  return { bind, openWeddingWizard, renderLive, autoSavePetalgracePNG, saveWizardSetup, isOpen };
})();
