'use strict';
// The master audio deck: the volume stepper with hold-to-repeat, talk-over and mono, the three
// equaliser knobs and presets, and the sound-level meter with its two sources (the program's
// output, or the room microphone measured here and posted to the program). Beyond what the
// operator's hands are doing, everything shown comes from the snapshot.

const MasterAudio = (() => {
  const M = AudioDeckModel;
  const now = () => performance.now();

  // ---- master volume ----
  let curMasterVol = 100;
  let masterHoldActive = false;
  let masterSyncUnlockAt = 0;
  let holdDelayTimer = 0;
  let holdRepeatTimer = 0;

  function renderVolume() {
    setText($('masterVolValue'), String(curMasterVol));
    setDisabled($('masterVolDown'), curMasterVol <= 0);
    setDisabled($('masterVolUp'), curMasterVol >= 100);
  }

  function stepMaster(dir) {
    const next = M.stepVolume(curMasterVol, dir);
    if (next === null) return false;
    curMasterVol = next;
    masterSyncUnlockAt = now() + M.VOLUME_SYNC_LOCK_MS;
    renderVolume();
    postJSON('/api/volume', { volume: next });
    return true;
  }

  function stopHold() {
    masterHoldActive = false;
    clearTimeout(holdDelayTimer);
    clearInterval(holdRepeatTimer);
    holdDelayTimer = 0;
    holdRepeatTimer = 0;
  }

  function startHold(dir) {
    stopHold();
    masterHoldActive = true;
    stepMaster(dir);
    holdDelayTimer = setTimeout(() => {
      holdRepeatTimer = setInterval(() => {
        // At the bound the repeat ends (the button is disabled there and gets no release).
        if (!stepMaster(dir) || curMasterVol === 0 || curMasterVol === 100) stopHold();
      }, M.HOLD_REPEAT_MS);
    }, M.HOLD_DELAY_MS);
  }

  function bindVolumeButton(btn, dir) {
    btn.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 || btn.disabled) return;
      startHold(dir);
    });
    for (const ev of ['pointerup', 'pointercancel', 'pointerleave']) btn.addEventListener(ev, stopHold);
    // A keyboard press clicks without a pointer.
    btn.addEventListener('click', (e) => {
      if (e.detail === 0) stepMaster(dir);
    });
  }

  function syncVolume(s) {
    const vol = s.audio ? s.audio.volume : curMasterVol;
    curMasterVol = M.syncedVolume(curMasterVol, vol, masterHoldActive, now(), masterSyncUnlockAt);
    renderVolume();
  }

  // ---- talk-over and mono ----
  let curTalkOver = false;
  let curMonoOutput = false;

  function renderSwitches() {
    const t = $('talkOverBtn');
    t.classList.toggle('active', curTalkOver);
    setTitle(t, M.talkOverTitle(curTalkOver));
    const m = $('monoBtn');
    const v = M.monoView(curMonoOutput);
    setText(m, v.text);
    setTitle(m, v.title);
    m.classList.toggle('mono-on', v.on);
  }

  // ---- equaliser ----
  let curEQ = { bass: 0, mid: 0, treble: 0 };
  let eqDraggingBand = '';
  let eqSyncUnlockAt = 0;
  let eqSendTimer = 0;
  const knobs = new Map();
  const presetButtons = new Map();

  // One equaliser request at a time, carrying the gains when it leaves: two in flight could
  // arrive in either order and leave the program on the older curve (a release's send landing
  // after the double-click's reset).
  let eqInFlight = false;
  let eqAgain = false;
  function postEQ() {
    if (eqInFlight) {
      eqAgain = true;
      return;
    }
    eqInFlight = true;
    postPlain('/api/audio/eq', { bassDb: curEQ.bass, midDb: curEQ.mid, trebleDb: curEQ.treble }).catch(() => {}).finally(() => {
      eqInFlight = false;
      if (eqAgain) {
        eqAgain = false;
        postEQ();
      }
    });
  }

  function scheduleEQSend() {
    eqSyncUnlockAt = now() + M.EQ_SYNC_LOCK_MS;
    if (eqSendTimer) return;
    eqSendTimer = setTimeout(() => {
      eqSendTimer = 0;
      postEQ();
    }, M.EQ_SEND_DELAY_MS);
  }

  function sendEQNow() {
    clearTimeout(eqSendTimer);
    eqSendTimer = 0;
    eqSyncUnlockAt = now() + M.EQ_SYNC_LOCK_MS;
    postEQ();
  }

  function renderEQ() {
    for (const band of M.EQ_BANDS) {
      const k = knobs.get(band.key);
      const v = M.knobView(band, curEQ[band.key]);
      const transform = 'rotate(' + v.angle + 'deg)';
      if (k.pointer.style.transform !== transform) k.pointer.style.transform = transform;
      k.pointer.style.background = v.color;
      k.unit.classList.toggle('boost', v.kind === 'boost');
      k.unit.classList.toggle('cut', v.kind === 'cut');
      setText(k.value, v.label);
      setTitle(k.unit, v.title);
    }
    for (const p of M.EQ_PRESETS) presetButtons.get(p.key).classList.toggle('active', M.presetActive(p, curEQ));
  }

  function setBand(key, value) {
    const v = M.clampEQ(value);
    if (v === curEQ[key]) return false;
    curEQ = { ...curEQ, [key]: v };
    renderEQ();
    return true;
  }

  function buildKnobs() {
    const box = $('eqKnobs');
    for (const band of M.EQ_BANDS) {
      const unit = el('div', 'eq-knob');
      unit.dataset.band = band.key;
      const dial = el('div', 'knob');
      const pointer = el('div', 'knob-pointer');
      dial.appendChild(pointer);
      const value = el('span', 'knob-value');
      unit.append(dial, value, el('span', 'knob-label', band.label));
      box.appendChild(unit);
      knobs.set(band.key, { unit, pointer, value });

      let startY = 0;
      let startValue = 0;
      dial.addEventListener('pointerdown', (e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        dial.setPointerCapture(e.pointerId);
        eqDraggingBand = band.key;
        startY = e.clientY;
        startValue = curEQ[band.key];
      });
      dial.addEventListener('pointermove', (e) => {
        if (eqDraggingBand !== band.key) return;
        if (setBand(band.key, startValue + (startY - e.clientY) * M.EQ_DB_PER_PX)) scheduleEQSend();
      });
      const release = () => {
        if (eqDraggingBand !== band.key) return;
        eqDraggingBand = '';
        sendEQNow();
      };
      dial.addEventListener('pointerup', release);
      dial.addEventListener('pointercancel', release);
      unit.addEventListener('wheel', (e) => {
        e.preventDefault();
        // A sideways scroll (touchpad) turns nothing.
        if (e.deltaY === 0) return;
        if (setBand(band.key, curEQ[band.key] + (e.deltaY < 0 ? 0.5 : -0.5))) scheduleEQSend();
      }, { passive: false });
      unit.addEventListener('dblclick', () => {
        setBand(band.key, 0);
        sendEQNow();
      });
    }
    const presets = $('eqPresets');
    for (const p of M.EQ_PRESETS) {
      const btn = el('button', 'eq-preset', p.label);
      btn.type = 'button';
      btn.dataset.preset = p.key;
      btn.title = p.title;
      btn.addEventListener('click', () => {
        curEQ = { bass: p.bass, mid: p.mid, treble: p.treble };
        renderEQ();
        sendEQNow();
      });
      presets.appendChild(btn);
      presetButtons.set(p.key, btn);
    }
  }

  // ---- meter ----
  let meterSource = 'app';
  let meterThreshold = 0.78;
  let firstSnapshot = true;
  let playing = false;
  let target = { level: 0, peak: 0 };
  let shown = { level: 0, peak: 0 };
  let meterWarnHoldUntil = 0;
  let mic = null; // { stream, ctx, analyser, time, freq }
  let micBassSmooth = 0;
  let micLastPostAt = 0;

  function renderMeterControls() {
    setText($('meterCaption'), M.meterCaption(meterSource));
    $('meterAppBtn').classList.toggle('active-app', meterSource === 'app');
    $('meterMicBtn').classList.toggle('active-mic', meterSource === 'mic');
    setText($('meterLimitText'), M.limitText(meterThreshold));
    const pct = (meterThreshold * 100).toFixed(1) + '%';
    $('meterMarker').style.left = pct;
    $('meterDanger').style.left = pct;
  }

  function saveThreshold(x) {
    meterThreshold = M.saveLimit(x);
    renderMeterControls();
    meterLoop.wake();
    postJSON('/api/meter/threshold', { threshold: meterThreshold });
  }

  function stopMic() {
    if (!mic) return;
    for (const track of mic.stream ? mic.stream.getTracks() : []) track.stop();
    if (mic.ctx) mic.ctx.close().catch(() => {});
    mic = null;
    micBassSmooth = 0;
  }

  function chooseApp() {
    stopMic();
    meterSource = 'app';
    renderMeterControls();
    postJSON('/api/meter/source', { source: 'app' });
  }

  function micSupported() {
    return !!(navigator.mediaDevices && navigator.mediaDevices.getUserMedia && (window.AudioContext || window.webkitAudioContext));
  }

  async function chooseMic() {
    if (!micSupported()) {
      showBigError('USB microphone capture is unavailable in this browser. Staying on internal App audio.', null);
      return;
    }
    stopMic();
    const capture = {};
    mic = capture;
    try {
      capture.stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      });
      const Ctx = window.AudioContext || window.webkitAudioContext;
      capture.ctx = new Ctx();
      if (capture.ctx.state === 'suspended') await capture.ctx.resume();
      // A side branch only: the analyser is connected to nothing that reaches the speakers.
      const source = capture.ctx.createMediaStreamSource(capture.stream);
      capture.analyser = capture.ctx.createAnalyser();
      capture.analyser.fftSize = 2048;
      capture.analyser.smoothingTimeConstant = 0.55;
      source.connect(capture.analyser);
      capture.time = new Float32Array(2048);
      capture.freq = new Uint8Array(1024);
      if (mic !== capture) throw new Error('replaced');
      meterSource = 'mic';
      renderMeterControls();
      meterLoop.wake();
      postJSON('/api/meter/source', { source: 'mic' });
    } catch (_) {
      if (mic !== capture) {
        // A later choice took over; only this attempt's capture is released.
        for (const track of capture.stream ? capture.stream.getTracks() : []) track.stop();
        if (capture.ctx) capture.ctx.close().catch(() => {});
        return;
      }
      stopMic();
      meterSource = 'app';
      renderMeterControls();
      showBigError('Microphone access is unavailable or was denied. Staying on internal App audio.', null);
      postJSON('/api/meter/source', { source: 'app' }, { silent: true });
    }
  }

  function syncMeter(s) {
    const m = s.meter || {};
    if (typeof m.threshold === 'number' && m.threshold > 0) {
      const limit = M.clampLimit(m.threshold);
      if (limit !== meterThreshold) {
        meterThreshold = limit;
        meterLoop.wake();
      }
    }
    playing = !!(s.audio && s.audio.isPlaying);
    // After a reload the page follows the source the program kept, restarting the microphone.
    // Without a capture facility here the program is put back on App instead.
    if (firstSnapshot) {
      firstSnapshot = false;
      if (m.source === 'mic' && meterSource !== 'mic') {
        if (micSupported()) chooseMic();
        else postJSON('/api/meter/source', { source: 'app' }, { silent: true });
      }
    }
    if (meterSource === 'app') {
      if (playing) setTarget(Number(m.level) || 0, Number(m.peak) || 0);
      else setTarget(0, 0);
    }
    renderMeterControls();
  }

  // The fast meter poll: every 50 ms while the program plays on the "app" source.
  function fastMeterPoll() {
    if (meterSource !== 'app' || !playing) return;
    fetch('/api/tv/state', { cache: 'no-store' })
      .then((res) => (res.ok ? res.json() : null))
      .then((tv) => {
        if (!tv) return;
        BoothTVPanel.feedPreviewLive(tv);
        if (meterSource === 'app') setTarget(Number(tv.audioLevel) || 0, Number(tv.audioPeak) || 0);
      })
      .catch(() => {});
  }

  function analyseMic(dt, t) {
    const a = mic.analyser;
    a.getFloatTimeDomainData(mic.time);
    a.getByteFrequencyData(mic.freq);
    const levels = M.micLevels(mic.time, mic.freq, mic.ctx.sampleRate);
    micBassSmooth = M.smoothBass(micBassSmooth, levels.bass, dt);
    target = { level: levels.level, peak: levels.peak };
    if (t - micLastPostAt >= M.TELEMETRY_GAP_MS) {
      micLastPostAt = t;
      postPlain('/api/meter/mic-telemetry', { level: levels.level, peak: levels.peak, bass: micBassSmooth }).catch(() => {});
    }
  }

  let fillWindow;
  let fill;
  let pipTrack;
  let pip;
  let box;
  let drawn = { unlit: '', pipLeft: '', pipOpacity: '' };
  let meterLoop = null;

  // A new target (or limit) wakes the meter; at rest it draws nothing.
  function setTarget(level, peak) {
    if (level === target.level && peak === target.peak) return;
    target = { level, peak };
    meterLoop.wake();
  }

  // One display frame; true while the meter still moves toward its rest, listens to the
  // microphone or shows the warning (which must still clear on time).
  function meterFrame(t, sinceMs) {
    const dt = M.frameStep(sinceMs === null ? 0.016 : sinceMs / 1000);
    const live = meterSource === 'mic' && mic && mic.analyser;
    if (live) analyseMic(dt, now());
    const step = M.meterStep(shown, target, dt);
    shown = step.m;
    const d = M.meterDrawn(shown);
    if (d.unlit !== drawn.unlit) {
      fillWindow.style.transform = 'translateX(-' + d.unlit + ')';
      fill.style.transform = 'translateX(' + d.unlit + ')';
    }
    if (d.pipLeft !== drawn.pipLeft) pipTrack.style.transform = 'translateX(' + d.pipLeft + ')';
    if (d.pipOpacity !== drawn.pipOpacity) pip.style.opacity = d.pipOpacity;
    drawn = d;
    const n = now();
    if (M.overLimit(shown, meterThreshold)) meterWarnHoldUntil = n + M.WARN_HOLD_MS;
    const over = n < meterWarnHoldUntil;
    if (box.classList.contains('over-limit') !== over) box.classList.toggle('over-limit', over);
    return !!live || step.moving || over;
  }

  function bind() {
    bindVolumeButton($('masterVolDown'), -1);
    bindVolumeButton($('masterVolUp'), +1);
    window.addEventListener('pointerup', () => {
      if (masterHoldActive) stopHold();
    });
    window.addEventListener('blur', stopHold);
    $('talkOverBtn').addEventListener('click', () => {
      curTalkOver = !curTalkOver;
      renderSwitches();
      postJSON('/api/audio/talkover', { enabled: curTalkOver });
    });
    $('monoBtn').addEventListener('click', () => {
      curMonoOutput = !curMonoOutput;
      renderSwitches();
      postJSON('/api/audio/mono', { mono: curMonoOutput });
    });
    buildKnobs();
    $('meterAppBtn').addEventListener('click', chooseApp);
    $('meterMicBtn').addEventListener('click', chooseMic);
    $('meterSetBtn').addEventListener('click', () => saveThreshold(M.calibratedLimit(shown.level, shown.peak)));
    $('meterDownBtn').addEventListener('click', () => saveThreshold(meterThreshold - 0.03));
    $('meterUpBtn').addEventListener('click', () => saveThreshold(meterThreshold + 0.03));
    fillWindow = $('meterFillWindow');
    fill = $('meterFill');
    pipTrack = $('meterPeakTrack');
    pip = $('meterPeak');
    box = $('meterBox');
    renderVolume();
    renderSwitches();
    renderEQ();
    renderMeterControls();
    meterLoop = PageLoops.frameLoop(meterFrame);
    PageLoops.every(50, fastMeterPoll);
    meterLoop.wake();
  }

  // Every applied snapshot: the volume sync, the switches and equaliser, the meter.
  function sync(s) {
    syncVolume(s);
    const a = s.audio || {};
    curTalkOver = !!a.talkOver;
    curMonoOutput = !!a.monoOutput;
    renderSwitches();
    if (!eqDraggingBand && now() >= eqSyncUnlockAt) curEQ = M.eqFromSnapshot(a);
    renderEQ();
    syncMeter(s);
  }

  return { bind, sync };
})();
