import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const M = pageScript('intro_model.js');

test('the page builds the same scripts as the program, and a couple without names reads its role', () => {
  const cases = [
    [{ kind: 'couple', role: 'Couple 3' }, 'Please welcome Couple 3!'],
    [{ kind: 'couple', role: '' }, 'Please welcome our bridal party!'],
    [{ kind: 'couple', name1: ' Emily ', name2: 'Jake' }, 'Please welcome bridesmaid Emily and groomsman Jake!'],
    [{ kind: 'parents_bride', include1: true, include2: true, name1: 'Mary', name2: 'John' }, 'Please welcome the parents of the bride, Mary and John!'],
    [{ kind: 'parents_groom', include1: false, include2: true, name2: 'Mark' }, 'Please welcome the father of the groom, Mark!'],
    [{ kind: 'moh_bm', include1: false, include2: true, name1: 'Ivy' }, 'Please welcome the best man!'],
    [{ kind: 'moh_bm', include1: true, include2: true, name1: 'Ivy', name2: 'Sam' }, 'Please welcome the maid of honor, Ivy, and the best man, Sam!'],
    [{ kind: 'grand_entrance', name1: '' }, 'For the very first time as husband and wife, please welcome the newlyweds!'],
    [{ kind: 'custom', role: '  ' }, 'Please welcome our special guests!'],
    [{ kind: 'custom', role: 'Officiant', name1: 'Dan' }, 'Please welcome Officiant, Dan!'],
  ];
  for (const [row, want] of cases) assert.equal(M.buildIntroAutoScriptJS(row), want, JSON.stringify(row));
});

test('display names join with " & " by the include flags; queue names fall back to the role', () => {
  assert.equal(M.formatIntroDisplayNamesJS({ kind: 'parents_bride', include1: true, include2: true, name1: 'Mary', name2: 'John' }), 'Mary & John');
  assert.equal(M.formatIntroDisplayNamesJS({ kind: 'moh_bm', include1: false, include2: false, name1: 'Ivy' }), '');
  assert.equal(M.formatIntroDisplayNamesJS({ kind: 'couple', name2: 'Jake' }), 'Jake');
  assert.equal(M.introQueueName({ kind: 'flower_girl', role: 'Flower Girl' }), 'Flower Girl');
  assert.equal(M.introQueueName({ kind: 'custom' }), 'Intro');
  assert.equal(M.introQueueName(undefined), '—');
});

test('the spacebar status reads as the phases say', () => {
  const base = { active: true, note: '', heldName: 'Mary & John', holdAfterAudio: false, nextName: 'Ivy', announcingName: 'Mary & John', cooldownLeftMs: 0 };
  const cases = [
    [{ active: false, note: '' }, 'Spacebar Mode Off', 'off'],
    [{ active: false, note: 'Lineup complete — Intro Mode OFF' }, 'Lineup complete — Intro Mode OFF', 'off'],
    [{ phase: 'announcing' }, 'ANNOUNCING...', 'announcing'],
    [{ phase: 'final_hold' }, 'FINISHING — Mary & John', 'announcing'],
    [{ phase: 'final_hold', heldName: '' }, 'FINISHING...', 'announcing'],
    [{ phase: 'cooldown', cooldownLeftMs: 4100, holdAfterAudio: true }, 'LOCKED: 5s — Mary & John', 'locked'],
    [{ phase: 'cooldown', cooldownLeftMs: 2000 }, 'LOCKED: 2s — NEXT: Ivy', 'locked'],
    [{ phase: 'cooldown', cooldownLeftMs: 0 }, 'READY [SPACE] — NEXT: Ivy', 'ready'],
    [{ phase: 'ready', holdAfterAudio: true }, 'READY [SPACE] — Mary & John', 'ready'],
  ];
  for (const [over, text, phase] of cases) {
    const v = M.introModeStatusView(Object.assign({}, base, over));
    assert.equal(v.text, text);
    assert.equal(v.phase, phase);
  }
  assert.equal(M.introModeStatusView(Object.assign({}, base, { phase: 'announcing' })).title,
    'Announcing: Mary & John — Spacebar locked until voice clip ends');
  assert.equal(M.introModeStatusView(Object.assign({}, base, { phase: 'cooldown', cooldownLeftMs: 2000 })).title,
    'Post-intro cooldown: 2s remaining · Direct mouse clicks still work');
});

