'use strict';
// What the bottom deck and the queue pane's transport buttons show for a snapshot (no DOM).

// format.js is loaded before this file on the page; node tests load it as a module.
const deckFormat = typeof module === 'object' && module && module.exports ? require('./format.js') : { transitionKind, countdownSeconds };

const STOP_ARM_MS = 400;
const DEFAULT_CROSSFADE_SECONDS = 6;

function sectionItem(s, name) {
  return ((s && s.sections) || []).find((x) => x.name === name) || null;
}

function activeSectionItem(s) {
  return sectionItem(s, s && s.activeSection);
}

function crossfadeSecondsOf(s) {
  const v = Number(s && s.audio && s.audio.crossfadeSeconds) || 0;
  return v > 0 ? v : DEFAULT_CROSSFADE_SECONDS;
}

// Which deck the transport steers and its state.
function deckState(s) {
  const a = (s && s.audio) || {};
  const sp = (s && s.spotify) || {};
  const sec = activeSectionItem(s);
  const localRunning = !!(a.isPlaying || a.isPaused);
  const spotifyDeck = !!sec && sec.sourceMode === 'spotify' && !localRunning;
  if (spotifyDeck) {
    return {
      spotifyDeck, localRunning, section: sec,
      playing: !!sp.isPlaying,
      paused: !!(sp.running && sp.trackTitle && !sp.isPlaying),
      fadingOut: !!sp.isFading, fadingIn: false, fadePaused: false,
    };
  }
  return {
    spotifyDeck, localRunning, section: sec,
    playing: !!a.isPlaying,
    paused: !!(a.isPaused || a.isFadePaused),
    fadingOut: !!a.isFadingOut, fadingIn: !!a.isFadingIn, fadePaused: !!a.isFadePaused,
  };
}

function queueRowAt(s, i) {
  const q = (s && s.queue) || [];
  return Number.isInteger(i) && i >= 0 && i < q.length ? q[i] : null;
}

// The now-playing title line.
function nowPlayingTitle(s, d) {
  const a = (s && s.audio) || {};
  const sp = (s && s.spotify) || {};
  if (d.spotifyDeck) {
    if (!sp.running) return 'Spotify Not Running \u2014 Launch Compact or Play Playlist';
    if (sp.trackTitle) return sp.trackArtist ? sp.trackTitle + ' \u2014 ' + sp.trackArtist : sp.trackTitle;
    const label = (d.section && (d.section.spotifyLabel || d.section.name)) || s.activeSection || '';
    return label + ' (Spotify Paused)';
  }
  if (a.isCrossfading && a.incomingTrack) return (a.currentTrack || '') + ' \u2192 ' + a.incomingTrack;
  // An idle player still names the track it last played (also one an auto-pause removed); Play
  // then starts the cursor's row, so that row is what the deck shows.
  if (a.currentTrack && d.localRunning) return a.currentTrack;
  const row = queueRowAt(s, s && s.currentIndex);
  if (row) return row.title;
  return 'No track loaded';
}

// The section the deck speaks of. A section plays in its own mode, so while the player holds a
// local track (playing, paused or fading) it is the section of that track, whichever section is
// shown; otherwise the shown one. `cycle` is the section the badge's click cycles: "" (the active
// section) when nothing is loaded.
function deckSection(s, d) {
  const holds = !!(d && d.localRunning && s && s.playingSection);
  const name = holds ? s.playingSection : (s && s.activeSection) || '';
  return { name, item: sectionItem(s, name), cycle: holds ? name : '' };
}

// The mode badge: label, colour family and tooltip of the deck's section.
function modeBadge(s, d = deckState(s)) {
  const sec = deckSection(s, d).item;
  const label = sec ? sec.transitionMode : ((s && s.audio && s.audio.transitionMode) || '');
  const xf = crossfadeSecondsOf(s);
  const loop = String(label || '').startsWith('Intro Loop');
  return {
    text: loop ? 'Intro Loop 3.5s' : (label || 'Auto-Pause'),
    kind: deckFormat.transitionKind(label),
    tooltip: loop
      ? 'High-Energy Introductions Seamless Loop: 3.5s equal-power crossfade at -15s into 0:20'
      : 'Click to cycle: Auto-Pause / 1s Gap / Crossfade ' + xf + 's',
  };
}

function skipButton(s, d) {
  if (d.spotifyDeck) {
    const sp = (s && s.spotify) || {};
    return { enabled: !!sp.running, tooltip: 'Next Spotify Track' };
  }
  const sec = sectionItem(s, s && s.playingSection);
  const idx = Number.isInteger(s.playingIndex) ? s.playingIndex : -1;
  let enabled = false;
  if (d.localRunning && idx >= 0 && sec) {
    const count = sec.trackCount | 0;
    enabled = (sec.name === 'Introductions' && count >= 2) || idx + 1 < count;
  }
  return { enabled, tooltip: enabled ? 'Skip to Next Track in Queue' : 'No next track to skip to' };
}

