'use strict';
// The Spotify panel: the dock that replaces the queue while the active section is sourced from
// Spotify (quick-jump pills, open and play, dock over the slot, duck), the "Float Spotify" button
// of the menu bar and the Spotify companion dialog with its status and the local reminder vault.

const SpotifyPanel = (() => {
  const COPIED_TICK_MS = 1400;

  // The quick-jump playlist last chosen in the dock; null means the section's own playlist.
  let spotifySelected = null;
  let spotifyDockSig = '';
  let spotifyFloatBusy = false;
  const autoLaunchHold = new CommandHold(TOGGLE_HOLD_MS);

  function forgetSpotifySubPlaylist() {
    spotifySelected = null;
    spotifyDockSig = '';
  }

  function renderSpotifyDock(s) {
    const section = spotifySectionOf(s);
    if (!section) return;
    const v = dockView(section, s.spotify, spotifySelected);
    setText($('spDockTitle'), v.title);
    setTitle($('spDockTitle'), v.title);
    const dockBtn = $('spDockBtn');
    setText(dockBtn, v.dockText);
    dockBtn.classList.toggle('lit', v.docked);
    const duckBtn = $('spDuckBtn');
    setText(duckBtn, v.duckText);
    duckBtn.classList.toggle('lit', v.ducked);
    const badge = $('spBadge');
    setText(badge, v.badge);
    const badgeClass = 'sp-badge ' + v.badgeKind;
    if (badge.className !== badgeClass) badge.className = badgeClass;
    setText($('spTrack'), v.track);
    setTitle($('spTrack'), v.track);
    setText($('spArtist'), v.artist);
    setText($('spUri'), v.uri);
    setTitle($('spUri'), v.uri);
    renderSpotifyPills(section);
  }

  function renderSpotifyPills(section) {
    const sig = dockSignature(section, spotifySelected);
    if (sig === spotifyDockSig) return;
    spotifyDockSig = sig;
    const row = $('spPills');
    const pills = quickJumpPills(section, spotifySelected);
    row.hidden = pills.length === 0;
    row.replaceChildren(...pills.map((p) => {
      const b = el('button', 'sp-pill' + (p.active ? ' active' : '') + (p.kind === 'main' ? ' main' : ''), p.label);
      b.type = 'button';
      if (p.kind === 'sub') b.title = p.uri;
      b.addEventListener('click', () => chooseSpotifyPill(section, p));
      return b;
    }));
  }

  function chooseSpotifyPill(section, pill) {
    if (pill.kind === 'main') {
      spotifySelected = null;
      spotifyDockSig = '';
      if (section.spotifyURI) {
        postJSON('/api/spotify/open-playlist', { uri: section.spotifyURI, label: mainPlaylistLabel(section), autoPlay: false });
      } else if (state) {
        renderSpotifyDock(state);
      }
      return;
    }
    spotifySelected = { uri: pill.uri, label: pill.label };
    spotifyDockSig = '';
    if (state) renderSpotifyDock(state);
    postJSON('/api/spotify/open-playlist', { uri: pill.uri, label: pill.label, autoPlay: false });
  }

  function openSpotifyFromDock(play) {
    if (!state) return;
    const section = spotifySectionOf(state);
    if (!section) return;
    postJSON('/api/spotify/open-playlist', openRequest(section, spotifySelected, play));
  }

  // The slot's screen rectangle, or null when the slot is hidden or too small to dock in.
  function computeDockSlotScreenRect() {
    const slot = $('spotifySlot');
    if (!slot) return null;
    const r = slot.getBoundingClientRect();
    return dockRect({
      slot: { left: r.left, top: r.top, width: r.width, height: r.height },
      screenX: window.screenX, screenY: window.screenY, screenLeft: window.screenLeft, screenTop: window.screenTop,
      outerWidth: window.outerWidth, innerWidth: window.innerWidth,
      outerHeight: window.outerHeight, innerHeight: window.innerHeight,
    });
  }

  function dockSpotifyIntoSlot() {
    const rect = computeDockSlotScreenRect();
    if (!rect) return;
    postJSON('/api/spotify/dock', rect);
  }

  // The "Edit Playlist" button: the set-up wizard's music sources step.
  function openSpotifyPlaylistEditor() {
    WeddingWizard.openWeddingWizard(projectIsOpen() ? 'edit' : 'create', 3);
  }

  // ---- Float Spotify ----

  function renderFloatButton(s) {
    const btn = $('floatSpotifyBtn');
    setHidden(btn, false);
    if (spotifyFloatBusy) return;
    const v = floatButtonView(s.spotify);
    btn.classList.toggle('lit', v.lit);
    setText(btn, v.text);
    setTitle(btn, v.tooltip);
  }

  async function pressFloatSpotify() {
    if (spotifyFloatBusy || !state) return;
    const wantOn = !(state.spotify && state.spotify.floating);
    const btn = $('floatSpotifyBtn');
    spotifyFloatBusy = true;
    btn.disabled = true;
    setText(btn, floatBusyText(wantOn));
    try {
      await postJSON('/api/spotify/float', { enabled: wantOn });
    } finally {
      spotifyFloatBusy = false;
      btn.disabled = false;
      if (state) render(state);
    }
  }

  // ---- the companion dialog ----

  function spotifyModalOpen() {
    return isOpenDialog($('spotifyModal'));
  }

  function showVaultPassword(show) {
    $('spVaultPassword').type = show ? 'text' : 'password';
    $('spShowPassword').textContent = show ? 'Hide' : 'Show';
  }

  // Each opening starts with the password masked, whatever the last one left.
  async function openSpotifyModal() {
    openModal('spotifyModal');
    showVaultPassword(false);
    setText($('spVaultMsg'), '');
    $('spVaultMsg').className = 'sp-vault-msg';
    if (state) renderSpotifyModalStatus(state);
    postJSON('/api/spotify/refresh');
    try {
      const res = await fetch('/api/spotify/vault', { cache: 'no-store' });
      if (!res.ok) return;
      const v = await res.json();
      $('spVaultEmail').value = (v && v.email) || '';
      $('spVaultPassword').value = (v && v.password) || '';
    } catch (_) {
      // a failed read leaves the fields as they are
    }
  }

  // Every render: the float button, and the companion dialog while it is open.
  function renderSpotifyModalStatus(s) {
    renderFloatButton(s);
    if (!spotifyModalOpen()) return;
    const rows = modalStatusRows(s.spotify);
    const list = $('spStatusRows');
    if (list.children.length !== rows.length) {
      list.replaceChildren(...rows.map(() => {
        const row = el('div', 'sp-status-row');
        row.append(el('span', 'sp-status-key'), el('span'));
        return row;
      }));
    }
    rows.forEach(([label, value, tone], i) => {
      const row = list.children[i];
      setText(row.children[0], label);
      setText(row.children[1], value);
      const cls = 'sp-status-val' + (tone ? ' ' + tone : '');
      if (row.children[1].className !== cls) row.children[1].className = cls;
    });
    const auto = $('spAutoLaunch');
    if (!autoLaunchHold.holds()) auto.checked = !!(s.spotify && s.spotify.autoLaunch);
  }

  function flashText(btn, text, ms) {
    const before = btn.dataset.label || btn.textContent;
    btn.dataset.label = before;
    btn.textContent = text;
    clearTimeout(Number(btn.dataset.timer || 0));
    btn.dataset.timer = String(setTimeout(() => {
      btn.textContent = before;
    }, ms));
  }

  function copyField(input, btn) {
    const text = input.value;
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
    flashText(btn, 'Copied!', COPIED_TICK_MS);
  }

  async function saveSpotifyVault() {
    const email = $('spVaultEmail');
    const body = { email: email.value.trim(), password: $('spVaultPassword').value };
    const msg = $('spVaultMsg');
    let res;
    try {
      res = await fetch('/api/spotify/vault', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body), cache: 'no-store',
      });
    } catch (err) {
      showBigError('Could not save Spotify vault credentials: ' + ((err && err.message) || String(err)), null);
      return;
    }
    if (!res.ok) {
      setText(msg, '');
      showBigError('Could not save Spotify vault credentials.', email);
      return;
    }
    setText(msg, 'Saved locally (AES-256 encrypted, excluded from .vcq.json)');
    msg.className = 'sp-vault-msg ok';
  }

  function bind() {
    $('spOpenBtn').addEventListener('click', () => openSpotifyFromDock(false));
    $('spPlayBtn').addEventListener('click', () => openSpotifyFromDock(true));
    $('spDockBtn').addEventListener('click', () => {
      if (state && state.spotify && state.spotify.docked) postJSON('/api/spotify/undock');
      else dockSpotifyIntoSlot();
    });
    $('spDuckBtn').addEventListener('click', () => postJSON('/api/spotify/duck'));
    $('spEditBtn').addEventListener('click', openSpotifyPlaylistEditor);
    $('spLaunchBtn').addEventListener('click', () => postJSON('/api/spotify/launch-compact'));
    $('spSetupBtn').addEventListener('click', openSpotifyModal);
    $('floatSpotifyBtn').addEventListener('click', pressFloatSpotify);

    $('spModalLaunchBtn').addEventListener('click', () => postJSON('/api/spotify/launch-compact'));
    $('spRefreshBtn').addEventListener('click', () => postJSON('/api/spotify/refresh'));
    $('spAutoLaunch').addEventListener('change', (e) => {
      const enabled = e.target.checked;
      autoLaunchHold.run(() => postJSON('/api/spotify/autolaunch', { enabled }));
    });
    $('spCopyEmail').addEventListener('click', (e) => copyField($('spVaultEmail'), e.currentTarget));
    $('spCopyPassword').addEventListener('click', (e) => copyField($('spVaultPassword'), e.currentTarget));
    $('spShowPassword').addEventListener('click', () => showVaultPassword($('spVaultPassword').type === 'password'));
    $('spVaultSave').addEventListener('click', saveSpotifyVault);
  }

  return { bind, renderSpotifyDock, dockSpotifyIntoSlot, forgetSpotifySubPlaylist, openSpotifyModal, renderSpotifyModalStatus };
})();
