'use strict';
// Pure rules of the introductions on the page: the page's own copy of the script builder and the
// display names, the run list, the spacebar mode's status texts, the lineup editor's counts,
// button texts, what each lineup row shows, the add dialog's kinds and new row, walk-in placement,
// the cooldown field and the boost. No DOM here.

const INTRO_POST_AUDIO_HOLD_MS = 1500;
const INTRO_DEFAULT_COOLDOWN = 5;
const INTRO_BOOST_MIN = -6;
const INTRO_BOOST_MAX = 12;
const INTRO_TWO_PERSON_KINDS = ['parents_bride', 'parents_groom', 'moh_bm'];
const INTRO_GRANDPARENT_KINDS = ['grandparents', 'grandparents_bride', 'grandparents_groom'];

function introTrim(v) {
  return String(v == null ? '' : v).trim();
}

function introWelcome(who) {
  return 'Please welcome ' + who + '!';
}

function buildIntroAutoScriptJS(row) {
  const r = row || {};
  const n1 = introTrim(r.name1);
  const n2 = introTrim(r.name2);
  const kind = r.kind || '';
  if (kind === 'couple') {
    if (n1 && n2) return 'Please welcome bridesmaid ' + n1 + ' and groomsman ' + n2 + '!';
    if (n1) return introWelcome('bridesmaid ' + n1);
    if (n2) return introWelcome('groomsman ' + n2);
    return introWelcome(r.role ? r.role : 'our bridal party');
  }
  if (kind === 'parents_bride' || kind === 'parents_groom') {
    const side = kind === 'parents_bride' ? 'bride' : 'groom';
    const both = 'the parents of the ' + side;
    if (r.include1 && r.include2) {
      if (n1 && n2) return introWelcome(both + ', ' + n1 + ' and ' + n2);
      if (n1 || n2) return introWelcome(both + ', ' + (n1 || n2));
      return introWelcome(both);
    }
    if (r.include1) return introWelcome('the mother of the ' + side + (n1 ? ', ' + n1 : ''));
    if (r.include2) return introWelcome('the father of the ' + side + (n2 ? ', ' + n2 : ''));
    return introWelcome(both);
  }
  if (kind === 'moh_bm') {
    const maid = 'the maid of honor';
    const best = 'the best man';
    if (!!r.include1 === !!r.include2) {
      if (r.include1) {
        if (n1 && n2) return introWelcome(maid + ', ' + n1 + ', and ' + best + ', ' + n2);
        if (n1) return introWelcome(maid + ', ' + n1);
        if (n2) return introWelcome(best + ', ' + n2);
      }
      return introWelcome(maid + ' and ' + best);
    }
    if (r.include1) return introWelcome(n1 ? maid + ', ' + n1 : maid);
    return introWelcome(n2 ? best + ', ' + n2 : best);
  }
  const single = {
    grandparents: 'the grandparents',
    grandparents_bride: 'the grandparents of the bride',
    grandparents_groom: 'the grandparents of the groom',
    flower_girl: 'our flower girl',
    ring_bearer: 'our ring bearer',
  }[kind];
  if (single) return introWelcome(n1 ? single + ', ' + n1 : single);
  if (kind === 'grand_entrance') return 'For the very first time as husband and wife, please welcome ' + (n1 || 'the newlyweds') + '!';
  const role = introTrim(r.role);
  if (role && n1) return introWelcome(role + ', ' + n1);
  if (n1) return introWelcome(n1);
  if (role) return introWelcome(role);
  return introWelcome('our special guests');
}

function introJoin(a, b) {
  if (a && b) return a + ' & ' + b;
  return a || b;
}

function formatIntroDisplayNamesJS(row) {
  const r = row || {};
  const n1 = introTrim(r.name1);
  const n2 = introTrim(r.name2);
  if (INTRO_TWO_PERSON_KINDS.includes(r.kind)) {
    if (r.include1 && r.include2) return introJoin(n1, n2);
    if (r.include1) return n1;
    if (r.include2) return n2;
    return '';
  }
  if (r.kind === 'couple') return introJoin(n1, n2);
  return n1;
}

// The name a row goes by in the spacebar mode's texts.
function introQueueName(row) {
  if (!row) return '—';
  return formatIntroDisplayNamesJS(row) || row.role || 'Intro';
}

