'use strict';
// The music-source cards of the set-up wizard's third step: per section a "Local MP3s" / "Spotify"
// switch and, for a Spotify section, its playlist address, label and three quick-jump playlists.
// The wizard hosts them with renderSectionSourceEditor(container, snapshot) on every render; a
// card is rebuilt only when its section's source changed, so a field being typed in keeps its text.

function buildSourceCard(section, index) {
  const card = document.createElement('div');
  const toggle = sourceToggleView(section);
  card.className = 'src-card' + (toggle.spotify ? ' spotify' : '');
  card.dataset.sig = sourceCardSignature(section);
  card.dataset.section = section.name;

  const head = document.createElement('div');
  head.className = 'src-head';
  const num = document.createElement('span');
  num.className = 'src-num';
  num.textContent = String(index + 1).padStart(2, '0');
  const name = document.createElement('span');
  name.className = 'src-name';
  name.textContent = section.name;
  head.append(num, name);
  if (toggle.spotify) {
    const tag = document.createElement('span');
    tag.className = 'src-tag';
    tag.textContent = 'SPOTIFY';
    head.appendChild(tag);
  }
  const sw = document.createElement('div');
  sw.className = 'src-switch';
  const local = document.createElement('button');
  local.type = 'button';
  local.textContent = 'Local MP3s';
  local.className = toggle.spotify ? '' : 'on';
  const spotify = document.createElement('button');
  spotify.type = 'button';
  spotify.textContent = 'Spotify';
  spotify.className = (toggle.spotify ? 'on' : '') + (toggle.recommended ? ' recommended' : '');
  spotify.title = toggle.spotifyTip;
  for (const [btn, mode] of [[local, 'local'], [spotify, 'spotify']]) {
    btn.addEventListener('click', () => {
      const req = sourceSwitchRequest(section, mode);
      if (req) postJSON('/api/section/source', req);
    });
  }
  sw.append(local, spotify);
  head.appendChild(sw);
  card.appendChild(head);
  if (!toggle.spotify) return card;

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
  card.appendChild(linked);

  const field = (placeholder, value, cls) => {
    const input = document.createElement('input');
    input.type = 'text';
    input.className = 'src-input ' + cls;
    input.placeholder = placeholder;
    input.value = value || '';
    input.spellcheck = false;
    return input;
  };
  const uri = field('Paste a Spotify playlist web address or spotify:playlist: URI', section.spotifyURI, 'uri');
  const label = field('Display label (optional)', section.spotifyLabel, 'label');
  const save = document.createElement('button');
  save.type = 'button';
  save.className = 'btn-small src-save';
  save.textContent = 'Save';
  const main = document.createElement('div');
  main.className = 'src-row';
  main.append(uri, label, save);
  card.appendChild(main);

  const subs = section.spotifySubPlaylists || [];
  const boxes = [];
  const jumps = document.createElement('div');
  jumps.className = 'src-jumps';
  for (let i = 0; i < 3; i++) {
    const box = document.createElement('div');
    box.className = 'src-jump';
    const l = field('Quick-Jump #' + (i + 1) + ' Label', subs[i] && subs[i].label, 'jump-label');
    const u = field('Optional playlist URL / URI', subs[i] && subs[i].uri, 'jump-uri');
    box.append(l, u);
    jumps.appendChild(box);
    boxes.push({ l, u });
  }
  card.appendChild(jumps);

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
  return card;
}

function renderSectionSourceEditor(container, s) {
  const sections = s.sections || [];
  let list = container.querySelector(':scope > .src-list');
  if (!list) {
    list = document.createElement('div');
    list.className = 'src-list';
    container.appendChild(list);
  }
  sections.forEach((section, i) => {
    const old = list.children[i];
    if (old && old.dataset.sig === sourceCardSignature(section)) return;
    const card = buildSourceCard(section, i);
    if (old) old.replaceWith(card);
    else list.appendChild(card);
  });
  while (list.children.length > sections.length) list.lastChild.remove();
}

window.renderSectionSourceEditor = renderSectionSourceEditor;
