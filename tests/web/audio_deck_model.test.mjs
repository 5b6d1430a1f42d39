import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const { AudioDeckModel: M } = pageScript('audio_deck_model.js');

test('volume: steps stop at the bounds; polls wait for a release and the 300 ms lock', () => {
  assert.equal(M.stepVolume(99, +1), 100);
  assert.equal(M.stepVolume(100, +1), null, 'no request at the top');
  assert.equal(M.stepVolume(0, -1), null);
  assert.equal(M.stepVolume(50, -1), 49);
  const cases = [
    // [shown, snapshot volume, hold, now, unlockAt, want]
    [60, 40, false, 1200, 1300, 60], // 200 ms after a step at 1000
    [60, 40, false, 1301, 1300, 40], // after 300 ms the program's value shows
    [60, 40, true, 5000, 0, 60], // held
    [60, 140, false, 5000, 0, 100],
    [60, 49.6, false, 5000, 0, 50],
    [60, undefined, false, 5000, 0, 0],
  ];
  for (const [cur, vol, hold, now, unlock, want] of cases) assert.equal(M.syncedVolume(cur, vol, hold, now, unlock), want, JSON.stringify([cur, vol, hold, now, unlock]));
});

test('talk-over and mono captions', () => {
  assert.equal(M.talkOverTitle(true), 'Talk-Over ACTIVE (main music at 25%) \u2014 click to ramp back to 100% over 0.5s');
  assert.equal(M.talkOverTitle(false), 'Talk-Over OFF \u2014 click to duck main music to 25% over 0.4s (SFX unaffected)');
  assert.deepEqual(M.monoView(true), { text: 'MONO', on: true, title: 'MONO Output Active (Left + Right summed) \u2014 click for Stereo' });
  assert.equal(M.monoView(false).text, 'STEREO');
});

test('equaliser: clamp, labels, pointer angle and colours', () => {
  const clamps = [['x', 0], [NaN, 0], [undefined, 0], [12, 9], [-9.3, -9], [0.26, 0.5], [0.24, 0], [-0.2, 0], [3.74, 3.5], ['2', 2]];
  for (const [v, want] of clamps) assert.equal(M.clampEQ(v), want, String(v));
  const labels = [[2, '+2'], [-1.5, '-1.5'], [0, '0'], [0.04, '0'], [9, '+9'], [-9, '-9'], [0.5, '+0.5']];
  for (const [v, want] of labels) assert.equal(M.eqLabel(v), want, String(v));
  const bass = M.EQ_BANDS[0];
  assert.deepEqual(M.knobView(bass, 9), {
    angle: 135, color: '#38bdf8', kind: 'boost', label: '+9',
    title: 'BASS (100 Hz): +9 dB \u00b7 Drag vertically or scroll \u00b7 Double-click to reset',
  });
  assert.equal(M.knobView(bass, -9).angle, -135);
  assert.equal(M.knobView(bass, -1).color, '#fbbf24');
  assert.equal(M.knobView(bass, -1).kind, 'cut');
  assert.equal(M.knobView(bass, 0).color, '#e2e8f0');
  // Four wheel notches up from 0, and a drag far past the top.
  let v = 0;
  for (let i = 0; i < 4; i++) v = M.clampEQ(v + 0.5);
  assert.equal(M.eqLabel(v), '+2');
  assert.equal(M.clampEQ(0 + 400 * M.EQ_DB_PER_PX), 9);
});

test('equaliser presets: the three of them, active within 0.05 dB', () => {
  assert.deepEqual(M.EQ_PRESETS.map((p) => [p.label, p.bass, p.mid, p.treble]), [['Flat', 0, 0, 0], ['Dinner', 0, -2, -3], ['Dance', 4, 0, 1]]);
  const dinner = M.EQ_PRESETS[1];
  assert.equal(M.presetActive(dinner, { bass: 0.04, mid: -2, treble: -3 }), true);
  assert.equal(M.presetActive(dinner, { bass: 0.5, mid: -2, treble: -3 }), false);
  assert.deepEqual(M.eqFromSnapshot({ eqBassDb: 4, eqMidDb: -12, eqTrebleDb: 'loud' }), { bass: 4, mid: -9, treble: 0 });
});

