'use strict';
// Pure text helpers of the console page (no DOM); node tests load them through `module`.

function pad2(n) {
  return String(n).padStart(2, '0');
}

// "mm:ss"; minutes are not wrapped at 60 so a long mix still reads in minutes.
function fmtTime(seconds) {
  const v = Number(seconds);
  const whole = Number.isFinite(v) && v > 0 ? Math.floor(v) : 0;
  return pad2(Math.floor(whole / 60)) + ':' + pad2(whole % 60);
}

// A leading track number: one to three digits, then separators with optional spaces around them.
const TRACK_NUMBER_PREFIX = /^\s*\d{1,3}(?:\s*[._)\-\u2013\u2014])+\s*/;

// The queue's display title: the file title without its track number (unless nothing would
// remain), split at the first " - " after its start into song and artist lines.
function parseDisplayTitle(title) {
  const raw = String(title == null ? '' : title);
  const stripped = raw.replace(TRACK_NUMBER_PREFIX, '');
  const display = stripped.trim() === '' ? raw : stripped;
  const cut = display.indexOf(' - ', 1);
  if (cut > 0) {
    const song = display.slice(0, cut).trim();
    const artist = display.slice(cut + 3).trim();
    if (song !== '' && artist !== '') return { display, song, artist };
  }
  return { display, song: display, artist: '' };
}

// Colour family of a transition label, tested in this order.
function transitionKind(label) {
  const l = String(label || '');
  if (l.startsWith('Intro Loop')) return 'loop';
  if (l.startsWith('Crossfade')) return 'xfade';
  if (l === '1s Gap') return 'gap';
  return 'pause';
}

// The timeline's compact tag for a transition label ("Crossfade 6s" -> "6s Fade").
function compactTransition(label) {
  const l = String(label || '');
  if (l === '' || l === 'Auto-Pause') return 'Pause';
  if (l === '1s Gap') return '1s Gap';
  if (l.startsWith('Intro Loop')) return 'Loop';
  if (l.startsWith('Crossfade')) {
    const m = /^Crossfade\s*(\d+(?:\.\d+)?)\s*s\b/.exec(l);
    if (m) return m[1] + 's Fade';
  }
  return l;
}

// Remaining seconds as the whole seconds a countdown shows: raised, at least 1.
function countdownSeconds(remaining) {
  const v = Number(remaining);
  return Math.max(1, Number.isFinite(v) ? Math.ceil(v) : 1);
}

// Fraction of a slider as a percentage, clamped to 0..100.
function sliderPercent(value, min, max) {
  const span = Number(max) - Number(min);
  if (!(span > 0)) return 0;
  const p = ((Number(value) - Number(min)) / span) * 100;
  if (!Number.isFinite(p)) return 0;
  return Math.min(100, Math.max(0, p));
}

function trackCountText(n) {
  return n === 1 ? '1 track' : n + ' tracks';
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = { fmtTime, parseDisplayTitle, transitionKind, compactTransition, countdownSeconds, sliderPercent, trackCountText };
}
