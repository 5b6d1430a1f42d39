// The Booth TV page: polls the Booth TV state every 50 ms and shows the wedding graphic, the custom
// graphic, the slideshow or the visuals, crossfading between them, with the dimmer and the
// blackout/whiteout cover on top. It keeps no state of its own beyond the keys that spare redraws.
// As the console's preview it is handed the state by the console and polls only for the visuals;
// hidden or scrolled out of view it neither polls nor draws.
(() => {
  const P = window.Petalgrace || null;
  const $ = (id) => document.getElementById(id);
  const query = new URLSearchParams(location.search);
  const preview = query.get('preview') === '1';
  const forceMode = query.has('forceMode') ? query.get('forceMode') : '';
  const DANCE_BASE_SPEED = 1.35;
  const FADE_MS = 820;

  let live = TVRules.defaultLiveState();
  let shownTVText = '';  // the Booth TV block last drawn, as text
  let previewOptions = null;  // the console wizard's graphic options, once one came
  const lastGraphicKey = { petalgrace: '', wedding_color_match: '' };
  let lastBackdropKey = '';
  let lastBgURL = '';
  let lastImageKey = '';
  let slideKey = '';
  let slideIndex = 0;
  let slideTimer = null;
  let slideTurn = 0;

  // ---- layers ----
  const layers = ['graphicLayer', 'floralLayer', 'colorMatchLayer', 'slideshowLayer', 'canvasLayer'];
  function showLayers(visible) {
    for (const id of layers) $(id).classList.toggle('visible', visible.includes(id));
  }

  function setFit(img, fit) {
    img.classList.toggle('fit-cover', fit === 'cover');
    img.classList.toggle('fit-contain', fit !== 'cover');
  }

  function setText(el, value) {
    if (el.textContent !== value) el.textContent = value;
  }

  // ---- generated graphic ----
  async function renderGenerated(opts, toggle) {
    if (!P) return;
    const style = P.normalizeGraphicStyle(opts.graphicStyle);
    const key = TVRules.graphicKey(opts);
    const show = () => {
      if (!toggle) return;
      $('floralLayer').classList.toggle('visible', style === 'petalgrace');
      $('colorMatchLayer').classList.toggle('visible', style !== 'petalgrace');
    };
    if (key === lastGraphicKey[style]) {
      show();
      return;
    }
    lastGraphicKey[style] = key;
    await P.ensureFonts();
    const layout = P.computeLayout(opts, P.measureInk);
    const colorMatch = style === 'wedding_color_match';
    const stage = colorMatch ? $('colorMatchStage') : $('floralStage');
    const stack = colorMatch ? $('colorMatchStack') : $('floralStack');
    if (colorMatch) {
      const pal = P.deriveColorMatchPalette(opts.primaryColor);
      const rgba = (c, a) => `rgba(${c.r}, ${c.g}, ${c.b}, ${a})`;
      stage.style.setProperty('--frame', rgba(pal.frame, 0.85));
      stage.style.setProperty('--highlight', rgba(pal.highlight, 0.94));
      const slanted = layout.layout === 'slanted';
      const backdropKey = [opts.primaryColor, layout.showDate, slanted && layout.dividerPct !== null ? layout.dividerPct.toFixed(1) : 'css'].join('|');
      if (backdropKey !== lastBackdropKey) {
        lastBackdropKey = backdropKey;
        const canvas = $('colorMatchBgCanvas');
        const ctx = canvas.getContext('2d');
        ctx.clearRect(0, 0, canvas.width, canvas.height);
        P.drawColorMatchBackdrop(ctx, canvas.width, canvas.height, opts.primaryColor, layout.showDate, slanted ? layout.dividerPct : null);
      }
    } else {
      const url = P.buildBgURL(opts);
      if (url !== lastBgURL) {
        lastBgURL = url;
        $('floralBgImg').src = url;
      }
    }
    applyStackText(stack, layout, colorMatch);
    show();
  }

  function applyStackText(stack, layout, colorMatch) {
    const [name1, connector, name2] = stack.querySelectorAll('.name1, .connector, .name2');
    const divider = stack.querySelector('.divider');
    const date = stack.querySelector('.date');
    const s = layout.spec;
    const family = `${s.family}, ${s.fallback}`;
    for (const el of [name1, connector, name2]) {
      el.style.fontFamily = family;
      el.style.fontWeight = s.weight;
      el.classList.toggle('hairline', !!s.hairline);
      el.style.removeProperty('left');
      el.style.removeProperty('top');
      el.style.removeProperty('--angle');
      el.style.display = '';
    }
    name1.style.fontSize = `calc(${layout.nameSizeVw.toFixed(3)} * var(--u))`;
    name2.style.fontSize = name1.style.fontSize;
    connector.style.fontSize = `calc(${layout.connectorSizeVw.toFixed(3)} * var(--u))`;
    date.style.fontSize = `calc(${layout.dateSizeVw.toFixed(3)} * var(--u))`;
    date.style.removeProperty('left');
    date.style.removeProperty('top');
    date.style.display = layout.showDate ? '' : 'none';
    setText(date, layout.showDate ? layout.dateText : '');
    const cascade = layout.layout === 'slanted';
    stack.classList.toggle('layout-cascade', cascade);
    for (const el of [name1, connector, name2]) el.classList.toggle('layout-cascade', cascade);
    if (cascade) {
      const c = layout.cascade;
      divider.classList.remove('shown');
      const place = (el, x, y, angle) => {
        el.style.left = `${x}%`;
        el.style.top = `${y}%`;
        el.style.setProperty('--angle', `${angle}deg`);
      };
      if (layout.isPair) {
        setText(name1, layout.name1);
        setText(connector, layout.connector);
        setText(name2, layout.name2);
        place(name1, c.name1.x, c.name1.y, c.name1.angle);
        place(connector, c.connector.x, c.connector.y, c.connector.angle);
        place(name2, c.name2.x, c.name2.y, c.name2.angle);
      } else {
        setText(name1, layout.name1);
        place(name1, 50, c.center, -8);
        connector.style.display = 'none';
        name2.style.display = 'none';
      }
      date.style.left = `${layout.dateXPct}%`;
      date.style.top = `${layout.dateYPct}%`;
      date.style.setProperty('--angle', '0deg');
      stack.style.removeProperty('--stack-top');
    } else {
      stack.style.setProperty('--stack-top', `${layout.stackCenterPct}%`);
      stack.style.setProperty('--name-lh', String(layout.cssLineHeight || 1.04));
      const stackedPair = layout.layout === 'stacked' && layout.isPair;
      setText(name1, layout.layout === 'horizontal' ? layout.oneLine : layout.name1);
      setText(connector, stackedPair ? layout.connector : '');
      setText(name2, stackedPair ? layout.name2 : '');
      connector.style.display = stackedPair ? '' : 'none';
      name2.style.display = stackedPair ? '' : 'none';
      divider.classList.toggle('shown', colorMatch && layout.showDate);
    }
  }

  // ---- custom graphic and slideshow ----
  function stopSlideshow() {
    if (slideTimer) clearInterval(slideTimer);
    slideTimer = null;
  }

  function showSlide(index, revision, fit) {
    const incoming = slideTurn % 2 === 0 ? $('slideA') : $('slideB');
    const outgoing = incoming === $('slideA') ? $('slideB') : $('slideA');
    const motion = slideTurn % 2 === 0 ? 'motion-a' : 'motion-b';
    slideTurn += 1;
    incoming.className = 'slide';
    setFit(incoming, fit);
    incoming.onload = () => {
      incoming.classList.add('shown', motion);
      outgoing.classList.remove('shown');
    };
    incoming.src = `/api/tv/slide?i=${index}&v=${revision}`;
  }

  function syncSlideshow(tv, fit) {
    setFit($('slideA'), fit);
    setFit($('slideB'), fit);
    const count = tv.slideshowCount || 0;
    const key = TVRules.slideshowKey(tv);
    if (key === slideKey && !(count > 1 && !slideTimer)) return;
    slideKey = key;
    slideIndex = 0;
    stopSlideshow();
    showSlide(0, tv.mediaRevision || 0, fit);
    if (count > 1) {
      slideTimer = setInterval(() => {
        const now = live.tv || {};
        const n = now.slideshowCount || 0;
        if (n < 1) return;
        slideIndex = (slideIndex + 1) % n;
        showSlide(slideIndex, now.mediaRevision || 0, now.fitMode === 'cover' ? 'cover' : 'contain');
      }, TVRules.slidePeriodMs(tv.slideSeconds));
    }
  }

  // ---- visuals ----
  const engine = window.BoothTVVisuals && typeof window.BoothTVVisuals.createEngine === 'function'
    ? window.BoothTVVisuals.createEngine({ compact: false }) : null;
  let lastEnergy = 0.25;
  const clocks = { dance: 0, romance: 0 };
  const steps = { dance: 0, romance: 0 };
  const slots = [
    { canvas: $('fxCanvasA'), mode: '', preset: '', until: 0 },
    { canvas: $('fxCanvasB'), mode: '', preset: '', until: 0 },
  ];
  let front = 0;
  let visualKey = '';

  function pixelRatio() {
    return preview ? 1 : Math.min(1.5, window.devicePixelRatio || 1);
  }

  function sizeCanvases() {
    const r = pixelRatio();
    const w = Math.max(1, Math.floor(window.innerWidth * r));
    const h = Math.max(1, Math.floor(window.innerHeight * r));
    for (const s of slots) {
      if (s.canvas.width !== w) s.canvas.width = w;
      if (s.canvas.height !== h) s.canvas.height = h;
    }
  }

  function drawSlot(slot) {
    if (!engine || !slot.mode) return;
    try {
      engine.draw(slot.canvas.getContext('2d'), slot.canvas.width, slot.canvas.height, slot.mode, slot.preset,
        clocks[slot.mode] || 0, steps[slot.mode] || 0, lastEnergy);
    } catch (e) {
      // A failing visual must never stop the page.
    }
  }

  function ensureActiveVisualSlot(mode, preset, now) {
    const key = `${mode}|${preset}`;
    const current = slots[front];
    if (key === visualKey && current.canvas.classList.contains('shown')) return;
    if (!visualKey) {
      current.mode = mode;
      current.preset = preset;
      current.canvas.classList.add('shown');
      slots[1 - front].canvas.classList.remove('shown');
    } else {
      current.until = now + FADE_MS;
      front = 1 - front;
      const next = slots[front];
      next.mode = mode;
      next.preset = preset;
      if (engine) {
        try {
          next.canvas.getContext('2d');
          engine.draw(next.canvas.getContext('2d'), next.canvas.width, next.canvas.height, mode, preset,
            clocks[mode] || 0, 0.016, lastEnergy);
        } catch (e) { /* skipped this frame */ }
      }
      next.canvas.classList.add('shown');
      current.canvas.classList.remove('shown');
    }
    visualKey = key;
  }

  function currentPreset(mode, tv) {
    return mode === 'romance' ? tv.romancePreset || 'drifting_rose_petals' : tv.dancePreset || 'neon_spectrum';
  }

  // The page works only while it can be seen: a hidden window, or a preview scrolled out of the
  // console's view, stops the frames and the polls until it shows again.
  let inView = true;
  const seen = () => !document.hidden && inView;

  function showsVisuals() {
    const mode = TVRules.effectiveMode(forceMode, live.tv || {});
    return mode === 'dance' || mode === 'romance';
  }

  // Frames run only while the visuals show.
  let lastFrame = performance.now();
  let frameRequest = 0;
  function wakeFrames() {
    if (frameRequest || !seen() || !showsVisuals()) return;
    lastFrame = performance.now();
    sizeCanvases();
    frameRequest = requestAnimationFrame(frame);
  }

  // The console's preview is a thumbnail: every other display frame shows the same motion (the
  // visuals run on elapsed time) for half the drawing.
  const PREVIEW_FRAME_MS = 1000 / 30 - 4;

  function frame(now) {
    frameRequest = 0;
    if (!seen()) return;
    const tv = live.tv || {};
    const mode = TVRules.effectiveMode(forceMode, tv);
    if (mode !== 'dance' && mode !== 'romance') return;
    frameRequest = requestAnimationFrame(frame);
    if (preview && now - lastFrame < PREVIEW_FRAME_MS) return;
    const dt = Math.min(0.05, Math.max(0, (now - lastFrame) / 1000));
    lastFrame = now;
    const speed = TVRules.visualSpeed(tv);
    steps.dance = dt * speed * DANCE_BASE_SPEED;
    steps.romance = dt * speed;
    clocks.dance += steps.dance;
    clocks.romance += steps.romance;
    ensureActiveVisualSlot(mode, currentPreset(mode, tv), now);
    if (engine) {
      const input = mode === 'dance'
        ? {
          isPlaying: !!live.isPlaying, audioActive: !!live.audioActive, audioLevel: Number(live.audioLevel) || 0,
          audioPeak: Number(live.audioPeak) || 0, audioBass: Number(live.audioBass) || 0,
          reactivity: Number(tv.reactivity) > 0 ? Number(tv.reactivity) : 100,
        }
        : { isPlaying: false, audioActive: false, calmAmbient: true };
      try {
        lastEnergy = engine.stepAudio(clocks[mode], dt, input);
      } catch (e) { /* keep the last energy */ }
    }
    drawSlot(slots[front]);
    const back = slots[1 - front];
    if (back.until > now) drawSlot(back);
  }

  // ---- romance overlay ----
  let fontsAsked = false;
  function updateRomanceOverlay(mode, tv) {
    const overlay = $('romanceOverlay');
    const texts = TVRules.romanceOverlay(mode, tv, P);
    overlay.classList.toggle('hidden', !texts);
    if (!texts) return;
    if (!fontsAsked && P) {
      fontsAsked = true;
      P.ensureFonts();
    }
    setText(overlay.querySelector('.names'), texts.names);
    setText(overlay.querySelector('.date'), texts.date);
  }

  // ---- applying the state ----
  let lastDimmer = '';
  function syncState(state) {
    live = state || TVRules.defaultLiveState();
    shownTVText = JSON.stringify(live.tv);
    const tv = live.tv || {};
    const mode = TVRules.effectiveMode(forceMode, tv);
    const fit = tv.fitMode === 'cover' ? 'cover' : 'contain';

    const override = TVRules.overrideClass(forceMode, tv);
    if ($('overrideLayer').className !== override) $('overrideLayer').className = override;
    const dimmer = TVRules.dimmerOpacity(forceMode, tv);
    if (dimmer !== lastDimmer) {
      lastDimmer = dimmer;
      $('dimmerLayer').style.opacity = dimmer;
    }

    const content = TVRules.chooseContent(mode, tv);
    const opts = previewOptions || TVRules.graphicOptionsFromState(tv);
    const style = P ? P.normalizeGraphicStyle(opts.graphicStyle) : 'petalgrace';
    if (content === 'generated') {
      $('floralStage').classList.toggle('cover', fit === 'cover');
      $('colorMatchStage').classList.toggle('cover', fit === 'cover');
      renderGenerated(opts, false);
    }
    const visible = [];
    if (content === 'image') visible.push('graphicLayer');
    if (content === 'generated') visible.push(style === 'petalgrace' ? 'floralLayer' : 'colorMatchLayer');
    if (content === 'slideshow') visible.push('slideshowLayer');
    if (content === 'visuals') visible.push('canvasLayer');
    showLayers(visible);
    updateRomanceOverlay(mode, tv);
    if (content === 'visuals') {
      ensureActiveVisualSlot(mode, currentPreset(mode, tv), performance.now());
      wakeFrames();
    }
    const note = $('emptyNote');
    note.classList.toggle('hidden', true);

    if (content === 'image') {
      setFit($('graphicImg'), fit);
      const key = `${tv.graphicPath}|${tv.mediaRevision}`;
      if (key !== lastImageKey) {
        lastImageKey = key;
        $('graphicImg').src = `/api/tv/graphic?v=${tv.mediaRevision || 0}`;
      }
      stopSlideshow();
    } else if (mode === 'slideshow') {
      if (content === 'slideshow') {
        syncSlideshow(tv, fit);
      } else {
        stopSlideshow();
        slideKey = '';
        setText(note, 'No Slideshow Photos Loaded');
        note.classList.remove('hidden');
      }
    } else {
      stopSlideshow();
    }
  }

  // A state that repeats the last one changes nothing on the screen; one whose Booth TV block is
  // the one shown changes only the sound figures, which the frames read.
  let lastStateText = '';
  function applyLiveText(text) {
    if (text === lastStateText) return;
    const next = JSON.parse(text);
    lastStateText = text;
    if (JSON.stringify(next.tv) === shownTVText) {
      live = next;
      return;
    }
    syncState(next);
    followVisibility();
  }

  // Inside the console the preview is handed every Booth TV state the console applies, and every
  // live state the console's meter fetches while the music plays; it polls only while the visuals
  // show (they follow the sound) and no live state came lately.
  const LIVE_FRESH_MS = 150;
  let liveFedAt = -Infinity;
  async function pollTV() {
    if (performance.now() - liveFedAt < LIVE_FRESH_MS) return;
    try {
      const r = await fetch('/api/tv/state', { cache: 'no-store' });
      if (!r.ok) return;
      applyLiveText(await r.text());
    } catch (e) {
      // The next poll tries again.
    }
  }

  let fed = false;
  let lastFedText = '';
  function wantsPolls() {
    if (forceMode === 'floral' || !seen()) return false;
    return !fed || showsVisuals();
  }

  let pollTimer = 0;
  function followVisibility() {
    if (wantsPolls()) {
      if (!pollTimer) {
        pollTV();
        pollTimer = setInterval(pollTV, 50);
      }
    } else if (pollTimer) {
      clearInterval(pollTimer);
      pollTimer = 0;
    }
    wakeFrames();
  }

  window.addEventListener('message', (ev) => {
    if (ev.origin !== location.origin) return;
    const d = ev.data;
    if (d && typeof d === 'object' && d.type === 'tvLive' && preview && d.live && typeof d.live === 'object') {
      liveFedAt = performance.now();
      applyLiveText(JSON.stringify(d.live));
      return;
    }
    if (d && typeof d === 'object' && d.type === 'tvState' && preview && d.tv && typeof d.tv === 'object') {
      fed = true;
      const text = JSON.stringify(d.tv);
      if (text !== lastFedText) {
        lastFedText = text;
        syncState({ ...live, tv: d.tv });
      }
      followVisibility();
      return;
    }
    if (!d || typeof d !== 'object' || d.type !== 'floralPreview') return;
    const { type, ...opts } = d;
    previewOptions = opts;
    syncState(live);
    if (TVRules.chooseContent(TVRules.effectiveMode(forceMode, live.tv || {}), live.tv || {}) === 'generated') {
      renderGenerated(previewOptions, true);
    }
  });

  window.addEventListener('resize', sizeCanvases);

  if (!preview) document.body.classList.add('live-tv');
  sizeCanvases();
  if (forceMode === 'floral') {
    $('floralLayer').classList.add('visible');
    pollTV();
  } else {
    document.addEventListener('visibilitychange', followVisibility);
    if (typeof IntersectionObserver === 'function') {
      new IntersectionObserver((entries) => {
        inView = entries[entries.length - 1].isIntersecting;
        followVisibility();
      }).observe(document.documentElement);
    }
    followVisibility();
  }
  wakeFrames();
})();