test('new rows land where the walk-in order puts them', () => {
  const couples = Array.from({ length: 12 }, (_, i) => ({ kind: 'couple', role: 'Couple ' + (i + 1) }));
  const lineup = [{ kind: 'parents_bride', role: 'Parents of the Bride' }, { kind: 'grandparents', role: 'Grandparents' }, ...couples,
    { kind: 'flower_girl', role: 'Flower Girl' }, { kind: 'grand_entrance', role: 'Bride & Groom' }];
  assert.equal(M.nextCoupleRole(lineup), 'Couple 13');
  assert.equal(M.smartIntroInsertIndexJS(lineup, 'couple'), 14, 'after the last couple, before the grand entrance');
  assert.equal(M.smartIntroInsertIndexJS(lineup, 'custom'), 15, 'at the grand entrance');
  assert.equal(M.smartIntroInsertIndexJS(lineup, 'grandparents_groom'), 2);
  assert.equal(M.smartIntroInsertIndexJS([{ kind: 'couple' }, { kind: 'grand_entrance' }], 'parents_groom'), 0, 'no parents row: the top');
  assert.equal(M.introPlacementNote(lineup, 14), 'Smart Placement: Will be added as #15 — right after #14 (Couple 12) and before Flower Girl.');
  assert.equal(M.introPlacementNote([], 0), 'Smart Placement: Will be added as #1 — at the top of the lineup.');
});

test('cooldown typing, boost and the generate-all counts', () => {
  assert.equal(M.introCooldownTyped('7a'), '7');
  assert.equal(M.clampIntroCooldown('75'), 60);
  assert.equal(M.clampIntroCooldown(''), 5);
  const boost = M.introBoostView(12);
  assert.equal(boost.text, '+12');
  assert.equal(boost.title, 'Intro Boost: +12 dB (3.98x gain, soft-limited)');
  assert.equal(boost.plusDisabled, true);
  assert.equal(M.introBoostView(-6).cls, 'trimmed');

  const ai = { include: true, audioReady: true, audioPath: '/c.mp3', audioSource: 'ai', kind: 'custom', role: 'A', script: 'Hello', generatedScript: 'Hello' };
  const edited = Object.assign({}, ai, { script: 'Hello there' });
  const none = { include: true, kind: 'custom', role: 'B' };
  assert.equal(M.isIntroModifiedJS(edited), true);
  assert.equal(M.isIntroModifiedJS(edited, 'Hello'), false, 'restoring the text clears the mark');
  assert.equal(M.introLineupSummary([ai, edited, none, { include: false }]), '(3 included · 2 audio ready · 1 modified)');
  assert.equal(M.introGenerateAllView([ai, edited, none], false).text, 'Generate AI Introductions (2 new/edited)');
  assert.equal(M.introGenerateAllView([ai], false).text, 'Generate AI Introductions (All Up to Date)');
  assert.equal(M.introGenerateAllView([none], false).text, 'Generate AI Introductions (1)');
  assert.equal(M.introGenerateAllView([], false).title, 'Check at least one introduction row first');
  assert.equal(M.introScriptsText([ai, { include: false }, none]), '1. A: Hello\n2. B: Please welcome B!');
});