test('meter limit: hundredths within 0.10..0.98; "Set" in silence saves 0.15', () => {
  assert.equal(M.saveLimit(0.1 - 0.03), 0.1, '"\u2212" at 0.10 stays');
  assert.equal(M.saveLimit(0.98 + 0.03), 0.98);
  assert.equal(M.saveLimit(0.7851), 0.79);
  assert.equal(M.calibratedLimit(0, 0), 0.15);
  assert.equal(M.calibratedLimit(0.05, 0.1), 0.15);
  assert.equal(M.calibratedLimit(0.5, 0.7), 0.62);
  assert.equal(M.calibratedLimit(0.66, 0.7), 0.66);
  assert.equal(M.limitText(0.785), 'LIMIT 79%');
  assert.equal(M.meterCaption('mic'), 'SOUND LEVEL \u00b7 LIVE MIC');
  assert.equal(M.meterCaption('app'), 'SOUND LEVEL \u00b7 APP');
});

test('meter ballistics: rise fast, fall slow, snap to zero; the peak holds then falls to the level', () => {
  assert.equal(M.frameStep(0.001), 0.004);
  assert.equal(M.frameStep(1), 0.05);
  let m = { level: 0, peak: 0 };
  m = M.meterFrame(m, { level: 0.8, peak: 0.9 }, 0.02);
  assert.ok(Math.abs(m.level - 0.8 * 0.48) < 1e-9, 'rises by dt × 24 of the distance');
  assert.equal(m.peak, 0.9, 'the peak jumps');
  const before = m;
  m = M.meterFrame(m, { level: 0, peak: 0 }, 0.02);
  assert.ok(Math.abs(m.level - before.level * (1 - 0.18)) < 1e-9, 'falls by dt × 9 of the distance');
  assert.ok(Math.abs(m.peak - (0.9 - 0.011)) < 1e-9, 'the peak falls 0.55 a second');
  assert.deepEqual(M.meterFrame({ level: 0.5, peak: 0.501 }, { level: 0.5, peak: 0 }, 0.05), { level: 0.5, peak: 0.5 });
  assert.equal(M.meterFrame({ level: 0.003, peak: 0 }, { level: 0, peak: 0 }, 0.02).level, 0);
  assert.equal(M.overLimit({ level: 0.78, peak: 0 }, 0.78), true);
  assert.equal(M.overLimit({ level: 0.5, peak: 0.8 }, 0.78), true);
  assert.equal(M.overLimit({ level: 0.5, peak: 0.79 }, 0.78), false);
});

test('meter rest: a glide with no drawn step left stands on its target at once', () => {
  const held = { level: 0.5094, peak: 0.3 };
  const cases = [
    // [shown, target, where it stands at once, or null while it still glides]
    [{ level: 0.5092, peak: 0.5092 }, held, { level: 0.5094, peak: 0.5094 }],
    // A steady tone: the level is louder than the target's peak, so the peak stays held under it.
    [{ level: 0.5091, peak: 0.3 }, held, held],
    [{ level: 0.49, peak: 0.49 }, held, null],
    [{ level: 0.5094, peak: 0.62 }, held, null],
    [{ level: 0.0004, peak: 0.0004 }, { level: 0, peak: 0 }, { level: 0, peak: 0 }],
    [{ level: 0, peak: 0.0302 }, { level: 0, peak: 0 }, null],
  ];
  for (const [shown, target, rest] of cases) {
    const { m, moving } = M.meterStep(shown, target, 0.016);
    assert.equal(moving, !rest, JSON.stringify([shown, target]));
    assert.deepEqual(m, rest || M.meterFrame(shown, target, 0.016), 'a glide with steps left runs as before');
  }
  // Fed the steady tone's alternating levels (as the fast poll reads them), the meter draws what
  // it drew and soon asks for no frames between polls.
  let shown = { level: 0, peak: 0 };
  let resting = 0;
  for (let frame = 0; frame < 300; frame++) {
    const target = { level: Math.floor(frame / 3) % 2 ? 0.5105 : 0.5091, peak: 0.3 };
    const step = M.meterStep(shown, target, 0.016);
    shown = step.m;
    if (frame >= 120 && !step.moving) resting++;
  }
  assert.ok(resting >= 60, `resting in ${resting} of 180 frames`);
  for (const [m, target] of [[held, held], [{ level: 0.5094, peak: 0.5094 }, held]]) {
    assert.equal(M.meterStep(m, target, 0.016).moving, false, 'at rest the meter asks for no frame');
  }
  assert.deepEqual(M.meterStep({ level: 0, peak: 0.0035 }, { level: 0.0035, peak: 0.0035 }, 0.016),
    { m: { level: 0, peak: 0.0035 }, moving: false }, 'a level too small to rise from zero stops the meter there');
  assert.deepEqual(M.meterRest({ level: 0.002, peak: 0.001 }, { level: 0, peak: 0 }), { level: 0, peak: 0.001 });
  assert.deepEqual(M.meterDrawn({ level: 0.5094, peak: 0.031 }), { unlit: '49.1%', pipLeft: '3.1%', pipOpacity: '0.85' });
  assert.equal(M.sameDrawn(M.meterDrawn({ level: 0.5091, peak: 0 }), M.meterDrawn({ level: 0.5094, peak: 0 })), true);
});

