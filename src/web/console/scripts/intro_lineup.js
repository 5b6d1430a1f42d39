'use strict';
// The introductions lineup editor: step 4 of the set-up wizard, which mounts it and renders it
// with each snapshot while the step shows. Rows, walk-in order, names and scripts, the
// text-to-speech voice settings, generation, attached audio, the post-intro cooldown, the add
// dialog, "Copy All Scripts" and the printed lineup. What a row shows comes from intro_model.js;
// here it is built and wired. Every edit sends the whole list back; the key typed here is sent
// only to the program and never shown again.

const IntroLineupStep = (() => {
  const COOLDOWN_QUIET_MS = 900;
  const JUST_ADDED_MS = 2400;
  const COPIED_MS = 1600;

  const local = {
    root: null,
    generating: new Set(),
    stamps: {},
    lastAddedId: '',
    listKey: '',
    savesInFlight: 0,
    voices: null,
    cooldownShown: INTRO_DEFAULT_COOLDOWN,
    cooldownQuietUntil: 0,
    addKind: 'parents_bride',
    addScriptTyped: false,
  };

  function button(text, title, onClick, cls) {
    const b = el('button', cls || 'btn-small', text);
    b.type = 'button';
    if (title) b.title = title;
    if (onClick) b.addEventListener('click', onClick);
    return b;
  }

  function intro() {
    return (state && state.introductions) || {};
  }

  function q(id) {
    return local.root ? local.root.querySelector('#' + id) : null;
  }

  // The key field as drawn when a dialog or the error overlay closes: the step is built anew each
  // time the wizard enters it.
  function keyFieldNow() {
    return q('wizELApiKey');
  }

  // ---- building the step ------------------------------------------------------------------------

  function mount(container) {
    container.replaceChildren();
    const root = el('div', 'il-root');
    local.root = root;

    const head = el('div', 'il-head');
    head.append(el('h4', null, 'Wedding Introductions Lineup'));
    const summary = el('span', 'il-summary');
    summary.id = 'wizIntroSummary';
    head.append(summary);
    const actions = el('div', 'il-actions');
    const copy = button('Copy All Scripts', null, copyAllScripts);
    copy.id = 'wizCopyScriptsBtn';
    const print = button('Print Lineup', null, printLineup);
    print.id = 'wizPrintLineupBtn';
    const add = button('+ Add Custom Intro', null, openAddDialog);
    add.id = 'wizAddIntroBtn';
    actions.append(add, copy, print);
    head.append(actions);

    const cooldown = el('div', 'il-bar il-cooldown');
    cooldown.append(el('span', null, 'Post-Intro Cooldown (seconds)'));
    const minus = button('−', null, () => commitCooldown(fieldCooldown() - 1));
    minus.id = 'wizCooldownMinus';
    const field = el('input');
    field.type = 'text';
    field.inputMode = 'numeric';
    field.id = 'wizCooldownInput';
    field.value = String(local.cooldownShown);
    const plus = button('+', null, () => commitCooldown(fieldCooldown() + 1));
    plus.id = 'wizCooldownPlus';
    cooldown.append(minus, field, plus, el('span', 'il-notice', 'Space stays locked this long after each introduction; mouse clicks always work.'));
    bindCooldownField(field);

    const voiceBar = el('div', 'il-bar');
    voiceBar.append(el('b', null, 'AI Voice (ElevenLabs):'));
    const key = el('input', 'il-key');
    key.type = 'password';
    key.id = 'wizELApiKey';
    key.autocomplete = 'off';
    key.placeholder = 'Paste your ElevenLabs API key (a long code starting with sk_)';
    key.addEventListener('change', () => saveVoiceSettings());
    const how = button('? How to get a key?', null, () => openHelpModal('ai'));
    const load = button('Save & Load Voices', null, () => loadVoices(false));
    load.id = 'wizELLoadBtn';
    const select = el('select');
    select.id = 'wizELVoiceSelect';
    fillVoiceList(select, local.voices || []);
    select.addEventListener('change', () => {
      if (select.value) q('wizELVoiceId').value = select.value;
      saveVoiceSettings();
    });
    const status = el('span', 'il-status');
    status.id = 'wizELStatus';
    voiceBar.append(key, how, load, select, status);

    const genBar = el('div', 'il-bar');
    const voiceId = el('input', 'il-voice-id');
    voiceId.type = 'text';
    voiceId.id = 'wizELVoiceId';
    voiceId.placeholder = 'or paste Voice ID';
    voiceId.addEventListener('change', () => saveVoiceSettings());
    const test = button('▶ Test Voice', null, testVoice);
    test.id = 'wizELTestBtn';
    const all = button('Generate AI Introductions', null, generateAll, 'btn-small il-generate-all');
    all.id = 'wizGenerateAllBtn';
    const progress = el('span', 'il-progress');
    progress.id = 'wizGenProgress';
    genBar.append(voiceId, test, all, progress);

    const notice = el('p', 'il-notice', 'AI voices need an ElevenLabs account of your own (its API key stays on this computer). The free tier is for personal testing only.');
    const list = el('div', 'il-list');
    list.id = 'wizIntroList';
    const audio = el('audio');
    audio.id = 'wizIntroAudio';
    audio.preload = 'none';
    audio.hidden = true;
    root.append(head, cooldown, voiceBar, genBar, notice, list, audio);
    container.append(root);
    local.listKey = '';
  }

  // ---- render -----------------------------------------------------------------------------------

  function render(s) {
    if (!local.root || !s) return;
    const block = s.introductions || {};
    const items = block.items || [];
    renderVoiceFields(block);
    renderCooldown(block);
    setText(q('wizIntroSummary'), introLineupSummary(items));
    setText(q('wizGenProgress'), block.generateProgress || '');
    const gen = introGenerateAllView(items, !!block.generating || local.generating.size > 0);
    const all = q('wizGenerateAllBtn');
    setText(all, gen.text);
    setTitle(all, gen.title);
    if (all.disabled !== gen.disabled) all.disabled = gen.disabled;
    renderList(block, items);
  }

  function renderVoiceFields(block) {
    const voiceId = q('wizELVoiceId');
    if (document.activeElement !== voiceId && voiceId.value !== (block.voiceId || '')) voiceId.value = block.voiceId || '';
    const select = q('wizELVoiceSelect');
    if (document.activeElement !== select && block.voiceId) {
      if (![...select.options].some((o) => o.value === block.voiceId) && block.voiceName) {
        select.append(new Option(block.voiceName, block.voiceId));
      }
      if (select.value !== block.voiceId) select.value = block.voiceId;
    }
  }

  function renderCooldown(block) {
    const field = q('wizCooldownInput');
    if (document.activeElement !== field && Date.now() >= local.cooldownQuietUntil && typeof block.spacebarCooldown === 'number') {
      local.cooldownShown = clampIntroCooldown(block.spacebarCooldown);
      if (field.value !== String(local.cooldownShown)) field.value = String(local.cooldownShown);
    }
    q('wizCooldownMinus').disabled = local.cooldownShown <= 0;
    q('wizCooldownPlus').disabled = local.cooldownShown >= 60;
  }

  // The rows are left alone while the operator is in them: typing in a field, pressing a button
  // (a row replaced before the release would swallow the click), or waiting for a save, whose
  // edits the rows show and a poll that left before it does not yet know.
  function renderList(block, items) {
    const list = q('wizIntroList');
    const focused = document.activeElement;
    if (focused && list.contains(focused) && (focused.tagName === 'INPUT' && focused.type === 'text' || focused.tagName === 'TEXTAREA')) return;
    if (local.savesInFlight > 0 || pressedWithin(list)) return;
    const key = JSON.stringify([items, !!block.generating, block.generatingIntroId || '', [...local.generating], local.lastAddedId]);
    if (key === local.listKey && list.children.length === items.length) return;
    local.listKey = key;
    const busy = !!block.generating || local.generating.size > 0;
    list.replaceChildren(...items.map((row, i) => buildRow(row, i, items.length, busy, block)));
    const added = local.lastAddedId && list.querySelector('.il-row.just-added');
    if (added) added.scrollIntoView({ block: 'center', behavior: 'smooth' });
  }

  function textField(field, value, placeholder) {
    const input = el('input');
    input.type = 'text';
    input.dataset.field = field;
    input.value = value;
    input.placeholder = placeholder;
    return input;
  }

  function checkField(field, checked, title, onChange) {
    const box = el('input');
    box.type = 'checkbox';
    box.dataset.field = field;
    box.checked = checked;
    if (title) box.title = title;
    box.addEventListener('change', onChange);
    return box;
  }

  // The row's elements as its view says, and their wiring.
  function buildRow(row, index, count, busy, block) {
    const gen = local.generating.has(row.id) || (block.generating && block.generatingIntroId === row.id);
    const v = introRowView(row, index, count, { generating: gen, busy, lastAddedId: local.lastAddedId });
    const r = el('div', v.className);
    r.dataset.id = row.id;
    const commit = (e) => commitRow(row.id, e && e.target);

    const num = el('div', 'il-num', v.number);
    num.title = v.numberTitle;
    const inc = checkField('include', !!row.include, null, commit);
    const move = el('div', 'il-move');
    const up = button('▲', 'Move up in walk-in order', () => moveRow(index, -1));
    const down = button('▼', 'Move down in walk-in order', () => moveRow(index, 1));
    up.disabled = v.upDisabled;
    down.disabled = v.downDisabled;
    move.append(up, down);

    const role = el('div', 'il-role');
    if (v.roleInput) role.append(textField('role', v.roleInput.value, v.roleInput.placeholder));
    else role.textContent = v.roleText;
    role.append(button('✕', v.deleteTitle, () => deleteRow(row.id), 'btn-small il-del'));

    const names = el('div', 'il-names');
    for (const f of v.names) {
      const input = textField(f.field, f.value, f.placeholder);
      if (!f.include) {
        names.append(input);
        continue;
      }
      const person = el('div', 'il-person');
      person.append(checkField(f.include, f.checked, f.includeTitle, commit), input);
      names.append(person);
    }

    const script = el('textarea');
    script.dataset.field = 'script';
    script.placeholder = 'Spoken MC announcement script...';
    script.value = v.script;
    script.dataset.auto = v.scriptAuto ? '1' : '';

    const { audio, status } = audioBlock(row, v, script);

    // Typing a name or role shows the built script at once for a script not written by hand.
    const onTyping = () => {
      const current = readRow(r, Object.assign({}, row));
      if (script.dataset.auto) script.value = buildIntroAutoScriptJS(current);
      refreshModifiedMark(r, row, status, v.generating);
    };
    r.append(num, inc, move, role, names, script, audio);
    for (const input of r.querySelectorAll('input[type=text]')) {
      input.addEventListener('input', onTyping);
      input.addEventListener('change', commit);
    }
    script.addEventListener('input', () => {
      const built = buildIntroAutoScriptJS(readRow(r, Object.assign({}, row)));
      script.dataset.auto = introScriptFollowsBuilt(script.value, built) ? '1' : '';
      refreshModifiedMark(r, row, status, v.generating);
    });
    script.addEventListener('change', commit);
    return r;
  }

  // A row's audio part: its status line and the generate, attach, test and clear buttons.
  function audioBlock(row, v, script) {
    const audio = el('div', 'il-audio');
    const status = el('span', 'il-audio-status');
    renderAudioStatus(status, row, v.generating, v.modified, false);
    const buttons = el('div', 'il-audio-buttons');
    const genBtn = button(v.generate.text, v.generate.title, () => generateRow(row.id, script), v.generate.cls);
    if (v.generate.spinner) genBtn.prepend(el('span', 'il-spinner'));
    genBtn.disabled = v.generate.disabled;
    const attach = button('Attach Audio', 'Attach an existing .mp3 or .wav file from disk', () => attachAudio(row.id));
    attach.disabled = v.attachDisabled;
    const test = button('▶ Test', v.testTitle, () => testPlay(row));
    test.disabled = v.testDisabled;
    buttons.append(genBtn, attach, test);
    if (v.canClear) buttons.append(button('Clear', 'Remove this row\'s audio clip (the file stays on disk)', () => clearAudio(row.id)));
    audio.append(status, buttons);
    return { audio, status };
  }

  function renderAudioStatus(status, row, gen, modified, typing) {
    const v = introAudioStatusView(row, gen, modified, typing);
    status.textContent = v.text;
    status.title = v.title;
    status.className = v.cls;
  }

  function refreshModifiedMark(r, row, status, gen) {
    const current = readRow(r, Object.assign({}, row));
    const modified = isIntroModifiedJS(current, r.querySelector('[data-field=script]').value);
    r.classList.toggle('modified', modified);
    renderAudioStatus(status, row, gen, modified, true);
  }

  // ---- reading the editor back ------------------------------------------------------------------

  function readRow(r, row) {
    const get = (f) => r.querySelector('[data-field=' + f + ']');
    if (get('include')) row.include = get('include').checked;
    if (get('role')) row.role = introTrim(get('role').value) || 'Custom Intro';
    for (const n of [1, 2]) {
      if (get('include' + n)) row['include' + n] = get('include' + n).checked;
      if (get('name' + n)) row['name' + n] = introTrim(get('name' + n).value);
    }
    const script = get('script');
    if (script) {
      const built = introTrim(buildIntroAutoScriptJS(row));
      const typed = introTrim(script.value);
      row.script = typed || built;
      row.scriptEdited = !!typed && typed !== built;
    }
    row.modified = isIntroModifiedJS(row);
    return row;
  }

  function readBack() {
    const rows = (intro().items || []).map((r) => Object.assign({}, r));
    const list = q('wizIntroList');
    if (!list) return rows;
    const byId = new Map(rows.map((r) => [r.id, r]));
    for (const r of list.querySelectorAll('.il-row')) {
      const row = byId.get(r.dataset.id);
      if (row) readRow(r, row);
    }
    return rows;
  }

  // A refused save redraws the rows from the program's list, as they are not what it holds.
  async function saveList(rows) {
    local.savesInFlight++;
    let reply = null;
    try {
      reply = await postJSON('/api/intros/save', { items: rows });
    } finally {
      local.savesInFlight--;
    }
    if (!reply) local.listKey = '';
    if (local.savesInFlight === 0 && state) render(state);
    return reply;
  }

  // `changed` is the field whose change is committed: only a name typed into a row ticks it, so
  // clearing the include box of a named row stays cleared.
  function commitRow(id, changed) {
    const rows = readBack();
    const row = rows.find((r) => r.id === id);
    if (row) {
      const typedName = changed && /^name[12]$/.test(changed.dataset.field || '') && introTrim(changed.value);
      if (typedName && row.kind !== 'grand_entrance') row.include = true;
      if (!row.scriptEdited) row.script = buildIntroAutoScriptJS(row);
      if (row.kind === 'custom' && !introTrim(row.role)) row.role = 'Custom Intro';
      // The editor may not be rebuilt before the next edit (a field keeps the focus): it shows
      // what was saved, so the next read-back keeps it.
      const r = q('wizIntroList').querySelector('.il-row[data-id="' + CSS.escape(id) + '"]');
      const box = r && r.querySelector('[data-field=include]');
      if (box) box.checked = row.include;
      const script = r && r.querySelector('[data-field=script]');
      if (script && !row.scriptEdited) script.value = row.script;
    }
    saveList(rows);
  }

  function moveRow(index, dir) {
    const rows = readBack();
    const to = index + dir;
    if (to < 0 || to >= rows.length) return;
    [rows[index], rows[to]] = [rows[to], rows[index]];
    saveList(rows);
  }

  function deleteRow(id) {
    saveList(readBack().filter((r) => r.id !== id));
  }

  // ---- audio of a row ---------------------------------------------------------------------------

  function reloadHiddenAudio(id, stamp) {
    const audio = q('wizIntroAudio');
    if (!audio) return;
    audio.src = '/api/intros/audio?id=' + encodeURIComponent(id) + '&t=' + stamp;
    audio.load();
  }

  function hasKey() {
    return !!introTrim(q('wizELApiKey').value) || !!intro().hasApiKey;
  }

  function chosenVoice() {
    return introTrim(q('wizELVoiceId').value) || q('wizELVoiceSelect').value || '';
  }

  function setELStatus(text, cls) {
    const s = q('wizELStatus');
    if (!s) return;
    s.textContent = text || '';
    s.title = text || '';
    s.className = 'il-status' + (cls ? ' ' + cls : '');
  }

  // Key and voice present, else the dialog or the overlay says what is missing.
  function checkKeyAndVoice(voiceMessage, askedBy) {
    if (!hasKey()) {
      openAIKeyNeededModal(askedBy || keyFieldNow);
      return false;
    }
    if (!chosenVoice()) {
      showBigError(voiceMessage, () => q('wizELVoiceSelect'));
      return false;
    }
    return true;
  }

  async function generateRow(id, scriptField) {
    if (!checkKeyAndVoice('Please select an ElevenLabs voice (or paste a Voice ID) before generating AI voices.')) return;
    const row = (intro().items || []).find((r) => r.id === id) || {};
    const verb = introHasAudio(row) ? 'Regenerat' : 'Generat';
    local.generating.add(id);
    local.listKey = '';
    setELStatus(verb + 'ing ' + (row.role || '') + '...', 'busy');
    const script = introTrim(scriptField.value);
    await saveVoiceSettings();
    await saveList(readBack());
    render(state);
    // The row is drawn anew while the request runs and while its refusal shows: the refusal names
    // the row's script field as drawn when the overlay closes.
    const reply = await postJSON('/api/intros/generate', { id, script }, { focusEl: () => scriptFieldOf(id) });
    if (reply) {
      local.stamps[id] = Date.now();
      reloadHiddenAudio(id, local.stamps[id]);
      setELStatus(verb + 'ed ' + (row.role || ''), 'ok');
    } else {
      setELStatus('');
    }
    local.generating.delete(id);
    local.listKey = '';
    if (state) render(state);
  }

  function scriptFieldOf(id) {
    const list = q('wizIntroList');
    return list ? list.querySelector('.il-row[data-id="' + CSS.escape(id) + '"] [data-field=script]') : null;
  }

  async function generateAll() {
    if (!checkKeyAndVoice('Please select an ElevenLabs voice (or paste a Voice ID) before generating AI introductions.')) return;
    await saveVoiceSettings();
    await saveList(readBack());
    setELStatus('Generating missing & modified introductions...', 'busy');
    const reply = await postJSON('/api/intros/generate-all', null, { focusEl: keyFieldNow });
    if (!reply) {
      setELStatus('');
      return;
    }
    let last = '';
    for (const r of (reply.introductions && reply.introductions.items) || []) {
      if (!introHasAudio(r)) continue;
      local.stamps[r.id] = r.audioUpdatedAt || Date.now();
      last = r.id;
    }
    if (last) reloadHiddenAudio(last, local.stamps[last]);
    setELStatus(reply.statusMessage || 'AI introductions up to date', 'ok');
  }

  async function attachAudio(id) {
    await saveList(readBack());
    const reply = await postJSON('/api/intros/attach', { id });
    if (reply) {
      local.stamps[id] = Date.now();
      reloadHiddenAudio(id, local.stamps[id]);
    }
  }

  function clearAudio(id) {
    postJSON('/api/intros/clear-audio', { id });
  }

  function testPlay(row) {
    const stamp = local.stamps[row.id] || row.audioUpdatedAt || Date.now();
    reloadHiddenAudio(row.id, stamp);
    postJSON('/api/intros/test-play?t=' + stamp, { id: row.id });
  }

  // ---- voice settings ---------------------------------------------------------------------------

  function saveVoiceSettings() {
    const keyField = q('wizELApiKey');
    const key = introTrim(keyField.value);
    keyField.value = key;
    const select = q('wizELVoiceSelect');
    const voiceId = chosenVoice();
    q('wizELVoiceId').value = voiceId;
    const opt = select.selectedOptions[0];
    const voiceName = select.value === voiceId && opt ? opt.textContent : '';
    return postJSON('/api/intros/voice-config', { apiKey: key, voiceId, voiceName });
  }

  async function loadVoices(quiet) {
    const keyField = q('wizELApiKey');
    if (!quiet) {
      await saveVoiceSettings();
      if (!hasKey()) {
        setELStatus('');
        openAIKeyNeededModal(keyFieldNow);
        return;
      }
    }
    const btn = q('wizELLoadBtn');
    btn.textContent = 'Loading...';
    btn.disabled = true;
    setELStatus('Loading voices...', 'busy');
    try {
      let res;
      try {
        res = await fetch('/api/intros/voices', {
          method: 'POST', headers: { 'Content-Type': 'application/json' }, cache: 'no-store',
          body: JSON.stringify({ apiKey: introTrim(keyField.value) }),
        });
      } catch (err) {
        setELStatus('');
        if (!quiet) showBigError('Could not connect to ElevenLabs: ' + ((err && err.message) || String(err)), null);
        return;
      }
      let data = null;
      try {
        data = await res.json();
      } catch (_) {
        data = null;
      }
      if (!res.ok || !data || !Array.isArray(data.voices)) {
        setELStatus('');
        if (!quiet) showBigError((data && data.error) || 'HTTP ' + res.status + ': Failed to load ElevenLabs voices.', null);
        return;
      }
      fillVoices(data.voices, quiet);
    } finally {
      btn.textContent = 'Save & Load Voices';
      btn.disabled = false;
    }
  }

  function fillVoiceList(select, voices) {
    select.replaceChildren(new Option('Select Voice...', ''));
    for (const v of voices) select.append(new Option(v.name + (v.category ? ' (' + v.category + ')' : ''), v.voiceId));
  }

  function fillVoices(voices, quiet) {
    local.voices = voices;
    const select = q('wizELVoiceSelect');
    const previous = chosenVoice();
    fillVoiceList(select, voices);
    if (voices.some((v) => v.voiceId === previous)) {
      select.value = previous;
    } else if (voices.length > 0) {
      select.value = voices[0].voiceId;
      q('wizELVoiceId').value = voices[0].voiceId;
      saveVoiceSettings();
    }
    if (voices.length === 0) {
      setELStatus('');
      if (!quiet) showBigError('No voices were returned from your ElevenLabs account. Please check your API key.', null);
      return;
    }
    setELStatus(voices.length === 1 ? 'Loaded 1 voice' : 'Loaded ' + voices.length + ' voices', 'ok');
  }

  async function testVoice() {
    if (!checkKeyAndVoice('Please select an ElevenLabs voice (or paste a Voice ID) before testing.')) return;
    await saveVoiceSettings();
    setELStatus('Testing voice...', 'busy');
    const reply = await postJSON('/api/intros/test-voice', { apiKey: introTrim(q('wizELApiKey').value), voiceId: chosenVoice() },
      { focusEl: keyFieldNow });
    setELStatus(reply ? 'Playing voice test' : '', reply ? 'ok' : '');
  }

  // ---- cooldown ---------------------------------------------------------------------------------

  function fieldCooldown() {
    const v = Number.parseInt(q('wizCooldownInput').value, 10);
    return Number.isFinite(v) ? v : local.cooldownShown;
  }

  function commitCooldown(v) {
    const value = clampIntroCooldown(v);
    local.cooldownShown = value;
    local.cooldownQuietUntil = Date.now() + COOLDOWN_QUIET_MS;
    q('wizCooldownInput').value = String(value);
    if (state && state.introductions) state.introductions.spacebarCooldown = value;
    q('wizCooldownMinus').disabled = value <= 0;
    q('wizCooldownPlus').disabled = value >= 60;
    postJSON('/api/intros/cooldown', { seconds: value });
  }

  function bindCooldownField(field) {
    field.addEventListener('keydown', (e) => {
      if (['.', ',', '-', '+', 'e', 'E'].includes(e.key)) e.preventDefault();
      if (e.key === 'Enter') {
        e.preventDefault();
        field.blur();
      }
    });
    field.addEventListener('input', () => {
      const digits = introCooldownTyped(field.value);
      if (digits !== field.value) field.value = digits;
      if (digits !== '') local.cooldownShown = clampIntroCooldown(digits);
      local.cooldownQuietUntil = Date.now() + COOLDOWN_QUIET_MS;
    });
    field.addEventListener('change', () => commitCooldown(field.value === '' ? local.cooldownShown : field.value));
  }

  // ---- copy and print ---------------------------------------------------------------------------

  async function copyAllScripts() {
    const text = introScriptsText(readBack());
    const btn = q('wizCopyScriptsBtn');
    try {
      if (navigator.clipboard && navigator.clipboard.writeText) {
        await navigator.clipboard.writeText(text);
      } else {
        const area = el('textarea');
        area.value = text;
        document.body.append(area);
        area.select();
        document.execCommand('copy');
        area.remove();
      }
    } catch (_) {
      return;
    }
    btn.textContent = 'Copied!';
    setTimeout(() => { btn.textContent = 'Copy All Scripts'; }, COPIED_MS);
  }

  function printLineup() {
    const sheet = $('printLineupSheet');
    const project = (state && state.project) || {};
    const rows = includedIntros(readBack());
    const title = el('h1', null, (project.active && project.name ? project.name : 'Wedding Reception') + ' — Grand Entrance Lineup');
    const sub = el('p', null, 'Coordinator & Bridal Party Hallway Check-Off Sheet' + (project.weddingDate ? ' — ' + project.weddingDate : ''));
    const table = el('table');
    const head = el('tr');
    for (const h of ['#', 'Role', 'Names', 'Spoken Announcement', 'Ready']) head.append(el('th', null, h));
    table.append(head);
    if (rows.length === 0) {
      const tr = el('tr');
      const td = el('td', null, 'No introductions currently checked.');
      td.colSpan = 5;
      tr.append(td);
      table.append(tr);
    }
    rows.forEach((r, i) => {
      const tr = el('tr');
      tr.append(el('td', null, String(i + 1)), el('td', null, r.role || ''), el('td', null, formatIntroDisplayNamesJS(r) || '—'),
        el('td', null, introShownScript(r)));
      const ready = el('td');
      ready.append(el('span', 'ready-box'));
      tr.append(ready);
      table.append(tr);
    });
    sheet.replaceChildren(title, sub, table);
    window.print();
  }

  // ---- add dialog -------------------------------------------------------------------------------

  function addSpec() {
    return INTRO_ADD_KINDS.find((k) => k.kind === local.addKind) || INTRO_ADD_KINDS[0];
  }

  function openAddDialog() {
    local.addKind = INTRO_ADD_KINDS[0].kind;
    buildAddDialog();
    openOverlayDialog('addCustomIntroModal');
  }

  function closeAddDialog() {
    closeOverlayDialog('addCustomIntroModal');
  }

  function buildAddDialog() {
    const body = $('addCustomIntroBody');
    body.replaceChildren();
    body.classList.add('il-dialog');
    const cats = el('div', 'il-cats');
    for (const k of INTRO_ADD_KINDS) {
      const b = button('', null, () => {
        local.addKind = k.kind;
        buildAddDialog();
      }, 'il-cat' + (k.kind === local.addKind ? ' selected' : ''));
      b.append(el('b', null, k.title), el('small', null, k.note));
      cats.append(b);
    }
    const spec = addSpec();
    local.addScriptTyped = false;
    const fields = el('div', 'il-fields');
    const inputs = [];
    for (const f of spec.fields) {
      const row = el('div', 'il-field');
      const input = el('input');
      input.type = 'text';
      input.placeholder = f.ph;
      input.dataset.role = f.role ? '1' : '';
      let box = null;
      if (f.box) {
        box = el('input');
        box.type = 'checkbox';
        box.checked = true;
        box.addEventListener('change', refreshPreview);
      }
      row.append(...(box ? [box] : []), el('label', null, f.label), input);
      input.addEventListener('input', refreshPreview);
      input.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          addRow();
        }
      });
      inputs.push({ input, box, spec: f });
      fields.append(row);
    }
    const scriptLabel = el('label', null, 'Spoken MC Announcement (preview & editable)');
    const script = el('textarea');
    script.placeholder = 'Spoken introduction text...';
    script.addEventListener('input', () => { local.addScriptTyped = !!introTrim(script.value); });
    script.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        addRow();
      }
    });
    const note = el('p', 'il-placement');
    const foot = el('div', 'modal-foot');
    foot.append(button('Cancel', null, closeAddDialog, 'btn'), button('Add to Lineup', null, addRow, 'btn btn-primary'));
    body.append(cats, fields, scriptLabel, script, note, foot);
    local.addInputs = inputs;
    local.addScript = script;
    local.addNote = note;
    refreshPreview();
    setTimeout(() => { if (inputs[0]) inputs[0].input.focus(); }, 20);
  }

  function newRowFromDialog() {
    const spec = addSpec();
    const rows = readBack();
    const fields = local.addInputs.map((f) => ({ value: f.input.value, role: !!f.spec.role, checked: f.box ? f.box.checked : null }));
    const row = introRowFromDialog(spec, fields, local.addScriptTyped ? local.addScript.value : '', rows, spec.kind + '_' + Date.now());
    return { row, rows };
  }

  function refreshPreview() {
    const { row, rows } = newRowFromDialog();
    if (!local.addScriptTyped) local.addScript.value = row.script;
    local.addNote.textContent = introPlacementNote(rows, smartIntroInsertIndexJS(rows, row.kind));
  }

  function addRow() {
    const { row, rows } = newRowFromDialog();
    rows.splice(smartIntroInsertIndexJS(rows, row.kind), 0, row);
    local.lastAddedId = row.id;
    closeAddDialog();
    saveList(rows);
    setTimeout(() => {
      if (local.lastAddedId === row.id) local.lastAddedId = '';
      local.listKey = '';
      if (state) render(state);
    }, JUST_ADDED_MS);
  }

  // ---- hosting ----------------------------------------------------------------------------------

  // The wizard entered the step: with a stored key and no voices loaded yet, they load quietly.
  function enter() {
    if (state) render(state);
    if (intro().hasApiKey && !local.voices) loadVoices(true);
  }

  function bind() {
    $('addIntroCloseX').addEventListener('click', closeAddDialog);
    $('addCustomIntroModal').addEventListener('click', (e) => {
      if (e.target === $('addCustomIntroModal')) closeAddDialog();
    });
  }

  return { mount, renderWizardIntros: render, enter, bind };
})();