test('a lineup row takes its classes, position, role and buttons from its item and the editor', () => {
  const ai = { id: 'a', kind: 'custom', role: 'Officiant', include: true, audioReady: true, audioPath: '/a.mp3', audioName: 'a.mp3',
    audioSource: 'ai', script: 'Hello', generatedScript: 'Hello' };
  const edited = Object.assign({}, ai, { script: 'Hello there', scriptEdited: true });
  const bare = { id: 'b', kind: 'flower_girl', role: 'Flower Girl', include: false, name1: 'Lily', label1: 'Flower Girl Name' };
  const idle = { generating: false, busy: false, lastAddedId: '' };
  const cases = [
    // [row, index, count, state, expected fields]
    [ai, 0, 3, idle, { className: 'il-row included', upDisabled: true, downDisabled: false, roleText: 'Officiant',
      roleInput: { value: 'Officiant', placeholder: 'Role (e.g. Officiant)' }, number: '1', numberTitle: 'Lineup position #1 of 3',
      deleteTitle: 'Delete #1 (Officiant) from lineup', attachDisabled: false, testTitle: 'Test play a.mp3', testDisabled: false, canClear: true }],
    [edited, 2, 3, { generating: false, busy: true, lastAddedId: 'a' }, { className: 'il-row included modified just-added',
      upDisabled: false, downDisabled: true, modified: true, script: 'Hello there', scriptAuto: false }],
    [ai, 1, 3, { generating: true, busy: true, lastAddedId: '' }, { className: 'il-row included generating', generating: true,
      attachDisabled: true, testDisabled: true, canClear: true }],
    [bare, 1, 2, idle, { className: 'il-row excluded', roleInput: null, roleText: 'Flower Girl', deleteTitle: 'Delete #2 (Flower Girl) from lineup',
      testTitle: 'Generate or attach audio first', testDisabled: true, canClear: false, script: 'Please welcome our flower girl, Lily!', scriptAuto: true }],
    [{ id: 'c', kind: 'custom', include: true }, 0, 1, idle, { roleInput: { value: 'Custom Intro', placeholder: 'Role (e.g. Officiant)' },
      roleText: '', deleteTitle: 'Delete #1 (Intro) from lineup', upDisabled: true, downDisabled: true }],
  ];
  for (const [row, index, count, st, want] of cases) {
    const v = M.introRowView(row, index, count, st);
    for (const [key, value] of Object.entries(want)) assert.deepEqual(v[key], value, row.id + ' #' + index + ' ' + key);
  }
});

test('a lineup row\'s generate button: spinner while its voice is made, regenerate over audio, held while any generates', () => {
  const ai = { id: 'a', kind: 'custom', role: 'A', include: true, audioReady: true, audioPath: '/a.mp3', audioSource: 'ai', script: 'Hi', generatedScript: 'Hi' };
  const stale = Object.assign({}, ai, { script: 'Hi again' });
  const none = { id: 'n', kind: 'custom', role: 'N', include: true };
  const regen = 'Regenerate this introduction with the current text (overwrites existing audio file)';
  const cases = [
    [none, { generating: true, busy: true }, { text: 'Generating...', title: '', cls: 'btn-small', spinner: true, disabled: true }],
    [ai, { generating: false, busy: false }, { text: '↻ Regen', title: regen, cls: 'btn-small', spinner: false, disabled: false }],
    [stale, { generating: false, busy: false }, { text: '↻ Regen', title: regen, cls: 'btn-small needs-regen', spinner: false, disabled: false }],
    [none, { generating: false, busy: true }, { text: 'Generate', title: 'Generate offline ElevenLabs MP3 for this row', cls: 'btn-small', spinner: false, disabled: true }],
  ];
  for (const [row, st, want] of cases) assert.deepEqual(M.introRowView(row, 0, 1, st).generate, want, JSON.stringify([row.script, st]));
});

test('a lineup row\'s name fields follow its kind', () => {
  const parents = { kind: 'parents_bride', label1: 'Mother of the Bride', label2: '', include1: true, include2: false, name1: 'Mary' };
  assert.deepEqual(M.introRowView(parents, 0, 1, {}).names, [
    { field: 'name1', value: 'Mary', placeholder: 'Mother of the Bride', include: 'include1', checked: true, includeTitle: 'Include Mother of the Bride' },
    { field: 'name2', value: '', placeholder: 'Person 2', include: 'include2', checked: false, includeTitle: 'Include Person 2' },
  ]);
  assert.deepEqual(M.introRowView({ kind: 'couple', name2: 'Jake', label1: 'ignored' }, 0, 1, {}).names, [
    { field: 'name1', value: '', placeholder: 'Bridesmaid' }, { field: 'name2', value: 'Jake', placeholder: 'Groomsman' },
  ]);
  assert.deepEqual(M.introRowView({ kind: 'grand_entrance', name1: 'Ann & Ben' }, 0, 1, {}).names, [
    { field: 'name1', value: 'Ann & Ben', placeholder: 'Name(s)' },
  ]);
});

