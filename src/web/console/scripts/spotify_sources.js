'use strict';
// The music-source part of the set-up wizard's third step: into each section's card the wizard
// draws, a "Local MP3s" / "Spotify" switch and, for a Spotify section, its playlist address, label
// and three quick-jump playlists. The wizard rebuilds a card only when its section's source
// changed, so a field being typed in keeps its text between polls.

const SpotifySourceStep = (() => {
  function button(text, cls) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = text;
    b.className = cls;
    return b;
  }

  function field(placeholder, value, cls) {
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'src-input ' + cls;
    input.placeholder = placeholder;
    input.value = value || '';
    input.spellcheck = false;
    return input;
  }

  function sourceSwitch(section) {
    const toggle = sourceToggleView(section);
    const sw = document.createElement('div');
    sw.className = 'src-switch';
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

  function playlistEditor(section) {
    const box = document.createElement('div');
    box.className = 'src-editor';
    const linked = document.createElement('div');
    linked.className = 'src-linked';
    const addr = document.createElement('span');
    addr.className = 'src-addr';
    addr.textContent = section.spotifyURI || 'Paste Spotify playlist URL or URI below';
    addr.title = section.spotifyURI || '';
    const linkState = document.createElement('span');
    linkState.className = 'src-state' + (section.spotifyURI ? ' ok' : ' warn');
    linkState.textContent = section.spotifyURI ? 'Playlist Linked' : 'Paste URL';
    linked.append(addr, linkState);

    const uri = field('Paste a Spotify playlist web address or spotify:playlist: URI', section.spotifyURI, 'uri');
    const label = field('Display label (optional)', section.spotifyLabel, 'label');
    const save = button('Save', 'btn-small src-save');
    const main = document.createElement('div');
    main.className = 'src-row';
    main.append(uri, label, save);

    const subs = section.spotifySubPlaylists || [];
    const jumps = document.createElement('div');
    jumps.className = 'src-jumps';
    const boxes = [];
    for (let i = 0; i < 3; i++) {
      const jump = document.createElement('div');
      jump.className = 'src-jump';
      const l = field('Quick-Jump #' + (i + 1) + ' Label', subs[i] && subs[i].label, 'jump-label');
      const u = field('Optional playlist URL / URI', subs[i] && subs[i].uri, 'jump-uri');
      jump.append(l, u);
      jumps.appendChild(jump);
      boxes.push({ l, u });
    }

    const commit = async () => {
      const req = playlistSaveRequest(section.name, {
        uri: uri.value, label: label.value, boxes: boxes.map((b) => ({ label: b.l.value, uri: b.u.value })),
      });
      const reply = await postJSON('/api/section/source', req, { focusEl: uri });
      if (!reply) return;
      save.textContent = 'Saved \u2713';
      setTimeout(() => {
        save.textContent = 'Save';
      }, SAVED_TICK_MS);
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
