'use strict';
// Pure rules of the TV Display panel (no DOM): what the snapshot's boothTV block shows, the
// bounds and steps of the bezel controls, and where the floating visual picker may sit.

const TV_REACT_RANGE = { min: 25, max: 250 };
const TV_BRIGHT_RANGE = { min: 20, max: 100 };
const TV_SPEED_RANGE = { min: 0.25, max: 4.0 };
const TV_STEP = 5;
const TV_DEFAULT_COLORS = { primary: '#F5C2D1', secondary: '#9AC2EA' };
const TV_PICKER_SIZE = { dance: { w: 740, h: 265 }, romance: { w: 540, h: 265 } };
const TV_PICKER_HOME = { left: 14, top: 36 };

function tvClamp(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

function isPositiveNumber(v) {
  return typeof v === 'number' && Number.isFinite(v) && v > 0;
}

// HDMI status button and the send button.
function tvHdmiView(tv) {
  const connected = !!tv.hdmiConnected;
  const summary = typeof tv.monitorSummary === 'string' ? tv.monitorSummary : '';
  return {
    connected,
    statusText: summary || (connected ? 'HDMI Ready' : 'Single Display'),
    sendText: tv.enabled ? 'Stop HDMI TV' : 'Send to HDMI TV',
    live: !!tv.enabled,
  };
}

// Which mode buttons are marked, the colour-match light, the slideshow note and the fit toggle.
function tvModeView(tv) {
  const graphic = tv.mode === 'graphic' && !tv.useCustomGraphic;
  const colorMatch = tv.graphicStyle === 'wedding_color_match';
  const count = Number(tv.slideshowCount) || 0;
  const seconds = Number(tv.slideSeconds) || 6;
  return {
    floral: graphic && !colorMatch,
    colorMatch: graphic && colorMatch,
    slideshow: tv.mode === 'slideshow',
    dance: tv.mode === 'dance',
    romance: tv.mode === 'romance',
    colorMatchLight: tv.primaryColor || '#38bdf8',
    slideshowNote: count > 0 ? count + ' photos \u00b7 ' + seconds + 's' : 'Set in Setup',
    fill: tv.fitMode === 'cover',
  };
}

// Which bezel controls apply: REACT only to dance without an override, BRIGHT unless blacked out,
// SPEED to the visual modes without an override.
function tvControlsApply(tv) {
  const override = tv.screenOverride || '';
  const visual = tv.mode === 'dance' || tv.mode === 'romance';
  return {
    react: tv.mode === 'dance' && override === '',
    bright: override !== 'blackout',
    speed: visual && override === '',
  };
}

// The value a poll shows for reactivity or brightness, or null to keep the shown one.
function tvPolledPercent(value, range) {
  if (!isPositiveNumber(value)) return null;
  return tvClamp(Math.round(value), range.min, range.max);
}

// A step of a percent control; the same value back means nothing is to be sent.
function tvStepPercent(current, delta, range) {
  return tvClamp(current + delta, range.min, range.max);
}

function tvStepBounds(value, range) {
  return { minusDisabled: value <= range.min, plusDisabled: value >= range.max };
}

function tvSpeedValue(speed) {
  return isPositiveNumber(speed) ? speed : 1.0;
}

// "1.0x" for whole factors, otherwise up to two decimals ("1.25x", "3.9x").
function tvSpeedText(speed) {
  const v = tvSpeedValue(speed);
  if (Number.isInteger(v)) return v.toFixed(1) + 'x';
  return String(Math.round(v * 100) / 100) + 'x';
}

// The speed a "−" (dir −1) or "+" (dir +1) press posts: a quarter step, on the quarter grid.
function tvSpeedStep(speed, dir) {
  const next = Math.round((tvSpeedValue(speed) + 0.25 * dir) * 4) / 4;
  return tvClamp(next, TV_SPEED_RANGE.min, TV_SPEED_RANGE.max);
}

function tvSpeedBounds(speed) {
  const v = tvSpeedValue(speed);
  return { minusDisabled: v <= TV_SPEED_RANGE.min, plusDisabled: v >= TV_SPEED_RANGE.max };
}

function tvPresetList(tv, category) {
  const list = category === 'romance' ? tv.romancePresets : tv.dancePresets;
  return Array.isArray(list) ? list : [];
}

function tvChosenPreset(tv, category) {
  return category === 'romance' ? tv.romancePreset : tv.dancePreset;
}

// The on-air label under the preview.
function tvOnAirView(tv) {
  let label;
  switch (tv.mode) {
    case 'graphic':
      if (tv.useCustomGraphic) label = 'CUSTOM GRAPHIC';
      else label = tv.graphicStyle === 'wedding_color_match' ? 'WEDDING COLOR MATCH' : 'PETALGRACE';
      break;
    case 'slideshow':
      label = 'SLIDESHOW';
      break;
    case 'dance':
    case 'romance': {
      const chosen = tvChosenPreset(tv, tv.mode);
      const preset = tvPresetList(tv, tv.mode).find((p) => p && p.id === chosen);
      const head = tv.mode === 'dance' ? 'DANCE' : 'ROMANCE';
      label = preset ? head + ' \u00b7 ' + String(preset.name || '').toUpperCase() : head;
      break;
    }
    default:
      label = 'PETALGRACE';
  }
  return { text: (tv.enabled ? 'ON AIR \u00b7 ' : '') + label, live: !!tv.enabled };
}

function tvPickerTitle(category) {
  return category === 'romance' ? 'Romance Mode \u2014 6 Visuals' : 'Dance Mode \u2014 10 Audio-Reactive Visuals';
}

function tvPickerAccent(preset, category) {
  return (preset && preset.accent) || (category === 'romance' ? '#f472b6' : '#1db954');
}

function tvPickerColors(tv) {
  return {
    primary: tv.primaryColor || TV_DEFAULT_COLORS.primary,
    secondary: tv.secondaryColor || TV_DEFAULT_COLORS.secondary,
  };
}

// The refresh of an open picker: which tile is marked and what its pill says, the auto-cycle
// button, and the Show Names box (romance only).
function tvPickerView(tv, category) {
  const auto = category === 'romance' ? !!tv.romanceAutoCycle : !!tv.danceAutoCycle;
  return {
    selected: tvChosenPreset(tv, category) || '',
    pill: tv.mode === category ? 'LIVE' : 'SELECTED',
    autoCycle: auto,
    autoText: 'Auto-Cycle (60s): ' + (auto ? 'ON' : 'OFF'),
    showNamesVisible: category === 'romance',
    showNames: tv.romanceShowNames !== false,
  };
}

// Keeps the picker inside the window: 6 px from the sides and the bottom, below the menu bar.
function tvPickerPosition(pos, panelW, panelH, winW, winH) {
  const p = pos || TV_PICKER_HOME;
  const left = Math.max(6, Math.min(p.left, winW - panelW - 6));
  const top = Math.max(30, Math.min(p.top, winH - panelH - 6));
  return { left, top };
}

// The graphic options the style buttons render with: the reply's Booth TV values, the couple and
// date falling back to the open project's.
function tvGraphicOptions(tv, project) {
  const p = project || {};
  return {
    graphicStyle: tv.graphicStyle || 'petalgrace',
    coupleText: (tv.coupleText || '').trim() || p.name || '',
    weddingDate: (tv.weddingDate || '').trim() || p.weddingDate || '',
    primaryColor: tv.primaryColor || TV_DEFAULT_COLORS.primary,
    secondaryColor: tv.secondaryColor || TV_DEFAULT_COLORS.secondary,
    originalFlowers: !!tv.originalFlowers,
    showWeddingDate: tv.showWeddingDate !== false,
    nameSizePercent: isPositiveNumber(tv.nameSizePercent) ? tv.nameSizePercent : 100,
    fontStyle: tv.fontStyle || 'classic_script',
    nameLayout: tv.nameLayout || 'stacked',
    connector: tv.connector || '&',
  };
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = {
    TV_REACT_RANGE, TV_BRIGHT_RANGE, TV_SPEED_RANGE, TV_STEP, TV_PICKER_SIZE, tvHdmiView, tvModeView, tvControlsApply,
    tvPolledPercent, tvStepPercent, tvStepBounds, tvSpeedText, tvSpeedStep, tvSpeedBounds,
    tvOnAirView, tvPickerTitle, tvPickerAccent, tvPickerColors, tvPickerView, tvPickerPosition, tvGraphicOptions,
    tvPresetList,
  };
}
