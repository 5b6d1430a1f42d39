'use strict';
// The music-source part of the set-up wizard's third step: into each section's card the wizard
// draws, a "Local MP3s" / "Spotify" switch and, for a Spotify section, its playlist address, label
// and three quick-jump playlists. The wizard rebuilds a card only when its section changed and
// never while the operator is in it; typed text not yet stored survives a rebuild as a draft.

const SpotifySourceStep = (() => {
  const SAVED_TICK_MS = 1200;
  // Text typed into a card and not yet stored, by section and field: the wizard rebuilds a card
  // as soon as a commit changes its section, and what was typed meanwhile must survive that.
  const drafts = new Map();
  // Sections whose "Saved ✓" shows, with the timer that ends it; a card rebuilt meanwhile keeps it.
  const savedTicks = new Map();

  function draftOf(section) {
    if (!drafts.has(section)) drafts.set(section, {});
    return drafts.get(section);
  }

  function button(text, cls) {
    const b = el('button', cls, text);
    b.type = 'button';
    return b;
  }

  function field(placeholder, value, cls) {
    const input = el('input', 'src-input ' + cls);
    input.type = 'text';
    input.placeholder = placeholder;
    input.value = value || '';
    input.spellcheck = false;
    return input;
  }

  function sourceSwitch(section) {
    const toggle = sourceToggleView(section);
    const sw = el('div', 'src-switch');
    const local = button('Local MP3s', toggle.spotify ? '' : 'on');
    const spotify = button('Spotify', (toggle.spotify ? 'on' : '') + (toggle.recommended ? ' recommended' : ''));
    spotify.title = toggle.spotifyTip;
    for (const [btn, mode] of [[local, 'local'], [spotify, 'spotify']]) {
      btn.addEventListener('click', () => {
        const req = sourceSwitchRequest(section, mode);
        if (req) postJSON('/api/section/source', req);
      });
    }
    sw.append(local, spotify);
    return sw;
  }

  // A field of the editor that keeps its draft across a rebuild.
  function draftField(section, key, placeholder, stored, cls) {
    const draft = draftOf(section.name);
    const input = field(placeholder, key in draft ? draft[key] : stored, cls);
    input.dataset.srcSection = section.name;
    input.dataset.srcKey = key;
    input.addEventListener('input', () => {
      draftOf(section.name)[key] = input.value;
    });
    return input;
  }

  function saveButtons(name) {
    return [...document.querySelectorAll('.wiz-card[data-section="' + CSS.escape(name) + '"] .src-save')];
  }

  function showSaved(name) {
    clearTimeout(savedTicks.get(name));
    savedTicks.set(name, setTimeout(() => {
      savedTicks.delete(name);
      for (const b of saveButtons(name)) b.textContent = 'Save';
    }, SAVED_TICK_MS));
    for (const b of saveButtons(name)) b.textContent = 'Saved \u2713';
  }

  // What a section stores, by field key.
  function storedValues(section) {
    const subs = (section && section.spotifySubPlaylists) || [];
    const stored = { uri: (section && section.spotifyURI) || '', label: (section && section.spotifyLabel) || '' };
    for (let i = 0; i < 3; i++) {
      stored['jl' + i] = (subs[i] && subs[i].label) || '';
      stored['ju' + i] = (subs[i] && subs[i].uri) || '';
    }
    return stored;
  }

  // Drafts that now equal what is stored are done with.
  function settleDrafts(section) {
    const draft = drafts.get(section.name);
    if (!draft) return;
    const stored = storedValues(section);
    for (const key of Object.keys(draft)) {
      if (String(draft[key]).trim() === stored[key]) delete draft[key];
    }
    if (Object.keys(draft).length === 0) drafts.delete(section.name);
  }

  // After a commit was stored: the drafts it carried are done with, and fields without a draft
  // that the operator is not in show what is stored (a pasted web address turns canonical).
  function committed(name, sent) {
    const draft = drafts.get(name);
    if (draft) {
      for (const key of Object.keys(draft)) if (draft[key] === sent[key]) delete draft[key];
      if (Object.keys(draft).length === 0) drafts.delete(name);
    }
    const section = state && (state.sections || []).find((x) => x.name === name);
    if (!section) return;
    const stored = storedValues(section);
    const left = drafts.get(name) || {};
    for (const input of document.querySelectorAll('input.src-input')) {
      const key = input.dataset.srcKey;
      if (input.dataset.srcSection !== name || !key || key in left || input === document.activeElement) continue;
      if (input.value !== stored[key]) input.value = stored[key];
    }
  }

  function playlistEditor(section) {
    settleDrafts(section);
    const box = el('div', 'src-editor');
    const linked = el('div', 'src-linked');
    const addr = el('span', 'src-addr', section.spotifyURI || 'Paste Spotify playlist URL or URI below');
    addr.title = section.spotifyURI || '';
    linked.append(addr, el('span', 'src-state' + (section.spotifyURI ? ' ok' : ' warn'), section.spotifyURI ? 'Playlist Linked' : 'Paste URL'));

    const uri = draftField(section, 'uri', 'Paste a Spotify playlist web address or spotify:playlist: URI', section.spotifyURI, 'uri');
    const label = draftField(section, 'label', 'Display label (optional)', section.spotifyLabel, 'label');
    const save = button(savedTicks.has(section.name) ? 'Saved \u2713' : 'Save', 'btn-small src-save');
    const main = el('div', 'src-row');
    main.append(uri, label, save);

    const subs = section.spotifySubPlaylists || [];
    const jumps = el('div', 'src-jumps');
    const boxes = [];
    for (let i = 0; i < 3; i++) {
      const jump = el('div', 'src-jump');
      const l = draftField(section, 'jl' + i, 'Quick-Jump #' + (i + 1) + ' Label', subs[i] && subs[i].label, 'jump-label');
      const u = draftField(section, 'ju' + i, 'Optional playlist URL / URI', subs[i] && subs[i].uri, 'jump-uri');
      jump.append(l, u);
      jumps.appendChild(jump);
      boxes.push({ l, u });
    }

    const commit = async () => {
      const sent = { uri: uri.value, label: label.value };
      boxes.forEach((b, i) => {
        sent['jl' + i] = b.l.value;
        sent['ju' + i] = b.u.value;
      });
      const req = playlistSaveRequest(section.name, {
        uri: uri.value, label: label.value, boxes: boxes.map((b) => ({ label: b.l.value, uri: b.u.value })),
      });
      // The card may be drawn anew while a refusal shows: it names the address field as drawn.
      const uriNow = () => document.querySelector('input.src-input[data-src-section="' + CSS.escape(section.name) + '"][data-src-key="uri"]');
      const reply = await postJSON('/api/section/source', req, { focusEl: uriNow });
      if (!reply) return;
      committed(section.name, sent);
      showSaved(section.name);
    };
    save.addEventListener('click', commit);
    for (const input of [uri, label, ...boxes.flatMap((b) => [b.l, b.u])]) input.addEventListener('change', commit);
    box.append(linked, main, jumps);
    return box;
  }

  // The wizard's hook: adds the switch to the card's head and, for a Spotify section, the editor.
  function mountCard(card, section) {
    const head = card.querySelector('.wiz-card-head') || card;
    head.appendChild(sourceSwitch(section));
    card.classList.toggle('src-spotify', section.sourceMode === 'spotify');
    if (section.sourceMode === 'spotify') card.appendChild(playlistEditor(section));
  }

  return { mountCard };
})();
