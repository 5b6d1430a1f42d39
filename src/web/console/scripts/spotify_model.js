'use strict';
// Pure helpers of the Spotify panel: the dock's texts and buttons, the quick-jump pills, the open
// request, the dock rectangle, the float button, the companion dialog's status rows and the
// section-source editor's requests. No page access; tested by node.

const SPOTIFY_MIN_SLOT = 120;

function spotifySectionOf(s) {
  return (s.sections || []).find((x) => x.name === s.activeSection) || null;
}

function mainPlaylistLabel(section) {
  return (section && section.spotifyLabel) || ((section && section.name) || '') + ' Main Playlist';
}

// The playlist the dock plays: the selected quick-jump pill's, else the section's own.
function activePlaylist(section, selected) {
  const sel = selected && selected.uri ? selected : null;
  return {
    uri: sel ? sel.uri : (section && section.spotifyURI) || '',
    label: sel ? sel.label : mainPlaylistLabel(section),
  };
}

function dockView(section, sp, selected) {
  const status = sp || {};
  const active = activePlaylist(section, selected);
  const name = (section && section.name) || '';
  let badge = 'SPOTIFY NOT RUNNING';
  let badgeKind = 'off';
  if (status.running && status.isPlaying) {
    badge = 'SPOTIFY LIVE \u00B7 PLAYING';
    badgeKind = 'live';
  } else if (status.running) {
    badge = 'SPOTIFY RUNNING \u00B7 READY';
    badgeKind = 'ready';
  }
  let track = status.trackTitle || '';
  if (!track) track = active.uri ? active.label : 'No Spotify playlist linked for ' + name + ' yet';
  let artist = status.trackArtist || '';
  if (!artist) {
    artist = status.running
      ? 'Click "Dock Window Here" or "\u25B6 Play Playlist" above'
      : 'Click "Launch Spotify Compact (0.80x)" below to start Spotify';
  }
  return {
    title: active.label,
    badge, badgeKind, track, artist,
    uri: active.uri || 'Open Edit Playlist to paste a Spotify playlist URL or URI',
    dockText: status.docked ? 'Undock Window' : 'Dock Window Here',
    docked: !!status.docked,
    duckText: status.isDucked ? 'Restore 100% (Ducked 15%)' : 'Duck 15% (Announce)',
    ducked: !!status.isDucked,
  };
}

// The request of "Open / Refresh" (play false) and "▶ Play Playlist" (play true).
function openRequest(section, selected, play) {
  const sel = selected && selected.uri ? selected : null;
  return {
    uri: sel ? sel.uri : (section && section.spotifyURI) || '',
    label: sel ? sel.label : (section && (section.spotifyLabel || section.name)) || '',
    autoPlay: !!play,
  };
}

function dockSignature(section, selected) {
  return JSON.stringify([
    section ? section.name : '', section ? section.spotifyURI || '' : '', section ? section.spotifyLabel || '' : '',
    (section && section.spotifySubPlaylists) || [], (selected && selected.uri) || '',
  ]);
}

// The pill row: none without sub-playlists; else the main pill and one per sub-playlist.
function quickJumpPills(section, selected) {
  const subs = (section && section.spotifySubPlaylists) || [];
  if (subs.length === 0) return [];
  const selUri = (selected && selected.uri) || '';
  const pills = [{ kind: 'main', label: mainPlaylistLabel(section), uri: (section && section.spotifyURI) || '', active: !selUri }];
  for (const sub of subs) {
    pills.push({ kind: 'sub', label: sub.label || '', uri: sub.uri || '', active: !!selUri && sub.uri === selUri });
  }
  return pills;
}