test('microphone analysis: level from RMS, peak from the largest sample, bass from the 60-150 Hz bins', () => {
  const sine = (amp) => Float32Array.from({ length: 2048 }, (_, i) => amp * Math.sin((2 * Math.PI * 10 * i) / 2048));
  const freq = new Uint8Array(1024);
  // At 48 kHz a bin is 23.4 Hz: bins 2..7 carry 60..150 Hz.
  for (let i = 2; i <= 7; i++) freq[i] = 102;
  freq[8] = 255;
  const quiet = M.micLevels(sine(0.1), freq, 48000);
  assert.ok(Math.abs(quiet.level - 0.1 * Math.SQRT1_2 * 3.2) < 1e-4);
  assert.ok(Math.abs(quiet.peak - 0.135) < 1e-4);
  assert.ok(Math.abs(quiet.bass - (102 / 255) * 1.45) < 1e-9);
  const loud = M.micLevels(sine(0.9), new Uint8Array(1024).fill(255), 48000);
  assert.deepEqual(loud, { level: 1, peak: 1, bass: 1 });
  assert.ok(Math.abs(M.smoothBass(0, 1, 0.02) - 0.56) < 1e-9, 'rises by dt × 28');
  assert.ok(Math.abs(M.smoothBass(1, 0, 0.02) - 0.85) < 1e-9, 'falls by dt × 7.5');
});

test('pad presses: one arms, two within 400 ms fire, a press while playing stops, 260 ms guard after a stop', () => {
  const pad = { armedAt: 0, localPlaying: false, stopGuardUntil: 0, triggeredAt: 0 };
  assert.equal(M.padPress(pad, false, 1000), 'arm');
  pad.armedAt = 1000;
  assert.equal(M.padPress(pad, false, 1300), 'fire', 'two presses 300 ms apart play');
  assert.equal(M.padPress({ ...pad, armedAt: 1000 }, false, 1401), 'arm', 'too slow: arms again');
  pad.armedAt = 0;
  pad.localPlaying = true;
  assert.equal(M.padPress(pad, false, 1500), 'stop');
  assert.equal(M.padPress({ ...pad, localPlaying: false }, true, 1500), 'stop', 'the program says it plays');
  pad.localPlaying = false;
  pad.stopGuardUntil = 1500 + M.STOP_GUARD_MS;
  assert.equal(M.padPress(pad, false, 1700), 'ignore', 'a fourth press 200 ms later');
  assert.equal(M.padPress(pad, true, 1700), 'ignore', 'also while the last snapshot still reports the pad');
  assert.equal(M.padPress(pad, true, 1761), 'stop', 'after the guard a pad the program plays is stopped');
  assert.equal(M.padPress(pad, false, 1761), 'arm');
  assert.equal(M.clipTimerMs(1200), 1260);
  assert.equal(M.clipTimerMs(0), 1560);
  assert.equal(M.clipTimerMs(undefined), 1560);
  assert.equal(M.clearsLocalPlaying({ localPlaying: true, triggeredAt: 1000 }, false, 1300), false);
  assert.equal(M.clearsLocalPlaying({ localPlaying: true, triggeredAt: 1000 }, false, 1351), true);
  assert.equal(M.clearsLocalPlaying({ localPlaying: true, triggeredAt: 1000 }, true, 5000), false);
});