// The script shown or spoken for a row: its own text, else the built one.
function introShownScript(row) {
  const own = introTrim(row && row.script);
  return own || introTrim(buildIntroAutoScriptJS(row));
}

function isIntroModifiedJS(row, typedScript) {
  if (!row || !row.audioReady || row.audioSource !== 'ai') return false;
  const generated = introTrim(row.generatedScript);
  if (!generated) return false;
  const current = typedScript === undefined ? introShownScript(row) : introTrim(typedScript) || introTrim(buildIntroAutoScriptJS(row));
  return current !== generated;
}

function includedIntros(items) {
  return (items || []).filter((r) => r && r.include);
}

function clampIntroSlide(slide, count) {
  if (count <= 0) return 0;
  const n = Math.trunc(Number(slide) || 0);
  return Math.min(Math.max(n, 0), count - 1);
}

// ---- spacebar mode -------------------------------------------------------------------------------

// What the status element and the Lights-pane mirror show. m: { active, phase, note, heldName,
// holdAfterAudio, nextName, announcingName, cooldownLeftMs }.
function introModeStatusView(m) {
  if (!m.active) {
    const text = m.note || 'Spacebar Mode Off';
    return { button: 'Activate', buttonActive: false, text, title: text, phase: 'off', mirror: false };
  }
  const base = { button: 'ACTIVE', buttonActive: true, mirror: true };
  if (m.phase === 'announcing') {
    const name = m.heldName || m.announcingName;
    return Object.assign(base, {
      phase: 'announcing',
      text: 'ANNOUNCING...',
      title: name ? 'Announcing: ' + name + ' — Spacebar locked until voice clip ends'
        : 'Voice introduction playing — Spacebar locked until voice clip ends',
    });
  }
  if (m.phase === 'final_hold') {
    return Object.assign(base, {
      phase: 'announcing',
      text: m.heldName ? 'FINISHING — ' + m.heldName : 'FINISHING...',
      title: m.heldName ? 'Final couple (' + m.heldName + ') complete — turning Intro Mode OFF'
        : 'Final introduction complete — turning Intro Mode OFF',
    });
  }
  const tail = m.holdAfterAudio && m.heldName ? ' — ' + m.heldName : ' — NEXT: ' + m.nextName;
  if (m.phase === 'cooldown' && m.cooldownLeftMs > 0) {
    const secs = Math.ceil(m.cooldownLeftMs / 1000);
    return Object.assign(base, {
      phase: 'locked',
      text: 'LOCKED: ' + secs + 's' + tail,
      title: 'Post-intro cooldown: ' + secs + 's remaining · Direct mouse clicks still work',
    });
  }
  return Object.assign(base, {
    phase: 'ready',
    text: 'READY [SPACE]' + tail,
    title: 'Press Spacebar to trigger: ' + m.nextName,
  });
}

// ---- boost ---------------------------------------------------------------------------------------

function clampIntroBoost(db) {
  const n = Math.trunc(Number(db));
  if (!Number.isFinite(n)) return 0;
  return Math.min(Math.max(n, INTRO_BOOST_MIN), INTRO_BOOST_MAX);
}

function introBoostView(db) {
  const v = clampIntroBoost(db);
  const text = v > 0 ? '+' + v : String(v);
  return {
    text,
    cls: v > 0 ? 'boosted' : v < 0 ? 'trimmed' : '',
    title: 'Intro Boost: ' + text + ' dB (' + Math.pow(10, v / 20).toFixed(2) + 'x gain, soft-limited)',
    minusDisabled: v <= INTRO_BOOST_MIN,
    plusDisabled: v >= INTRO_BOOST_MAX,
  };
}

// ---- cooldown field ------------------------------------------------------------------------------

function clampIntroCooldown(v) {
  const n = Math.trunc(Number(v));
  if (v === '' || v == null || !Number.isFinite(n)) return INTRO_DEFAULT_COOLDOWN;
  return Math.min(Math.max(n, 0), 60);
}

// The field's text after typing: digits only.
function introCooldownTyped(text) {
  return String(text == null ? '' : text).replace(/[^0-9]/g, '');
}

// ---- lineup editor -------------------------------------------------------------------------------

function introHasAudio(row) {
  return !!(row && row.audioReady && (row.audioPath || row.audioName));
}