// The dock request for the slot. "client" is the dock area in the page (CSS pixels in the
// viewport, at least 300 × 260): the program places it from its window's real position and scale.
// x, y, width and height are the page's own estimate of it on the screen (page pixels, no scaling:
// the window's position, its frame with all of the height difference above the page and half of
// the width difference at each side, and the slot's place in the page), which the program uses
// when it has no window of its own (a console in a browser). Null when the slot is missing or
// smaller than 120 × 120.
function dockRect(m) {
  if (!m || !m.slot || m.slot.width < SPOTIFY_MIN_SLOT || m.slot.height < SPOTIFY_MIN_SLOT) return null;
  const vertical = Math.max(0, m.outerHeight - m.innerHeight);
  const horizontal = Math.max(0, Math.round((m.outerWidth - m.innerWidth) / 2));
  const wx = m.screenX != null ? m.screenX : (m.screenLeft || 0);
  const wy = m.screenY != null ? m.screenY : (m.screenTop || 0);
  const width = Math.max(300, m.slot.width);
  const height = Math.max(260, m.slot.height);
  return {
    x: Math.round(wx + horizontal + m.slot.left),
    y: Math.round(wy + vertical + m.slot.top),
    width: Math.round(width),
    height: Math.round(height),
    client: { x: m.slot.left, y: m.slot.top, width, height },
  };
}

function floatButtonView(sp) {
  const floating = !!(sp && sp.floating);
  return {
    lit: floating,
    text: floating ? 'Spotify Pinned' : 'Float Spotify',
    tooltip: floating
      ? 'Spotify is pinned Always-on-Top \u2014 click to unpin and minimize out of the way'
      : 'Launch/restore Spotify as a compact Always-on-Top window for live requests',
  };
}

function floatBusyText(wantOn) {
  return wantOn ? 'Opening Spotify...' : 'Minimizing...';
}

// The companion dialog's status rows: [label, value, tone].
function modalStatusRows(sp) {
  const s = sp || {};
  let live = ['Not Running', 'muted'];
  if (s.running) live = [s.isPlaying ? 'Running (Playing)' : 'Running (Paused)', 'good'];
  return [
    ['Spotify Desktop', s.installed ? 'Installed' : 'Not Found', s.installed ? 'good' : 'warn'],
    ['Live Status', live[0], live[1]],
    ['Audio Ducking', s.audioBackend || '\u2014', ''],
    ['Window Docking', s.windowBackend || '\u2014', ''],
  ];
}

// Section-source editor: the source toggle of one card.
function sourceToggleView(section) {
  const spotify = !!section && section.sourceMode === 'spotify';
  const recommended = !!section && !!section.spotifyRecommended && !spotify;
  return {
    spotify,
    recommended,
    spotifyTip: recommended ? '1-click switch to Spotify Companion Mode' : 'Use Spotify playlist for this section',
  };
}

// The request that switches a section's source, its stored playlist unchanged; null when the
// pressed source is the current one.
function sourceSwitchRequest(section, mode) {
  const current = section.sourceMode === 'spotify' ? 'spotify' : 'local';
  if (mode === current) return null;
  return {
    section: section.name,
    sourceMode: mode,
    playlistURI: section.spotifyURI || '',
    label: section.spotifyLabel || '',
    subPlaylists: (section.spotifySubPlaylists || []).map((p) => ({ label: p.label || '', uri: p.uri || '' })),
  };
}

// The request of "Save" from the editor's fields: boxes without an address are left out.
function playlistSaveRequest(name, fields) {
  const subs = [];
  for (const box of fields.boxes || []) {
    const uri = String(box.uri || '').trim();
    if (uri) subs.push({ label: String(box.label || '').trim(), uri });
  }
  return {
    section: name,
    sourceMode: 'spotify',
    playlistURI: String(fields.uri || '').trim(),
    label: String(fields.label || '').trim(),
    subPlaylists: subs,
  };
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = {
    spotifySectionOf, mainPlaylistLabel, activePlaylist, dockView, openRequest, dockSignature, quickJumpPills,
    dockRect, floatButtonView, floatBusyText, modalStatusRows, sourceToggleView, sourceSwitchRequest,
    playlistSaveRequest,
  };
}