test('a lineup row\'s audio status line, and when its script follows the built one', () => {
  const ai = { audioReady: true, audioPath: '/x/a.mp3', audioSource: 'ai' };
  const attached = { audioReady: true, audioName: 'walk.wav', audioSource: 'manual' };
  const modifiedTail = ' since last AI voice generation — click ↻ Regen or Generate AI Introductions';
  const cases = [
    [[ai, true, true, false], { text: 'Generating...', title: 'Generating...', cls: 'il-audio-status generating' }],
    [[ai, false, true, false], { text: '● Modified', title: 'Text edited' + modifiedTail, cls: 'il-audio-status modified' }],
    [[ai, false, true, true], { text: '● Modified', title: 'Text changed' + modifiedTail, cls: 'il-audio-status modified' }],
    [[ai, false, false, false], { text: '● AI MP3', title: '/x/a.mp3', cls: 'il-audio-status ai' }],
    [[attached, false, false, false], { text: '● Attached', title: 'walk.wav', cls: 'il-audio-status manual' }],
    [[{ audioReady: false, audioPath: '/x/a.mp3' }, false, false, false], { text: 'Mic Only', title: 'No audio clip attached', cls: 'il-audio-status' }],
  ];
  for (const [args, want] of cases) assert.deepEqual(M.introAudioStatusView(...args), want, JSON.stringify(args.slice(1)));

  assert.equal(M.introScriptFollowsBuilt('  ', 'Please welcome A!'), true, 'an emptied field follows again');
  assert.equal(M.introScriptFollowsBuilt(' Please welcome A! ', 'Please welcome A!'), true);
  assert.equal(M.introScriptFollowsBuilt('Please welcome A, our host!', 'Please welcome A!'), false);
});

test('the add dialog\'s new row: its role, names, include boxes and script by kind', () => {
  const kind = (k) => M.INTRO_ADD_KINDS.find((x) => x.kind === k);
  const rows = [{ kind: 'couple', role: 'Couple 1' }, { kind: 'couple', role: 'Couple 2' }, { kind: 'grand_entrance', role: 'Bride & Groom' }];
  const text = (value) => ({ value, role: false, checked: null });
  const cases = [
    // [kind, fields, typed script, expected fields of the row]
    ['parents_bride', [{ value: ' Linda ', role: false, checked: true }, { value: 'Tom', role: false, checked: false }], '',
      { role: 'Parents of the Bride', name1: 'Linda', name2: 'Tom', include1: true, include2: false,
        label1: 'Mother of the Bride', label2: 'Father of the Bride', script: 'Please welcome the mother of the bride, Linda!', scriptEdited: false }],
    ['couple', [text('Emily'), text('Jake')], '',
      { role: 'Couple 3', name1: 'Emily', name2: 'Jake', include1: true, include2: true, script: 'Please welcome bridesmaid Emily and groomsman Jake!' }],
    ['grandparents_groom', [text('June & Carl')], '',
      { role: 'Grandparents of the Groom', name1: 'June & Carl', name2: '', label1: 'Grandparents of the Groom', label2: '' }],
    ['custom', [{ value: '  ', role: true, checked: null }, text('Dan')], '',
      { role: 'Custom Intro', name1: 'Dan', label1: 'Names' }],
    ['custom', [{ value: 'Officiant', role: true, checked: null }, text('Dan')], 'Please welcome Officiant, Dan!',
      { role: 'Officiant', name1: 'Dan', script: 'Please welcome Officiant, Dan!', scriptEdited: false }],
    ['custom', [{ value: 'Officiant', role: true, checked: null }, text('Dan')], ' Our officiant, Dan! ',
      { script: 'Our officiant, Dan!', scriptEdited: true }],
    ['custom', [{ value: 'Officiant', role: true, checked: null }, text('Dan')], '   ',
      { script: 'Please welcome Officiant, Dan!', scriptEdited: false }],
  ];
  for (const [k, fields, typed, want] of cases) {
    const row = M.introRowFromDialog(kind(k), fields, typed, rows, 'new_1');
    assert.equal(row.id, 'new_1');
    assert.equal(row.kind, k);
    assert.equal(row.include, true);
    for (const [key, value] of Object.entries(want)) assert.equal(row[key], value, k + ' ' + JSON.stringify(typed) + ' ' + key);
  }
});