function introLineupSummary(items) {
  const inc = includedIntros(items);
  const ready = inc.filter(introHasAudio).length;
  const modified = inc.filter((r) => isIntroModifiedJS(r)).length;
  return '(' + inc.length + ' included · ' + ready + ' audio ready' + (modified ? ' · ' + modified + ' modified' : '') + ')';
}

function introGenerateAllView(items, generating) {
  if (generating) return { text: 'Generating...', title: 'Generating AI introductions via ElevenLabs...', disabled: true };
  const inc = includedIntros(items);
  const pending = inc.filter((r) => !introHasAudio(r) || isIntroModifiedJS(r)).length;
  const unchanged = inc.length - pending;
  if (inc.length === 0) return { text: 'Generate AI Introductions', title: 'Check at least one introduction row first', disabled: false };
  if (pending === 0) {
    return {
      text: 'Generate AI Introductions (All Up to Date)',
      title: 'All ' + inc.length + ' checked introductions already have up-to-date audio (0 credits will be used)',
      disabled: false,
    };
  }
  if (unchanged > 0) {
    return {
      text: 'Generate AI Introductions (' + pending + ' new/edited)',
      title: 'Generates ' + pending + ' missing or modified intro(s) and skips ' + unchanged + ' unchanged row(s) to save ElevenLabs credits',
      disabled: false,
    };
  }
  return {
    text: 'Generate AI Introductions (' + pending + ')',
    title: 'Generates offline AI voices for all ' + pending + ' checked introduction(s)',
    disabled: false,
  };
}

// ---- a lineup row ---------------------------------------------------------------------------------

// The name fields of a row: two people with their own include boxes for the parents and the maid of
// honor and best man, a bridesmaid and a groomsman for a couple, else one field.
function introRowNameFields(row) {
  const field = (name, placeholder) => ({ field: name, value: row[name] || '', placeholder });
  if (INTRO_TWO_PERSON_KINDS.includes(row.kind)) {
    return [1, 2].map((n) => {
      const label = row['label' + n] || 'Person ' + n;
      return Object.assign(field('name' + n, label), { include: 'include' + n, checked: !!row['include' + n], includeTitle: 'Include ' + label });
    });
  }
  if (row.kind === 'couple') return [field('name1', 'Bridesmaid'), field('name2', 'Groomsman')];
  return [field('name1', row.label1 || 'Name(s)')];
}

// The row's generate button: a spinner while its voice is made, else regenerate or generate. Any
// generation under way holds every row's button.
function introRowGenerateView(has, gen, modified, busy) {
  if (gen) return { text: 'Generating...', title: '', cls: 'btn-small', spinner: true, disabled: busy };
  if (has) {
    return {
      text: '↻ Regen', title: 'Regenerate this introduction with the current text (overwrites existing audio file)',
      cls: 'btn-small' + (modified ? ' needs-regen' : ''), spinner: false, disabled: busy,
    };
  }
  return { text: 'Generate', title: 'Generate offline ElevenLabs MP3 for this row', cls: 'btn-small', spinner: false, disabled: busy };
}

// What a lineup row shows from its item and the editor's state. st: { generating (this row's
// voice is being made), busy (any is), lastAddedId }.
function introRowView(row, index, count, st) {
  const gen = !!st.generating;
  const modified = isIntroModifiedJS(row);
  const has = introHasAudio(row);
  const cls = ['il-row', row.include ? 'included' : 'excluded'];
  if (modified) cls.push('modified');
  if (gen) cls.push('generating');
  if (row.id === st.lastAddedId) cls.push('just-added');
  const position = index + 1;
  return {
    className: cls.join(' '),
    generating: gen,
    modified,
    number: String(position),
    numberTitle: 'Lineup position #' + position + ' of ' + count,
    upDisabled: index === 0,
    downDisabled: index === count - 1,
    roleInput: row.kind === 'custom' ? { value: row.role || 'Custom Intro', placeholder: 'Role (e.g. Officiant)' } : null,
    roleText: row.role || '',
    deleteTitle: 'Delete #' + position + ' (' + (row.role || 'Intro') + ') from lineup',
    names: introRowNameFields(row),
    script: introTrim(row.script) || buildIntroAutoScriptJS(row),
    scriptAuto: !row.scriptEdited,
    generate: introRowGenerateView(has, gen, modified, !!st.busy),
    attachDisabled: gen,
    testTitle: has ? 'Test play ' + (row.audioName || 'intro audio') : 'Generate or attach audio first',
    testDisabled: !has || gen,
    canClear: has,
  };
}

