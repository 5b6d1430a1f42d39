'use strict';
// The "MC Introductions" panel and the Spacebar Intro Mode. The rows, the run's slide and what
// plays come from the snapshot's introductions block; the page keeps only the mode's timing: the
// phase, the row held on screen until shortly after its clip, and the cooldown between triggers.

const MCIntroPanel = (() => {
  const BOOST_QUIET_MS = 900;

  const mode = {
    active: false,
    phase: 'idle',
    announcingId: '',
    announcingName: '',
    announcingFinal: false,
    hold: null, // { row, index, final, afterAudio }
    holdTimer: 0,
    cooldownUntil: 0,
    ticker: 0,
    inFlight: false,
    note: '',
  };
  const boost = { shown: 0, quietUntil: 0 };

  function intro() {
    return (state && state.introductions) || {};
  }

  function setClass(el, name, on) {
    if (el && el.classList.contains(name) !== on) el.classList.toggle(name, on);
  }

  function setDisabled(el, off) {
    if (el && el.disabled !== off) el.disabled = off;
  }

  // ---- the panel --------------------------------------------------------------------------------

  function render(s) {
    const block = s.introductions || {};
    applyPolledBoost(block);
    renderBoost();
    const rows = includedIntros(block.items);
    const els = {
      badge: $('mcSlideBadge'), tele: $('mcTeleprompter'), next: $('mcUpNext'), pill: $('mcAudioPill'),
      play: $('mcPlayBtn'), prev: $('mcPrevBtn'), nextBtn: $('mcNextBtn'), reset: $('mcResetBtn'),
    };
    if (rows.length === 0) {
      setText(els.badge, 'No Intros Selected');
      setTitle(els.badge, 'No Intros Selected');
      setText(els.tele, 'Open Setup → Introductions to check wedding party members and build your Grand Entrance lineup.');
      setClass(els.tele, 'playing', false);
      renderUpNext(els.next, null, true);
      setText(els.pill, 'Empty');
      setClassName(els.pill, 'mc-audio-pill');
      setTitle(els.pill, '');
      setText(els.play, '▶ Play Intro');
      setClassName(els.play, 'mc-play');
      setDisabled(els.play, true);
      for (const b of [els.prev, els.nextBtn, els.reset]) setDisabled(b, true);
      if (mode.active) switchMode(false, '');
      updateStatus();
      return;
    }
    let index = clampIntroSlide(block.currentSlide, rows.length);
    let row = rows[index];
    if (mode.hold) {
      const heldAt = rows.findIndex((r) => r.id === mode.hold.row.id);
      if (heldAt >= 0) {
        index = heldAt;
        row = rows[heldAt];
      } else {
        cancelHold();
      }
    }
    const label = (index + 1) + ' of ' + rows.length + ' — ' + (row.role || '');
    setText(els.badge, label);
    setTitle(els.badge, label);
    const playingThis = !!block.playing && block.playingIntroId === row.id;
    setText(els.tele, introShownScript(row));
    setClass(els.tele, 'playing', playingThis);
    renderUpNext(els.next, rows[index + 1] || null, false);

    const clip = introHasAudio(row);
    if (clip) {
      setText(els.pill, row.audioSource === 'ai' ? 'AI Voice Ready' : 'Audio Ready');
      setClassName(els.pill, 'mc-audio-pill ready');
      setTitle(els.pill, row.audioName || row.audioPath || '');
    } else {
      setText(els.pill, 'Mic Only');
      setClassName(els.pill, 'mc-audio-pill mic-only');
      setTitle(els.pill, 'No audio clip attached — read live on mic and click Next');
    }
    if (playingThis) {
      setText(els.play, '■ Stop Intro');
      setClassName(els.play, 'mc-play playing');
      setTitle(els.play, 'Stop intro clip and bring music back up');
      setDisabled(els.play, false);
    } else if (!clip) {
      setText(els.play, 'Mic Only');
      setClassName(els.play, 'mc-play mic-only');
      setTitle(els.play, 'No audio clip attached — read live on mic and use Next ▶');
      setDisabled(els.play, true);
    } else {
      setText(els.play, '▶ Play Intro');
      setClassName(els.play, 'mc-play');
      setTitle(els.play, 'Enables Talk-Over (25%), plays intro clip, then advances and waits for next click');
      setDisabled(els.play, false);
    }
    setDisabled(els.prev, index === 0);
    setDisabled(els.nextBtn, index >= rows.length - 1);
    setDisabled(els.reset, index === 0 && !block.playing);
    syncWithState(block);
  }

  function renderUpNext(line, row, none) {
    const text = none || !row ? null : (row.role || '') + (formatIntroDisplayNamesJS(row) ? ' (' + formatIntroDisplayNamesJS(row) + ')' : '');
    const key = none ? 'none' : row ? 'row:' + text : 'end';
    if (line.dataset.key === key) return;
    line.dataset.key = key;
    line.replaceChildren();
    if (!none && !row) {
      line.textContent = 'End of Lineup';
      line.title = 'End of Lineup';
      return;
    }
    line.append(el('b', null, 'Up Next:'), ' ' + (none ? '—' : text));
    line.title = none ? '' : 'Up Next: ' + text;
  }

  // The row the play button acts on: the held row while one is held, else the current one.
  function shownRowId() {
    const block = intro();
    if (mode.hold) return mode.hold.row.id;
    const rows = includedIntros(block.items);
    const row = rows[clampIntroSlide(block.currentSlide, rows.length)];
    return row ? row.id : '';
  }

  // The shown row is taken before the hold is dropped: the held row is the one the button names.
  function panelButton(fn) {
    return () => {
      const shownId = shownRowId();
      blurFocusedButton();
      cancelHold();
      if (mode.active && mode.phase === 'final_hold') mode.phase = 'ready';
      fn(shownId);
      updateStatus();
    };
  }

  function onPlay(shownId) {
    const block = intro();
    if (block.playing && block.playingIntroId && block.playingIntroId === shownId) postJSON('/api/intros/mc/stop');
    else postJSON('/api/intros/mc/play');
  }

  // ---- boost ------------------------------------------------------------------------------------

  function applyPolledBoost(block) {
    if (typeof block.introBoostDb !== 'number') return;
    if (Date.now() < boost.quietUntil) return;
    boost.shown = clampIntroBoost(block.introBoostDb);
  }

  function renderBoost() {
    const v = introBoostView(boost.shown);
    const el = $('mcBoostValue');
    setText(el, v.text);
    setTitle(el, v.title);
    setClass(el, 'boosted', v.cls === 'boosted');
    setClass(el, 'trimmed', v.cls === 'trimmed');
    setDisabled($('mcBoostMinus'), v.minusDisabled);
    setDisabled($('mcBoostPlus'), v.plusDisabled);
  }

  function stepBoost(dir) {
    const next = clampIntroBoost(boost.shown + dir);
    if (next === boost.shown) return;
    boost.shown = next;
    boost.quietUntil = Date.now() + BOOST_QUIET_MS;
    if (state && state.introductions) state.introductions.introBoostDb = next;
    renderBoost();
    postJSON('/api/intros/boost', { db: next });
  }

  // ---- spacebar mode ----------------------------------------------------------------------------

  function stopTicker() {
    if (mode.ticker) clearInterval(mode.ticker);
    mode.ticker = 0;
  }

  function cancelHold() {
    if (mode.holdTimer) clearTimeout(mode.holdTimer);
    mode.holdTimer = 0;
    mode.hold = null;
  }

  function clearAnnouncing() {
    mode.announcingId = '';
    mode.announcingName = '';
    mode.announcingFinal = false;
  }

  function redraw() {
    if (state) render(state);
    else updateStatus();
  }

  function switchMode(on, note) {
    mode.active = on;
    mode.phase = on ? 'ready' : 'idle';
    clearAnnouncing();
    mode.cooldownUntil = 0;
    mode.note = on ? '' : note || '';
    stopTicker();
  }

  function setIntroModeActive(on, note) {
    blurFocusedButton();
    cancelHold();
    if (on && includedIntros(intro().items).length === 0) {
      switchMode(false, 'No intros checked in Setup');
      redraw();
      showBigError('No introductions are checked in Setup. Open Setup → Introductions and check at least one entry before activating Spacebar Intro Mode.', null);
      return;
    }
    switchMode(on, note);
    redraw();
  }

  function startCooldownTicker() {
    stopTicker();
    mode.ticker = setInterval(() => {
      if (!mode.active || mode.phase !== 'cooldown') {
        mode.cooldownUntil = 0;
        stopTicker();
      } else if (Date.now() >= mode.cooldownUntil) {
        mode.cooldownUntil = 0;
        mode.phase = 'ready';
        stopTicker();
      }
      updateStatus();
    }, 100);
  }

  function startHoldCountdown(final) {
    if (mode.holdTimer) clearTimeout(mode.holdTimer);
    mode.holdTimer = 0;
    if (!mode.hold) {
      if (final) switchMode(false, 'Lineup complete — Intro Mode OFF');
      return;
    }
    mode.hold.afterAudio = true;
    mode.hold.final = final;
    mode.holdTimer = setTimeout(() => {
      mode.holdTimer = 0;
      mode.hold = null;
      if (final) switchMode(false, 'Lineup complete — Intro Mode OFF');
      redraw();
    }, INTRO_POST_AUDIO_HOLD_MS);
  }

  function finishAnnouncement() {
    const final = mode.announcingFinal;
    clearAnnouncing();
    if (!mode.active) {
      cancelHold();
      mode.phase = 'idle';
      redraw();
      return;
    }
    if (final) {
      mode.phase = 'final_hold';
      mode.cooldownUntil = 0;
      stopTicker();
      startHoldCountdown(true);
      redraw();
      return;
    }
    const stored = intro().spacebarCooldown;
    const secs = typeof stored === 'number' ? Math.max(0, stored) : INTRO_DEFAULT_COOLDOWN;
    if (secs > 0) {
      mode.phase = 'cooldown';
      mode.cooldownUntil = Date.now() + secs * 1000;
      startCooldownTicker();
    } else {
      mode.phase = 'ready';
      mode.cooldownUntil = 0;
      stopTicker();
    }
    startHoldCountdown(false);
    redraw();
  }

  function syncWithState(block) {
    if (mode.active && mode.phase === 'announcing' && !mode.inFlight) {
      const stillPlaying = !!block.playing && (!mode.announcingId || block.playingIntroId === mode.announcingId);
      if (!stillPlaying) {
        finishAnnouncement();
        return;
      }
    }
    updateStatus();
  }

  async function triggerIntroModeSpacebar() {
    if (!mode.active || mode.inFlight || mode.phase !== 'ready') return;
    cancelHold();
    const block = intro();
    const rows = includedIntros(block.items);
    if (rows.length === 0) {
      switchMode(false, '');
      redraw();
      return;
    }
    const index = clampIntroSlide(block.currentSlide, rows.length);
    const row = rows[index];
    mode.hold = { row: Object.assign({}, row), index, final: index === rows.length - 1, afterAudio: false };
    mode.inFlight = true;
    mode.phase = 'announcing';
    mode.announcingId = '';
    mode.announcingName = introQueueName(row);
    mode.announcingFinal = false;
    mode.cooldownUntil = 0;
    stopTicker();
    redraw();

    const seq = replyOrder.next();
    let data = null;
    let failure = null;
    try {
      const res = await fetch('/api/intros/mc/trigger', { method: 'POST', cache: 'no-store' });
      try {
        data = await res.json();
      } catch (_) {
        failure = 'Connection lost to local DJ engine.';
      }
      if (!failure && !res.ok) failure = (data && data.error) || 'Failed to trigger introduction';
    } catch (_) {
      failure = 'Connection lost to local DJ engine.';
    }
    if (failure) {
      mode.inFlight = false;
      cancelHold();
      if (mode.active) mode.phase = 'ready';
      clearAnnouncing();
      redraw();
      showBigError(failure, null);
      return;
    }
    const snap = data && data.state;
    if (!mode.active) {
      mode.inFlight = false;
      cancelHold();
      if (snap) applySnapshot(seq, snap);
      return;
    }
    mode.announcingFinal = !!(data && data.wasFinal);
    if (mode.hold) mode.hold.final = mode.announcingFinal;
    const block2 = snap && snap.introductions;
    if (block2 && block2.playing) {
      mode.announcingId = block2.playingIntroId || '';
      mode.inFlight = false;
      applySnapshot(seq, snap);
      return;
    }
    mode.inFlight = false;
    if (!snap || !applySnapshot(seq, snap)) finishAnnouncement();
  }

  function updateStatus() {
    const block = intro();
    const rows = includedIntros(block.items);
    if (mode.active && rows.length === 0) switchMode(false, 'No intros selected');
    if (mode.active && mode.phase === 'cooldown' && mode.cooldownUntil && Date.now() >= mode.cooldownUntil) {
      mode.phase = 'ready';
      mode.cooldownUntil = 0;
      stopTicker();
    }
    const current = rows[clampIntroSlide(block.currentSlide, rows.length)];
    const view = introModeStatusView({
      active: mode.active,
      phase: mode.phase,
      note: mode.note,
      heldName: mode.hold ? introQueueName(mode.hold.row) : '',
      holdAfterAudio: !!(mode.hold && mode.hold.afterAudio),
      nextName: introQueueName(current),
      announcingName: mode.announcingName,
      cooldownLeftMs: mode.cooldownUntil ? mode.cooldownUntil - Date.now() : 0,
    });
    const toggle = $('mcSpaceToggle');
    setText(toggle, view.button);
    setClass(toggle, 'active', view.buttonActive);
    const status = $('mcSpaceStatus');
    setText(status, view.text);
    setTitle(status, view.title);
    const cls = 'mc-space-status ' + view.phase;
    if (status.className !== cls) status.className = cls;
    const mirror = $('dmxIntroMirror');
    if (mirror) {
      setText(mirror, view.mirror ? view.text : '');
      setTitle(mirror, view.mirror ? view.title : '');
      const mcls = view.mirror ? 'dmx-intro-mirror show ' + view.phase : 'dmx-intro-mirror';
      if (mirror.className !== mcls) mirror.className = mcls;
      setHidden(mirror, !view.mirror);
    }
  }

  function bind() {
    $('mcPlayBtn').addEventListener('click', panelButton(onPlay));
    $('mcPrevBtn').addEventListener('click', panelButton(() => postJSON('/api/intros/mc/prev')));
    $('mcNextBtn').addEventListener('click', panelButton(() => postJSON('/api/intros/mc/next')));
    $('mcResetBtn').addEventListener('click', panelButton(() => postJSON('/api/intros/mc/reset')));
    $('mcBoostMinus').addEventListener('click', () => stepBoost(-1));
    $('mcBoostPlus').addEventListener('click', () => stepBoost(1));
    $('mcSpaceToggle').addEventListener('click', () => setIntroModeActive(!mode.active));
    $('mcSetupBtn').addEventListener('click', () => {
      blurFocusedButton();
      WeddingWizard.openWeddingWizard('edit', 4);
    });
    updateStatus();
  }

  // While the mode is on, Space triggers the next introduction and never toggles playback.
  function introModeActive() {
    return mode.active;
  }

  return { renderMCIntroPanel: render, bind, introModeActive, setIntroModeActive, triggerIntroModeSpacebar, updateStatus };
})();
