'use strict';
// Rules of the master audio deck and the pads (no DOM): the volume stepper, the equaliser knobs
// and presets, the meter's ballistics, limit and microphone analysis, the pads' press guard and
// captions, and the pad set-up rows.

const AudioDeckModel = (() => {
  // ---- master volume ----
  const VOLUME_SYNC_LOCK_MS = 300;
  const HOLD_DELAY_MS = 350;
  const HOLD_REPEAT_MS = 120;

  function clampVolume(v) {
    const n = Math.round(Number(v));
    if (!Number.isFinite(n)) return 0;
    return Math.min(100, Math.max(0, n));
  }
  // The next value of a step, or null when it would not change.
  function stepVolume(cur, dir) {
    const next = clampVolume(cur + dir);
    return next === cur ? null : next;
  }
  // The volume to show after a snapshot: left alone while a button is held or the lock runs.
  function syncedVolume(cur, snapshotVolume, holdActive, now, unlockAt) {
    if (holdActive || now < unlockAt) return cur;
    return clampVolume(snapshotVolume);
  }

  // ---- talk-over and mono ----
  function talkOverTitle(on) {
    return on ? 'Talk-Over ACTIVE (main music at 25%) \u2014 click to ramp back to 100% over 0.5s'
      : 'Talk-Over OFF \u2014 click to duck main music to 25% over 0.4s (SFX unaffected)';
  }
  function monoView(on) {
    return on ? { text: 'MONO', on: true, title: 'MONO Output Active (Left + Right summed) \u2014 click for Stereo' }
      : { text: 'STEREO', on: false, title: 'STEREO Output \u2014 click to sum Left + Right to Mono' };
  }

  // ---- equaliser ----
  const EQ_MAX_DB = 9;
  const EQ_DB_PER_PX = 0.14;
  const EQ_SEND_DELAY_MS = 45;
  const EQ_SYNC_LOCK_MS = 450;
  const EQ_BANDS = [
    { key: 'bass', label: 'BASS', title: 'BASS (100 Hz)' },
    { key: 'mid', label: 'MID', title: 'MID (1 kHz)' },
    { key: 'treble', label: 'HIGH', title: 'HIGH (8 kHz)' },
  ];
  const EQ_PRESETS = [
    { key: 'flat', label: 'Flat', bass: 0, mid: 0, treble: 0, title: 'Flat EQ (0 / 0 / 0 dB)' },
    { key: 'dinner', label: 'Dinner', bass: 0, mid: -2, treble: -3,
      title: 'Dinner EQ (0 / -2 / -3 dB) \u2014 softens vocals & highs for conversation' },
    { key: 'dance', label: 'Dance', bass: 4, mid: 0, treble: 1, title: 'Dance EQ (+4 / 0 / +1 dB) \u2014 clean bass boost' },
  ];

  function clampEQ(v) {
    const n = typeof v === 'number' ? v : Number(v);
    if (!Number.isFinite(n)) return 0;
    const c = Math.min(EQ_MAX_DB, Math.max(-EQ_MAX_DB, n));
    return Math.round(c * 2) / 2 || 0;
  }
  function eqLabel(v) {
    if (Math.abs(v) < 0.05) return '0';
    const text = Number.isInteger(v) ? String(Math.abs(v)) : Math.abs(v).toFixed(1);
    return (v > 0 ? '+' : '-') + text;
  }
  // How one knob looks at a value.
  function knobView(band, v) {
    const kind = v > 0.05 ? 'boost' : v < -0.05 ? 'cut' : '';
    const label = eqLabel(v);
    return {
      angle: (v / EQ_MAX_DB) * 135,
      color: kind === 'boost' ? '#38bdf8' : kind === 'cut' ? '#fbbf24' : '#e2e8f0',
      kind,
      label,
      title: band.title + ': ' + label + ' dB \u00b7 Drag vertically or scroll \u00b7 Double-click to reset',
    };
  }
  function presetActive(preset, eq) {
    return EQ_BANDS.every((b) => Math.abs(eq[b.key] - preset[b.key]) < 0.05);
  }
  function eqFromSnapshot(audio) {
    const a = audio || {};
    return { bass: clampEQ(a.eqBassDb), mid: clampEQ(a.eqMidDb), treble: clampEQ(a.eqTrebleDb) };
  }

  // ---- meter ----
  const LIMIT_MIN = 0.1;
  const LIMIT_MAX = 0.98;
  const WARN_HOLD_MS = 320;
  const TELEMETRY_GAP_MS = 50;

  function clampLimit(x) {
    return Math.min(LIMIT_MAX, Math.max(LIMIT_MIN, x));
  }
  // A limit as saved: hundredths, clamped.
  function saveLimit(x) {
    return clampLimit(Math.round(Number(x) * 100) / 100);
  }
  // "Set": the louder of the level and 0.88 of the peak; in silence a low default.
  function calibratedLimit(level, peak) {
    const v = Math.max(level, 0.88 * peak);
    return saveLimit(v < LIMIT_MIN ? 0.15 : v);
  }
  function frameStep(dtSeconds) {
    return Math.min(0.05, Math.max(0.004, dtSeconds));
  }
  // One display frame of the meter's ballistics: m = { level, peak } shown, toward target levels.
  function meterFrame(m, target, dt) {
    let level = m.level;
    const rate = target.level > level ? Math.min(1, dt * 24) : Math.min(1, dt * 9);
    level += (target.level - level) * rate;
    if (level < 0.003) level = 0;
    let peak = m.peak;
    if (target.peak >= peak) peak = target.peak;
    else peak = Math.max(level, peak - 0.55 * dt);
    return { level, peak };
  }
  // Where the ballistics come to rest from m while the target holds: the level on the target's
  // (zero below the snap). A peak at or under the target's jumps to it and is held there, even
  // under the level; one above it falls to the louder of the target's peak and the level.
  function meterRest(target, m) {
    const level = target.level < 0.003 ? 0 : target.level;
    return { level, peak: m.peak <= target.peak ? target.peak : Math.max(target.peak, level) };
  }
  // What the meter draws of m: the unlit part of the bar and the peak's place, in tenths of a
  // percent, and whether the peak shows.
  function meterDrawn(m) {
    return {
      unlit: (100 - Math.min(100, m.level * 100)).toFixed(1) + '%',
      pipLeft: Math.min(99.5, m.peak * 100).toFixed(1) + '%',
      pipOpacity: m.peak > 0.03 ? '0.85' : '0',
    };
  }
  function sameDrawn(a, b) {
    return a.unlit === b.unlit && a.pipLeft === b.pipLeft && a.pipOpacity === b.pipOpacity;
  }
  function sameState(a, b) {
    return a.level === b.level && a.peak === b.peak;
  }
  // One frame toward the target: { m, moving }. Once the rest of the glide would draw nothing new
  // the meter stands at its rest at once, so a held level asks for no more frames; `moving` is
  // false from then on, and also for a level too small to rise from zero, which never gets there.
  function meterStep(m, target, dt) {
    let next = meterFrame(m, target, dt);
    const rest = meterRest(target, next);
    if (sameDrawn(meterDrawn(next), meterDrawn(rest))) next = rest;
    return { m: next, moving: !sameState(next, m) && !sameState(next, rest) };
  }
  function overLimit(m, limit) {
    return m.level >= limit || m.peak >= limit + 0.02;
  }
  function meterCaption(source) {
    return source === 'mic' ? 'SOUND LEVEL \u00b7 LIVE MIC' : 'SOUND LEVEL \u00b7 APP';
  }
  function limitText(limit) {
    return 'LIMIT ' + Math.round(limit * 100) + '%';
  }
  // Microphone analysis of one frame: time-domain samples (-1..1) and a byte spectrum.
  function micLevels(timeData, freqData, sampleRate) {
    let sum = 0;
    let max = 0;
    for (let i = 0; i < timeData.length; i++) {
      const v = timeData[i];
      sum += v * v;
      const a = Math.abs(v);
      if (a > max) max = a;
    }
    const rms = timeData.length ? Math.sqrt(sum / timeData.length) : 0;
    const binHz = sampleRate / 2048;
    const first = Math.max(1, Math.floor(60 / binHz));
    const last = Math.min(freqData.length - 1, Math.ceil(150 / binHz));
    let bass = 0;
    if (last >= first) {
      let s = 0;
      for (let i = first; i <= last; i++) s += freqData[i];
      bass = Math.min(1, (s / (last - first + 1) / 255) * 1.45);
    }
    return { level: Math.min(1, rms * 3.2), peak: Math.min(1, max * 1.35), bass };
  }
  function smoothBass(prev, raw, dt) {
    const rate = raw > prev ? Math.min(1, dt * 28) : Math.min(1, dt * 7.5);
    return prev + (raw - prev) * rate;
  }

  // ---- pads ----
  const PAD_COUNT = 6;
  const SFX_DBLCLICK_MS = 400;
  const STOP_GUARD_MS = 260;
  const ACTIVE_GRACE_MS = 350;
  const END_MARGIN_MS = 60;
  const FALLBACK_CLIP_MS = 1500;

  function padIsEmpty(slot) {
    const s = slot || {};
    return s.source === 'empty' || (s.source === 'custom' && !s.customPath);
  }
  function padView(slot, n) {
    const s = slot || {};
    if (padIsEmpty(s) || !s.source) {
      return { empty: true, number: '', label: '\u2014', title: 'SFX ' + n + ': Empty (assign in Setup \u2192 SFX Buttons)' };
    }
    const label = s.label || 'SFX ' + n;
    const what = s.source === 'custom' ? s.customName || s.customPath : 'House Sound';
    return {
      empty: false,
      number: String(n),
      label,
      title: 'SFX ' + n + ': ' + label + ' (' + what + ') \u2014 double-click to play, single-click to stop',
    };
  }
  function playingTitle(n) {
    return 'SFX ' + n + ' playing \u2014 single-click to stop';
  }
  // What a press on a pad does: 'stop', 'ignore', 'fire' or 'arm'. Right after a stop the last
  // snapshot may still report the pad; the guard then wins, so the press is swallowed instead of
  // stopping it again.
  function padPress(pad, activeInSnapshot, now) {
    if (pad.localPlaying) return 'stop';
    if (now < pad.stopGuardUntil) return 'ignore';
    if (activeInSnapshot) return 'stop';
    if (pad.armedAt > 0 && now - pad.armedAt <= SFX_DBLCLICK_MS) return 'fire';
    return 'arm';
  }
  // How long a fired pad stays lit without the program's word.
  function clipTimerMs(durationMs) {
    return (Number(durationMs) > 0 ? Number(durationMs) : FALLBACK_CLIP_MS) + END_MARGIN_MS;
  }
  // Whether a pad lit here is cleared by a snapshot that no longer reports it.
  function clearsLocalPlaying(pad, activeInSnapshot, now) {
    return pad.localPlaying && !activeInSnapshot && now - pad.triggeredAt > ACTIVE_GRACE_MS;
  }

  // ---- pad set-up rows ----
  // The six pads of a snapshot as plain records (missing fields empty).
  function setupPads(slots) {
    const out = [];
    for (let n = 1; n <= PAD_COUNT; n++) {
      const s = (Array.isArray(slots) ? slots[n - 1] : null) || {};
      out.push({
        slot: n, label: s.label || '', source: s.source || '', houseId: s.houseId || '',
        customPath: s.customPath || '', customName: s.customName || '',
      });
    }
    return out;
  }
  function setupRow(pad, house) {
    const empty = pad.source === 'empty' || !pad.source;
    const hasFile = pad.source === 'custom' && !!pad.customPath;
    let choice = 'empty';
    if (pad.source === 'house') choice = 'house:' + pad.houseId;
    else if (pad.source === 'custom') choice = 'custom';
    let note = 'Unused';
    let noteTitle = '';
    if (hasFile) {
      note = pad.customName || pad.customPath;
      noteTitle = pad.customPath;
    } else if (pad.source === 'custom') note = 'No file chosen';
    else if (pad.source === 'house') note = 'Bundled';
    return {
      label: empty ? '' : pad.label,
      labelDisabled: empty,
      placeholder: empty ? 'Empty' : 'SFX ' + pad.slot + ' label',
      choice,
      note,
      noteTitle,
      canTest: pad.source === 'house' || hasFile,
      houseCount: (house || []).length,
    };
  }
  // One row's change: { save: six pads } or { browse: pad number }.
  function setupChange(pads, index, change, house) {
    const next = pads.map((p) => ({ ...p }));
    const p = next[index];
    if (change.label !== undefined) {
      p.label = String(change.label).trim();
      return { save: next };
    }
    const choice = change.choice || '';
    if (choice.startsWith('house:')) {
      const id = choice.slice('house:'.length);
      const item = (house || []).find((h) => h.id === id);
      Object.assign(p, { source: 'house', houseId: id, customPath: '', customName: '', label: item ? item.name : p.label });
      return { save: next };
    }
    if (choice === 'custom') {
      if (!p.customPath) return { browse: p.slot };
      Object.assign(p, { source: 'custom', houseId: '' });
      return { save: next };
    }
    Object.assign(p, { source: 'empty', houseId: '', customPath: '', customName: '', label: '' });
    return { save: next };
  }

  return {
    VOLUME_SYNC_LOCK_MS, HOLD_DELAY_MS, HOLD_REPEAT_MS, clampVolume, stepVolume, syncedVolume,
    talkOverTitle, monoView,
    EQ_MAX_DB, EQ_DB_PER_PX, EQ_SEND_DELAY_MS, EQ_SYNC_LOCK_MS, EQ_BANDS, EQ_PRESETS, clampEQ, eqLabel, knobView,
    presetActive, eqFromSnapshot,
    LIMIT_MIN, LIMIT_MAX, WARN_HOLD_MS, TELEMETRY_GAP_MS, clampLimit, saveLimit, calibratedLimit, frameStep,
    meterFrame, meterStep, meterRest, meterDrawn, sameDrawn, overLimit, meterCaption, limitText, micLevels, smoothBass,
    PAD_COUNT, SFX_DBLCLICK_MS, STOP_GUARD_MS, padIsEmpty, padView, playingTitle, padPress, clipTimerMs,
    clearsLocalPlaying, setupPads, setupRow, setupChange,
  };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = { AudioDeckModel };
}
