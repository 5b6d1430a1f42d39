'use strict';
// The set-up wizard's rules (no DOM): colour slots on the pastel wheel and the catalogue, the
// catalogue's tabs and search, the graphic options and the set-up request, the lines the steps
// show, step navigation, the readiness summary and the key of the automatic first graphic.

const WizardModel = (() => {
  const LC = typeof LightColors !== 'undefined' ? LightColors : require('./light_colors.js');

  const STEP_COUNT = 6;
  const STEP_TITLES = ['Couple & Colors', 'Booth TV Display', 'Music Folders (1\u20139)', 'Introductions',
    'SFX Buttons (1\u20136)', 'Readiness Summary'];
  const DEFAULT_PRIMARY = { hex: '#F5C2D1', label: 'PK-04 Blush Pink' };
  const DEFAULT_SECONDARY = { hex: '#9AC2EA', label: 'BL-06 Hydrangea Blue' };
  const DEFAULT_WHEEL = { h: 342, s: 0.21, v: 0.96 };
  const MIN_VALUE = 0.12;
  const DEFAULT_COUPLE = 'Corwin & Liesel';
  const NAME_REQUIRED = "Please fill out the couple's name before continuing.";
  const FONT_STYLES = ['classic_script', 'dancing', 'alex_brush', 'corinthia', 'tangerine'];
  const NAME_LAYOUTS = ['stacked', 'horizontal', 'slanted'];
  const STYLE_TITLES = { petalgrace: 'Petalgrace', wedding_color_match: 'Wedding Color Match' };
  const FAMILY_SHORT = {
    'Blushes & Pinks': 'Pinks',
    'Baby, Dusty & Royal Blues': 'Blues',
    'Sages & Greens': 'Greens',
    'Lavenders & Plums': 'Lavenders',
    'Reds & Burgundies': 'Reds',
    'Peaches, Corals & Terracottas': 'Peaches',
    'Golds, Champagnes, Ivories & Whites': 'Golds',
  };

  function clamp(v, lo, hi) {
    return Math.min(hi, Math.max(lo, v));
  }

  function text(v) {
    return v == null ? '' : String(v);
  }

  // HSV from whole-number RGB: hue in degrees [0, 360), saturation and value 0..1.
  function rgbToHsv(r, g, b) {
    const R = r / 255;
    const G = g / 255;
    const B = b / 255;
    const max = Math.max(R, G, B);
    const min = Math.min(R, G, B);
    const d = max - min;
    let h = 0;
    if (d > 0) {
      if (max === R) h = 60 * (((G - B) / d) % 6);
      else if (max === G) h = 60 * ((B - R) / d + 2);
      else h = 60 * ((R - G) / d + 4);
    }
    if (h < 0) h += 360;
    return { h, s: max === 0 ? 0 : d / max, v: max };
  }

  function colorLabel(c) {
    return c.code + ' ' + c.name;
  }

  // The catalogue row nearest to `rgb` by the weighted squared distance; the first row wins a tie.
  function closestColor(catalogue, rgb) {
    let best = null;
    let bestD = Infinity;
    for (const c of catalogue || []) {
      const crgb = LC.hexToRgb(c.hex);
      if (!crgb) continue;
      const dr = crgb[0] - rgb[0];
      const dg = crgb[1] - rgb[1];
      const db = crgb[2] - rgb[2];
      const d = 0.30 * dr * dr + 0.59 * dg * dg + 0.11 * db * db;
      if (d < bestD) {
        bestD = d;
        best = c;
      }
    }
    return best;
  }

  // A wheel position picked by the operator: the slot's hex and the nearest catalogue label.
  function slotFromWheel(wheel, catalogue) {
    const rgb = LC.hsvToRgb(wheel.h, wheel.s, wheel.v);
    const hex = LC.rgbHex(rgb[0], rgb[1], rgb[2]);
    const near = closestColor(catalogue, rgb);
    return { hex, label: near ? colorLabel(near) : hex };
  }

  // A slot set from a hex (chip, slot button, eyedropper): the wheel follows it; the label is the
  // one given, else the nearest catalogue colour's. Null for a malformed hex.
  function slotFromHex(hex, label, catalogue) {
    const rgb = LC.hexToRgb(hex);
    if (!rgb) return null;
    const up = LC.rgbHex(rgb[0], rgb[1], rgb[2]);
    const hsv = rgbToHsv(rgb[0], rgb[1], rgb[2]);
    const near = label ? null : closestColor(catalogue, rgb);
    return {
      hex: up,
      label: label || (near ? colorLabel(near) : up),
      wheel: { h: hsv.h, s: hsv.s, v: Math.max(MIN_VALUE, hsv.v) },
    };
  }

  // A press on the disc at (dx, dy) from its centre (y down): hue grows clockwise from the right.
  function wheelPick(dx, dy, radius) {
    let h = (Math.atan2(dy, dx) * 180) / Math.PI;
    if (h < 0) h += 360;
    return { h, s: Math.min(1, Math.hypot(dx, dy) / radius) };
  }

  // A press on the shade bar at `fraction` of its height from the top.
  function shadePick(fraction) {
    return Math.max(MIN_VALUE, 1 - clamp(Number(fraction) || 0, 0, 1));
  }

  function wheelCursor(wheel, radius) {
    const a = (wheel.h * Math.PI) / 180;
    const r = wheel.s * (radius - 2);
    return { x: radius + Math.cos(a) * r, y: radius + Math.sin(a) * r };
  }

  function familyShortName(family) {
    return FAMILY_SHORT[family] || family;
  }

  function familyTabs(families) {
    return [{ key: 'All', label: 'All (200)' }].concat((families || []).map((f) => ({ key: f, label: familyShortName(f) })));
  }

  // Chips shown for the tab and the search text (code, name or hex containing it, any case).
  function filterCatalogue(catalogue, family, query) {
    const q = text(query).trim().toLowerCase();
    return (catalogue || []).filter((c) => {
      if (family && family !== 'All' && c.family !== family) return false;
      if (!q) return true;
      return [c.code, c.name, c.hex].some((v) => text(v).toLowerCase().includes(q));
    });
  }

  function matchLine(hex, catalogue) {
    const rgb = LC.hexToRgb(hex);
    const near = rgb ? closestColor(catalogue, rgb) : null;
    return { hex: text(hex).toUpperCase(), closest: near ? colorLabel(near) : '' };
  }

  // Graphic options as the Booth TV state holds them, read the way the wizard shows them.
  function optionsFromTV(tv) {
    const t = tv || {};
    let font = text(t.fontStyle) || 'classic_script';
    if (font === 'dancing_script') font = 'dancing';
    if (!FONT_STYLES.includes(font)) font = 'classic_script';
    const layout = NAME_LAYOUTS.includes(t.nameLayout) ? t.nameLayout : 'stacked';
    const size = Number(t.nameSizePercent);
    const secs = Number(t.slideSeconds);
    return {
      graphicStyle: t.graphicStyle === 'wedding_color_match' ? 'wedding_color_match' : 'petalgrace',
      originalFlowers: !!t.originalFlowers,
      showWeddingDate: t.showWeddingDate !== false,
      fontStyle: font,
      nameLayout: layout,
      connector: text(t.connector).trim().toLowerCase() === 'and' ? 'and' : '&',
      nameSizePercent: size > 0 ? clamp(Math.round(size), 50, 250) : 100,
      slideSeconds: secs > 0 ? clamp(Math.round(secs), 3, 15) : 6,
    };
  }

  function sliderNumber(v, fallback) {
    const n = Number(v);
    return v === '' || v == null || !Number.isFinite(n) ? fallback : n;
  }

  // The graphic options the composer and the set-up request share.
  function floralOptions(f) {
    return {
      originalFlowers: !!f.originalFlowers,
      showWeddingDate: !!f.showWeddingDate,
      nameSizePercent: sliderNumber(f.nameSizePercent, 100),
      fontStyle: f.fontStyle,
      nameLayout: f.nameLayout,
      connector: f.connector,
    };
  }

  // The record handed to the composer and to the live preview. `f` holds the wizard's fields.
  function graphicOptions(f, tv) {
    return {
      graphicStyle: f.graphicStyle,
      coupleText: text(f.couple).trim() || text(tv && tv.coupleText) || DEFAULT_COUPLE,
      weddingDate: text(f.date).trim(),
      primaryColor: f.primary.hex,
      secondaryColor: f.secondary.hex,
      ...floralOptions(f),
    };
  }

  // The set-up request the program stores.
  function setupRequest(f, createNew) {
    return {
      createNew: !!createNew,
      name: text(f.couple).trim(),
      weddingDate: text(f.date).trim(),
      primaryColorHex: f.primary.hex,
      primaryColorLabel: f.primary.label,
      secondaryColorHex: f.secondary.hex,
      secondaryColorLabel: f.secondary.label,
      syncUplightColor: !!f.syncUplight,
      hasFloralOptions: true,
      ...floralOptions(f),
      graphicStyle: f.graphicStyle,
      slideSeconds: sliderNumber(f.slideSeconds, 6),
    };
  }

  // A save needs a name when it creates, or when a project is open.
  function nameMissing(f, createNew, projectOpen) {
    return (createNew || projectOpen) && text(f.couple).trim() === '';
  }

  function wizardTitle(mode, project) {
    if (mode === 'edit' && project && project.active) return 'Edit Wedding Setup \u2014 ' + text(project.name);
    return mode === 'create' ? 'Create Wedding Project' : 'Wedding Setup';
  }

  // Slot values of an opening: the project's colours in edit mode, each falling back to its default.
  function openingFields(mode, project) {
    const p = mode === 'edit' && project && project.active ? project : null;
    const slot = (hex, label, def) => {
      const rgb = LC.hexToRgb(hex);
      return rgb ? { hex: LC.rgbHex(rgb[0], rgb[1], rgb[2]), label: text(label) || def.label } : { ...def };
    };
    return {
      couple: p ? text(p.name) : '',
      date: p ? text(p.weddingDate) : '',
      primary: p ? slot(p.primaryColorHex, p.primaryColorLabel, DEFAULT_PRIMARY) : { ...DEFAULT_PRIMARY },
      secondary: p ? slot(p.secondaryColorHex, p.secondaryColorLabel, DEFAULT_SECONDARY) : { ...DEFAULT_SECONDARY },
      syncUplight: p ? p.syncUplightColor !== false : true,
    };
  }

  // What leaving `from` for `to` needs: a save (and whether it creates), and whether a failed save
  // keeps the wizard where it is. `via` is "next", "back" or "tab".
  function moveAction(via, from, to, mode) {
    const none = { save: false, create: false, stayOnFail: false };
    if (via === 'back') return none;
    if (via === 'next') {
      if (from === 1) return { save: true, create: mode === 'create', stayOnFail: true };
      if (from === 2) return { save: true, create: false, stayOnFail: false };
      return none;
    }
    if ([2, 3, 6].includes(to) && mode === 'create') return { save: true, create: true, stayOnFail: true };
    if (from === 1 && [2, 3, 6].includes(to)) return { save: true, create: false, stayOnFail: false };
    return none;
  }

  function styleTitle(style) {
    return STYLE_TITLES[style] || STYLE_TITLES.petalgrace;
  }

  function customGraphicInUse(tv) {
    return !!(tv && tv.useCustomGraphic && tv.graphicPath);
  }

  function tvStatusLine(tv, style) {
    const t = tv || {};
    if (customGraphicInUse(t)) return 'Custom Image Active: ' + text(t.graphicName);
    return styleTitle(style) + (t.generatedPath ? ' Active (Saved: wedding_graphic.png)' : ' Active \u2014 auto-saves 1920\u00d71080 PNG');
  }

  function slideshowLine(tv) {
    const n = Number(tv && tv.slideshowCount) || 0;
    return n > 0 ? n + ' photos loaded (' + text(tv.slideshowDir) + ')' : '0 photos loaded';
  }

  function previewHeading(style) {
    return style === 'wedding_color_match' ? 'Live Wedding Color Match Preview (16:9)' : 'Live Petalgrace Preview (16:9)';
  }

  function previewNote(f) {
    const size = ' \u00b7 Size ' + sliderNumber(f.nameSizePercent, 100) + '%';
    if (f.graphicStyle === 'wedding_color_match') return 'Framed monogram matched to ' + f.primary.label + ' (' + f.primary.hex + ')' + size;
    if (f.originalFlowers) return 'Original Blush Pink & Blue Flowers' + size;
    return f.primary.label + ' + ' + f.secondary.label + size;
  }

  function trackCountText(n, removed) {
    const base = n === 1 ? '1 track' : n + ' tracks';
    return removed > 0 ? base + ' (' + removed + ' hidden)' : base;
  }

  function twoDigits(i) {
    return String(i).padStart(2, '0');
  }

  // The readiness summary: rows of [label, value, warning] in two groups, and the total.
  function summary(f, s) {
    const project = (s && s.project) || {};
    const tv = (s && s.boothTV) || {};
    let graphic;
    if (customGraphicInUse(tv)) graphic = 'Custom: ' + text(tv.graphicName);
    else if (f.graphicStyle === 'wedding_color_match') graphic = 'Wedding Color Match (' + f.primary.label + ')';
    else graphic = f.originalFlowers ? 'Petalgrace (Original Pink & Blue)' : 'Petalgrace (Wedding Colors)';
    const photos = Number(tv.slideshowCount) || 0;
    const wedding = [
      { label: 'Couple', value: text(f.couple).trim() || (project.active && text(project.name)) || 'Unsaved Session' },
      { label: 'Date', value: text(f.date).trim() || 'Not set' },
      { label: 'Primary Color', value: f.primary.label, swatch: f.primary.hex },
      { label: 'Secondary Accent', value: f.secondary.label, swatch: f.secondary.hex },
      { label: 'Uplight Color Lock', value: f.syncUplight ? 'Synced to Primary' : 'Manual' },
      { label: 'Booth TV Graphic', value: graphic },
      { label: 'Slideshow Photos', value: photos + ' photos (' + sliderNumber(f.slideSeconds, 6) + 's)', warn: photos === 0 },
    ];
    let tracks = 0;
    let spotify = 0;
    const music = ((s && s.sections) || []).map((sec, i) => {
      const label = twoDigits(i + 1) + '. ' + text(sec.name);
      if (sec.sourceMode === 'spotify') {
        spotify += 1;
        if (sec.spotifyLabel) return { label, value: 'Spotify \u00b7 ' + text(sec.spotifyLabel) };
        if (sec.spotifyURI) return { label, value: 'Playlist Linked' };
        return { label, value: 'Needs Playlist URL', warn: true };
      }
      const n = Number(sec.trackCount) || 0;
      tracks += n;
      return { label, value: n + ' tracks', warn: n === 0 };
    });
    music.push({ label: 'Total Sources', value: tracks + ' MP3s \u00b7 ' + spotify + ' Spotify', total: true });
    return { wedding, music };
  }

  // The automatic first graphic: the options to render when a project is open, no custom graphic
  // shows and none was generated yet, with the key that keeps it to one render per set of values.
  function autoRender(s) {
    const project = s && s.project;
    const tv = (s && s.boothTV) || {};
    if (!project || !project.active || customGraphicInUse(tv) || tv.generatedPath) return null;
    const o = optionsFromTV(tv);
    const opts = {
      graphicStyle: o.graphicStyle,
      coupleText: text(tv.coupleText) || text(project.name),
      weddingDate: text(tv.weddingDate) || text(project.weddingDate),
      primaryColor: text(tv.primaryColor) || DEFAULT_PRIMARY.hex,
      secondaryColor: text(tv.secondaryColor) || DEFAULT_SECONDARY.hex,
      originalFlowers: o.originalFlowers,
      showWeddingDate: o.showWeddingDate,
      nameSizePercent: o.nameSizePercent,
      fontStyle: o.fontStyle,
      nameLayout: o.nameLayout,
      connector: o.connector,
    };
    return { key: JSON.stringify([text(project.rootDir), opts]), options: opts };
  }

  return {
    STEP_COUNT, STEP_TITLES, DEFAULT_PRIMARY, DEFAULT_SECONDARY, DEFAULT_WHEEL, MIN_VALUE, NAME_REQUIRED,
    FONT_STYLES, NAME_LAYOUTS, rgbToHsv, colorLabel, closestColor, slotFromWheel, slotFromHex, wheelPick,
    shadePick, wheelCursor, familyShortName, familyTabs, filterCatalogue, matchLine, optionsFromTV,
    graphicOptions, setupRequest, nameMissing, wizardTitle, openingFields, moveAction, styleTitle,
    customGraphicInUse, tvStatusLine, slideshowLine, previewHeading, previewNote, trackCountText, twoDigits,
    summary, autoRender,
  };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = { WizardModel };
}