// The row's audio status line; `typing` words a change not yet committed.
function introAudioStatusView(row, gen, modified, typing) {
  if (gen) return { text: 'Generating...', title: 'Generating...', cls: 'il-audio-status generating' };
  if (modified) {
    return {
      text: '● Modified',
      title: (typing ? 'Text changed' : 'Text edited') + ' since last AI voice generation — click ↻ Regen or Generate AI Introductions',
      cls: 'il-audio-status modified',
    };
  }
  if (introHasAudio(row)) {
    const ai = row.audioSource === 'ai';
    return { text: ai ? '● AI MP3' : '● Attached', title: row.audioName || row.audioPath || '', cls: 'il-audio-status' + (ai ? ' ai' : ' manual') };
  }
  return { text: 'Mic Only', title: 'No audio clip attached', cls: 'il-audio-status' };
}

// A script field follows the built script while it is empty or still reads as the built one.
function introScriptFollowsBuilt(typed, built) {
  return !introTrim(typed) || introTrim(typed) === introTrim(built);
}

// ---- the add dialog ------------------------------------------------------------------------------

// The kinds of row the add dialog offers: its fields (a field with `box` has an include box, one
// with `role` names the row), the role the row takes and the labels of its two people.
const INTRO_ADD_KINDS = [
  { kind: 'parents_bride', title: 'Additional Parents of the Bride', note: 'Inserted right after Parents of the Bride',
    fields: [{ label: 'Mother / Parent 1 of the Bride', box: true, ph: 'e.g. Linda Harper' }, { label: 'Father / Parent 2 of the Bride', box: true, ph: 'e.g. Tom Harper' }],
    role: 'Parents of the Bride', labels: ['Mother of the Bride', 'Father of the Bride'] },
  { kind: 'parents_groom', title: 'Additional Parents of the Groom', note: 'Inserted right after Parents of the Groom',
    fields: [{ label: 'Mother / Parent 1 of the Groom', box: true, ph: 'e.g. Susan Reyes' }, { label: 'Father / Parent 2 of the Groom', box: true, ph: 'e.g. Mark Reyes' }],
    role: 'Parents of the Groom', labels: ['Mother of the Groom', 'Father of the Groom'] },
  { kind: 'grandparents_bride', title: 'Additional Grandparents of the Bride', note: 'Inserted in the Grandparents group',
    fields: [{ label: 'Grandparents of the Bride Name(s)', ph: 'e.g. Rose & Walter Harper' }],
    role: 'Grandparents of the Bride', labels: ['Grandparents of the Bride', ''] },
  { kind: 'grandparents_groom', title: 'Additional Grandparents of the Groom', note: 'Inserted in the Grandparents group',
    fields: [{ label: 'Grandparents of the Groom Name(s)', ph: 'e.g. June & Carl Reyes' }],
    role: 'Grandparents of the Groom', labels: ['Grandparents of the Groom', ''] },
  { kind: 'couple', title: 'Additional Bridal Party / Couple', note: 'Bridesmaids & Groomsmen · before Bride & Groom',
    fields: [{ label: 'Bridesmaid', ph: 'e.g. Emily Carter' }, { label: 'Groomsman', ph: 'e.g. Jake Miller' }],
    role: null, labels: ['Bridesmaid', 'Groomsman'] },
  { kind: 'custom', title: 'Other / Custom', note: 'Officiant, siblings, VIPs · before finale',
    fields: [{ label: 'Role / Group Title', ph: 'e.g. Officiant, Siblings of the Bride', role: true }, { label: 'Name(s)', ph: 'e.g. Pastor Dan Brooks' }],
    role: '', labels: ['Names', ''] },
];