function fadeButton(s, d) {
  const a = (s && s.audio) || {};
  if (d.fadePaused) {
    return { enabled: true, text: 'Fade In', tooltip: 'Resume from paused timestamp and smoothly fade back in over 3 seconds (F or Play)' };
  }
  if (d.fadingOut) {
    const text = !d.spotifyDeck && !a.isFadeHolding ? 'Fading... ' + deckFormat.countdownSeconds(a.fadeOutRemainingSec) + 's' : 'Fading...';
    return { enabled: false, text, tooltip: 'Fading out over 7 seconds...' };
  }
  if (d.fadingIn) return { enabled: false, text: 'Fading In', tooltip: 'Fading back in over 3 seconds...' };
  if (d.playing) {
    return { enabled: true, text: 'Fade 7s', tooltip: 'Smooth 7-second Announcement Fade Out (F) \u2014 pauses for Fade In if >40s left, or cues next track' };
  }
  return { enabled: false, text: 'Fade 7s', tooltip: 'Smooth 7-second Announcement Fade Out / Fade In (F)' };
}

function stopEnabled(s, d) {
  if (d.spotifyDeck) return !!(s.spotify && s.spotify.isPlaying);
  return d.playing || d.paused;
}

function startQueueButton(s) {
  const a = (s && s.audio) || {};
  if (a.isPlaying) return { enabled: false, text: '\u25CF Queue Running', tooltip: 'Playback is running \u2014 use bottom transport controls to pause, skip, fade, or stop' };
  if (a.isPaused) return { enabled: false, text: '\u275A\u275A Queue Paused', tooltip: 'Playback is paused \u2014 use bottom Play to resume or Stop before restarting queue' };
  const has = ((s && s.queue) || []).length > 0;
  return { enabled: has, text: '\u25B6 Start Queue', tooltip: has ? 'Start playing from the top song in this queue' : 'Add audio files to start the queue' };
}

function fadeHoldButton(s) {
  const a = (s && s.audio) || {};
  const idle = 'Smoothly fade out over 8 seconds, pause, and hold the queue in place for a live Spotify request';
  if (a.isFadeHolding) {
    const n = deckFormat.countdownSeconds(a.fadeHoldRemainingSec);
    return { enabled: false, text: 'Fading... ' + n + 's', tooltip: 'Fading out (' + n + 's remaining) \u2014 will pause & hold queue for live request' };
  }
  if (a.isPlaying && !a.isFadingOut) return { enabled: true, text: 'Fade & Hold', tooltip: idle };
  return { enabled: false, text: 'Fade & Hold', tooltip: idle };
}

// Seek slider and times.
function seekView(s) {
  const a = (s && s.audio) || {};
  const localRunning = !!(a.isPlaying || a.isPaused);
  let duration = localRunning ? Number(a.durationSec) || 0 : 0;
  if (!(duration > 0)) {
    const row = queueRowAt(s, s && s.currentIndex);
    if (row) duration = Number(row.durationSec) || 0;
  }
  const elapsed = Math.max(0, Number(a.elapsedSec) || 0);
  const remaining = Math.max(0, duration - elapsed);
  const known = duration > 0;
  let warn = '';
  if (a.isPlaying && known) {
    if (remaining <= 10) warn = 'red';
    else if (remaining <= 30) warn = 'amber';
  }
  return { duration, elapsed, remaining, max: known ? duration : 100, value: known ? Math.min(elapsed, duration) : 0, warn };
}

// The auto-remove switch: the snapshot's flag, live mode when absent, on before any snapshot.
function autoRemoveOn(s) {
  if (!s) return true;
  if (typeof s.autoRemovePlayed === 'boolean') return s.autoRemovePlayed;
  return !!s.isLiveMode;
}

// Two presses within STOP_ARM_MS stop; the first arms, a later first press re-arms.
class StopGuard {
  constructor() {
    this.armedAt = null;
  }
  // Returns true when this press should send the stop.
  press(now) {
    if (this.armedAt !== null && now - this.armedAt <= STOP_ARM_MS) {
      this.armedAt = null;
      return true;
    }
    this.armedAt = now;
    return false;
  }
  disarm() {
    this.armedAt = null;
  }
  armed() {
    return this.armedAt !== null;
  }
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = {
    deckState, deckSection, nowPlayingTitle, modeBadge, skipButton, fadeButton, stopEnabled, startQueueButton,
    fadeHoldButton, seekView, autoRemoveOn, crossfadeSecondsOf, StopGuard, STOP_ARM_MS,
  };
}