test('pad captions: empty pads are disabled with a dash; titles name the file or the house sound', () => {
  assert.deepEqual(M.padView({ source: 'custom', customPath: '' }, 3), {
    empty: true, number: '', label: '\u2014', title: 'SFX 3: Empty (assign in Setup \u2192 SFX Buttons)',
  });
  assert.equal(M.padView({ source: 'empty', label: 'x' }, 2).empty, true);
  assert.equal(M.padView(undefined, 6).empty, true, 'a missing record');
  assert.deepEqual(M.padView({ source: 'house', label: 'Dub Siren', houseId: 'a.wav' }, 1), {
    empty: false, number: '1', label: 'Dub Siren',
    title: 'SFX 1: Dub Siren (House Sound) \u2014 double-click to play, single-click to stop',
  });
  assert.equal(M.padView({ source: 'custom', label: '', customPath: '/m/horn.wav', customName: 'horn' }, 4).title,
    'SFX 4: SFX 4 (horn) \u2014 double-click to play, single-click to stop');
  assert.equal(M.padView({ source: 'custom', label: 'A', customPath: '/m/horn.wav' }, 4).title,
    'SFX 4: A (/m/horn.wav) \u2014 double-click to play, single-click to stop');
  assert.equal(M.playingTitle(2), 'SFX 2 playing \u2014 single-click to stop');
});

test('pad set-up rows: what each shows, and what a change saves or asks for', () => {
  const house = [{ id: 'a.wav', name: 'Air Horn' }, { id: 'b.wav', name: 'Bells' }];
  const pads = M.setupPads([
    { slot: 1, label: 'Horn', source: 'house', houseId: 'a.wav' },
    { slot: 2, label: 'Mine', source: 'custom', customPath: '/m/mine.wav', customName: 'mine' },
    { slot: 3, label: '', source: 'custom' },
    { slot: 4, label: 'x', source: 'empty' },
  ]);
  assert.equal(pads.length, 6);
  assert.deepEqual(pads[5], { slot: 6, label: '', source: '', houseId: '', customPath: '', customName: '' });
  const rows = pads.map((p) => M.setupRow(p, house));
  assert.deepEqual(rows.map((r) => [r.choice, r.note, r.canTest]), [
    ['house:a.wav', 'Bundled', true], ['custom', 'mine', true], ['custom', 'No file chosen', false],
    ['empty', 'Unused', false], ['empty', 'Unused', false], ['empty', 'Unused', false]]);
  assert.equal(rows[1].noteTitle, '/m/mine.wav');
  assert.deepEqual([rows[3].label, rows[3].labelDisabled, rows[3].placeholder], ['', true, 'Empty']);
  assert.equal(rows[0].placeholder, 'SFX 1 label');
  assert.equal(rows[0].houseCount, 2);

  const toBells = M.setupChange(pads, 1, { choice: 'house:b.wav' }, house).save[1];
  assert.deepEqual(toBells, { slot: 2, label: 'Bells', source: 'house', houseId: 'b.wav', customPath: '', customName: '' },
    'a built-in effect replaces the label with its name');
  assert.deepEqual(M.setupChange(pads, 2, { choice: 'custom' }, house), { browse: 3 }, 'custom without a file asks for the picker');
  const keepFile = M.setupChange(pads, 1, { choice: 'custom' }, house).save[1];
  assert.equal(keepFile.customPath, '/m/mine.wav');
  const emptied = M.setupChange(pads, 0, { choice: 'empty' }, house).save[0];
  assert.deepEqual(emptied, { slot: 1, label: '', source: 'empty', houseId: '', customPath: '', customName: '' });
  const relabelled = M.setupChange(pads, 0, { label: '  Big Horn ' }, house).save;
  assert.equal(relabelled[0].label, 'Big Horn');
  assert.equal(pads[0].label, 'Horn', 'the snapshot copy is not touched');
});