// The row the add dialog would add. fields: the dialog's fields in order, each { value, role,
// checked } (checked is null without an include box); script: what was typed into the script box
// ('' when nothing was), else the built script is used.
function introRowFromDialog(spec, fields, script, rows, id) {
  const row = {
    id, kind: spec.kind, include: true,
    label1: spec.labels[0] || 'Name(s)', label2: spec.labels[1] || '',
    include1: true, include2: true, name1: '', name2: '', role: '',
  };
  let person = 1;
  for (const f of fields) {
    const value = introTrim(f.value);
    if (f.role) {
      row.role = value;
      continue;
    }
    row['name' + person] = value;
    if (f.checked !== null) row['include' + person] = f.checked;
    person++;
  }
  if (spec.kind === 'couple') row.role = nextCoupleRole(rows);
  else if (spec.kind === 'custom') row.role = row.role || 'Custom Intro';
  else row.role = spec.role;
  const built = buildIntroAutoScriptJS(row);
  const typed = introTrim(script);
  if (typed) {
    row.script = typed;
    row.scriptEdited = typed !== introTrim(built);
  } else {
    row.script = built;
    row.scriptEdited = false;
  }
  return row;
}

// Where a new row of `kind` goes in the lineup.
function smartIntroInsertIndexJS(items, kind) {
  const list = items || [];
  const lastOf = (pred, end) => {
    for (let i = Math.min(end, list.length) - 1; i >= 0; i--) if (pred(list[i])) return i;
    return -1;
  };
  const geIndex = list.findIndex((r) => r && r.kind === 'grand_entrance');
  const limit = geIndex < 0 ? list.length : geIndex;
  const isKind = (k) => (r) => r && r.kind === k;
  const isGrand = (r) => r && INTRO_GRANDPARENT_KINDS.includes(r.kind);
  const isParents = (r) => r && (r.kind === 'parents_bride' || r.kind === 'parents_groom');
  const after = (i) => (i >= 0 ? i + 1 : -1);
  let at;
  if (kind === 'parents_bride') {
    at = after(lastOf(isKind('parents_bride'), list.length));
    return at >= 0 ? at : 0;
  }
  if (kind === 'parents_groom') {
    at = after(lastOf(isKind('parents_groom'), list.length));
    if (at < 0) at = after(lastOf(isKind('parents_bride'), list.length));
    return at >= 0 ? at : 0;
  }
  if (INTRO_GRANDPARENT_KINDS.includes(kind)) {
    at = after(lastOf(isGrand, list.length));
    if (at < 0) at = after(lastOf(isParents, list.length));
    return at >= 0 ? at : 0;
  }
  if (kind === 'couple') {
    at = after(lastOf(isKind('couple'), limit));
    if (at < 0) at = after(lastOf(isGrand, limit));
    if (at < 0) at = after(lastOf(isParents, limit));
    return at >= 0 ? at : limit;
  }
  return limit;
}

// The note under the add dialog: where the row will land.
function introPlacementNote(items, index) {
  const list = items || [];
  let where;
  if (index <= 0) where = 'at the top of the lineup';
  else if (index >= list.length) where = 'at the end of the lineup';
  else where = 'right after #' + index + ' (' + (list[index - 1].role || 'Intro') + ') and before ' + (list[index].role || 'Intro');
  return 'Smart Placement: Will be added as #' + (index + 1) + ' — ' + where + '.';
}

// "Couple " and one more than the largest couple number in use.
function nextCoupleRole(items) {
  let max = 0;
  for (const r of items || []) {
    const m = /Couple\s+(\d+)/i.exec((r && r.role) || '');
    if (r && r.kind === 'couple' && m) max = Math.max(max, Number(m[1]));
  }
  return 'Couple ' + (max + 1);
}

function introScriptsText(items) {
  return includedIntros(items).map((r, i) => (i + 1) + '. ' + (r.role || '') + ': ' + introShownScript(r)).join('\n');
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = {
    INTRO_POST_AUDIO_HOLD_MS, INTRO_DEFAULT_COOLDOWN, buildIntroAutoScriptJS, formatIntroDisplayNamesJS, introQueueName,
    introShownScript, isIntroModifiedJS, includedIntros, clampIntroSlide, introModeStatusView, clampIntroBoost,
    introBoostView, clampIntroCooldown, introCooldownTyped, introHasAudio, introLineupSummary, introGenerateAllView,
    smartIntroInsertIndexJS, introPlacementNote, nextCoupleRole, introScriptsText, introRowView, introAudioStatusView,
    introScriptFollowsBuilt, INTRO_ADD_KINDS, introRowFromDialog,
  };
}
