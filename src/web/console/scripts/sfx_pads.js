'use strict';
// The strip of six sound-effect pads: a double press fires a pad over the music, a press while it
// plays stops it, and a press just after a stop is swallowed. The pads' configuration and which
// of them sound come from the snapshot; only the presses in flight are kept here.

const SfxPads = (() => {
  const M = AudioDeckModel;
  const now = () => performance.now();
  const pads = [];
  for (let i = 0; i < M.PAD_COUNT; i++) {
    pads.push({ armedAt: 0, armTimer: 0, localPlaying: false, triggeredAt: 0, endTimer: 0, stopGuardUntil: 0 });
  }
  const buttons = [];
  const idleTitles = [];
  let signature = '';
  let active = [false, false, false, false, false, false];

  function button(n) {
    return buttons[n - 1] || null;
  }

  function mark(n, playing) {
    const btn = button(n);
    if (!btn) return;
    btn.classList.toggle('playing', playing);
    setTitle(btn, playing ? M.playingTitle(n) : idleTitles[n - 1] || '');
  }

  function clearArm(p, btn) {
    p.armedAt = 0;
    clearTimeout(p.armTimer);
    p.armTimer = 0;
    if (btn) btn.classList.remove('armed');
  }

  function arm(n) {
    const p = pads[n - 1];
    const btn = button(n);
    clearArm(p, btn);
    p.armedAt = now();
    if (btn) {
      void btn.offsetWidth; // restart the pulse
      btn.classList.add('armed');
    }
    p.armTimer = setTimeout(() => clearArm(p, button(n)), M.SFX_DBLCLICK_MS);
  }

  function dropPlaying(n) {
    const p = pads[n - 1];
    p.localPlaying = false;
    clearTimeout(p.endTimer);
    p.endTimer = 0;
    mark(n, false);
  }

  // Fires pad n (the second press, or the set-up step's test button).
  async function fire(n) {
    const p = pads[n - 1];
    clearArm(p, button(n));
    clearTimeout(p.endTimer);
    p.endTimer = 0;
    p.localPlaying = true;
    p.triggeredAt = now();
    mark(n, true);
    let res;
    let data = null;
    try {
      res = await postPlain('/api/sfx/trigger', { slot: n });
      data = await res.json().catch(() => null);
    } catch (err) {
      dropPlaying(n);
      showBigError('Could not trigger SFX: ' + ((err && err.message) || 'connection error'), null);
      return;
    }
    if (!res.ok) {
      dropPlaying(n);
      showBigError((data && data.error) || 'Could not play SFX slot ' + n + '.', null);
      return;
    }
    if (!p.localPlaying) return; // stopped while the request was out
    p.endTimer = setTimeout(() => {
      p.endTimer = 0;
      p.localPlaying = false;
      if (!active[n - 1]) mark(n, false);
    }, M.clipTimerMs(data && data.durationMs));
  }

  function stop(n) {
    const p = pads[n - 1];
    clearArm(p, button(n));
    p.triggeredAt = 0;
    p.stopGuardUntil = now() + M.STOP_GUARD_MS;
    dropPlaying(n);
    postPlain('/api/sfx/stop', { slot: n }).catch(() => {});
  }

  function handleSFXPadPress(n) {
    const btn = button(n);
    if (!btn || btn.disabled) return;
    switch (M.padPress(pads[n - 1], active[n - 1], now())) {
      case 'stop': stop(n); break;
      case 'fire': fire(n); break;
      case 'arm': arm(n); break;
      default: break; // inside the stop guard
    }
  }

  function rebuild(slots) {
    const grid = $('sfxPads');
    grid.replaceChildren();
    buttons.length = 0;
    for (let n = 1; n <= M.PAD_COUNT; n++) {
      const v = M.padView(Array.isArray(slots) ? slots[n - 1] : null, n);
      const btn = el('button', 'sfx-pad');
      btn.type = 'button';
      btn.dataset.slot = String(n);
      btn.dataset.ownKeys = '1';
      btn.disabled = v.empty;
      if (!v.empty) btn.appendChild(el('span', 'pad-num', v.number));
      btn.appendChild(el('span', 'pad-label', v.label));
      idleTitles[n - 1] = v.title;
      btn.title = v.title;
      btn.addEventListener('pointerdown', (e) => {
        if (e.button === 0) handleSFXPadPress(n);
      });
      // After a click Space is play/pause again, not a press of this pad.
      dropFocusAfterPointerPress(btn);
      btn.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter' && e.key !== ' ') return;
        // The pad takes the key: Space must not also toggle playback.
        e.preventDefault();
        e.stopPropagation();
        if (!e.repeat) handleSFXPadPress(n);
      });
      grid.appendChild(btn);
      buttons.push(btn);
    }
  }

  function renderSFXStrip(s) {
    const text = JSON.stringify(s.sfxSlots || null);
    if (text !== signature || $('sfxPads').children.length !== M.PAD_COUNT) {
      signature = text;
      rebuild(s.sfxSlots);
    }
    const flags = Array.isArray(s.sfxActive) ? s.sfxActive : [];
    const t = now();
    for (let n = 1; n <= M.PAD_COUNT; n++) {
      const on = !!flags[n - 1];
      active[n - 1] = on;
      const p = pads[n - 1];
      if (on) mark(n, true);
      else if (M.clearsLocalPlaying(p, on, t)) dropPlaying(n);
      else if (!p.localPlaying) mark(n, false);
    }
  }

  return { renderSFXStrip, handleSFXPadPress, fire };
})();
