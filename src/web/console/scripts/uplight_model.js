'use strict';
// Rules of the uplights controller (no DOM): the shown record, fade speeds, channel profiles and
// footprints, presets, the texts of the header button and the master switch, and the local
// evaluation of the wall wash that shows a drag at once, before the program answers.

const UplightModel = (() => {
  const C = typeof LightColors !== 'undefined' ? LightColors : require('./light_colors.js');

  // Seconds of one breathing cycle for fade speeds 1..10; the program's uplight renderer uses the
  // same table.
  const UPLIGHT_FADE_CYCLES = [16.0, 12.5, 9.0, 6.5, 5.2, 4.2, 3.4, 2.8, 2.4, 2.0];
  const FADE_WORDS = ['Very Slow', 'Very Slow', 'Slow', 'Medium', 'Medium', 'Upbeat', 'Upbeat', 'Fast', 'Fast', 'Brisk'];

  const DEFAULTS = {
    enabled: true, colorHex: '#FFF2D9', brightness: 60, mode: 'sync_scenes', fadeSpeed: 4,
    obeyBlackout: true, startAddress: 100, profile: '6ch_rgbawuv',
  };

  const PROFILES = [
    { value: '3ch_rgb', label: '3-Ch RGB', channels: 3, choice: '3-Ch RGB (R, G, B)' },
    { value: '4ch_rgba', label: '4-Ch RGBA', channels: 4, choice: '4-Ch RGBA (R, G, B, Amber)' },
    { value: '4ch_rgbw', label: '4-Ch RGBW', channels: 4, choice: '4-Ch RGBW (R, G, B, White)' },
    { value: '6ch_rgbawuv', label: '6-Ch RGBAW+UV', channels: 6, choice: '6-Ch RGBAW+UV' },
  ];

  const PRESETS = [
    { hex: '#FFF2D9', name: 'Warm White' },
    { hex: '#F5A623', name: 'Amber Gold' },
    { hex: '#F7E3C3', name: 'Champagne' },
    { hex: '#F6C1D1', name: 'Blush Pink' },
    { hex: '#C81D3A', name: 'Deep Red' },
    { hex: '#1D4ED8', name: 'Royal Blue' },
    { hex: '#7B2CFF', name: 'Purple' },
    { hex: '#9CAF88', name: 'Sage Green' },
  ];

  const MODES = [
    { value: 'static', label: 'Static Hold', title: 'Holds chosen uplight color and brightness steadily all night, ignoring main dance-floor scenes' },
    { value: 'slow_fade', label: 'Slow Fade', title: 'Smoothly breathes between ~35% and 100% of Uplight Brightness at your chosen Fade Speed' },
    { value: 'sync_scenes', label: 'Sync with Scenes', title: 'Follows active main scenes (Dinner, Slow Dance, Dance Groove/Party, UV Glow, Whiteout 5s)' },
  ];

  function fadeIndex(speed) {
    const n = Number(speed);
    if (!Number.isFinite(n)) return 3;
    const i = Math.round(n);
    return i >= 1 && i <= 10 ? i - 1 : 3;
  }

  function fadeCycleSeconds(speed) {
    return UPLIGHT_FADE_CYCLES[fadeIndex(speed)];
  }

  // "Medium · 6.5s": whole seconds without decimals, else one decimal.
  function fadeSpeedLabel(speed) {
    const i = fadeIndex(speed);
    const secs = UPLIGHT_FADE_CYCLES[i];
    return FADE_WORDS[i] + ' \u00b7 ' + (Number.isInteger(secs) ? String(secs) : secs.toFixed(1)) + 's';
  }

  function profileOf(value) {
    return PROFILES.find((p) => p.value === value) || PROFILES[PROFILES.length - 1];
  }

  // First and last DMX channel of the uplights.
  function footprint(rec) {
    const first = Math.trunc(Number(rec.startAddress) || 0);
    return { first, last: first + profileOf(rec.profile).channels - 1 };
  }

  function footprintBadge(rec) {
    const f = footprint(rec);
    return 'd' + pad3(f.first) + ' \u00b7 Ch ' + pad3(f.first) + '\u2013' + pad3(f.last);
  }

  function pad3(n) {
    return String(Math.trunc(Number(n) || 0)).padStart(3, '0');
  }

  // The program's record as the dialog shows it.
  function fromProgram(u) {
    const src = u && typeof u === 'object' ? u : {};
    const b = Number(src.brightness);
    const fs = Number(src.fadeSpeed);
    const addr = Number(src.startAddress);
    return {
      enabled: !!src.enabled,
      colorHex: C.normalHex(src.colorHex || DEFAULTS.colorHex),
      brightness: Number.isFinite(b) && src.brightness !== null ? Math.min(100, Math.max(0, Math.round(b))) : DEFAULTS.brightness,
      mode: typeof src.mode === 'string' && src.mode !== '' ? src.mode : DEFAULTS.mode,
      fadeSpeed: Number.isFinite(fs) && src.fadeSpeed !== null ? Math.min(10, Math.max(1, Math.round(fs))) : DEFAULTS.fadeSpeed,
      obeyBlackout: src.obeyBlackout !== false,
      startAddress: Number.isFinite(addr) && addr > 0 ? Math.trunc(addr) : DEFAULTS.startAddress,
      profile: typeof src.profile === 'string' && src.profile !== '' ? src.profile : DEFAULTS.profile,
    };
  }

  // A typed start address: a whole number within 1..500, below 1 or not a number counting as 1.
  function clampAddress(text) {
    const n = Math.trunc(Number(String(text).trim()));
    if (!Number.isFinite(n) || n < 1) return 1;
    return Math.min(500, n);
  }

  function colorName(hex) {
    const norm = C.normalHex(hex);
    const preset = PRESETS.find((p) => p.hex === norm);
    return preset ? preset.name : C.describePastelColor(norm);
  }

  function headerButton(rec) {
    if (!rec.enabled) return { active: false, title: 'Uplights OFF \u2014 click to open independent room/booth uplights controller' };
    return {
      active: true,
      title: 'Uplights ON (' + profileOf(rec.profile).label + ' @ d' + pad3(rec.startAddress) + ', ' + rec.brightness + '%) \u2014 click to adjust',
    };
  }

  function statusLine(rec) {
    if (!rec.enabled) return 'Off \u2014 uplight DMX channels are idle';
    const f = footprint(rec);
    return 'Active \u2014 ' + profileOf(rec.profile).label + ' @ d' + pad3(f.first) + ' (Ch ' + pad3(f.first) + '\u2013' + pad3(f.last) + ') at ' + rec.brightness + '%';
  }

  function modeLabel(mode) {
    const m = MODES.find((x) => x.value === mode);
    return m ? m.label : 'Static Hold';
  }

  // What the wall shows, evaluated on the page from the shown record. `ctx`: scene, whiteout,
  // blackout (the main lights), t (page clock in seconds), fadePhase (radians).
  function localOutput(rec, ctx) {
    const rgb = C.hexToRgb(rec.colorHex) || [255, 242, 217];
    const out = { lit: false, r: rgb[0], g: rgb[1], b: rgb[2], intensity: 0, isUV: false, whiteout: false, blackout: false };
    if (!rec.enabled) return out;
    if (ctx.blackout && rec.obeyBlackout) return { ...out, blackout: true };
    const b = Math.min(1, Math.max(0, (Number(rec.brightness) || 0) / 100));
    const sync = rec.mode === 'sync_scenes';
    if (b <= 0 && !(sync && ctx.whiteout)) return out;
    let color = rgb;
    let scale = b;
    const t = Number(ctx.t) || 0;
    if (rec.mode === 'slow_fade') {
      scale = b * (0.35 + 0.65 * (0.5 + 0.5 * Math.sin(Number(ctx.fadePhase) || 0)));
    } else if (sync) {
      if (ctx.whiteout) {
        color = [255, 255, 255];
        scale = 1;
        out.whiteout = true;
      } else {
        switch (ctx.scene || 'Dinner / Warm') {
          case 'Dinner / Warm': scale = b * 0.88; break;
          case 'Slow Dance': scale = b * (0.72 + 0.28 * (0.5 + 0.5 * Math.sin(0.55 * t))); break;
          case 'Dance \u2014 Groove': color = C.hsvToRgb((28 * t) % 360, 0.8, 1.0); scale = b * 0.92; break;
          case 'Dance \u2014 Party': color = C.hsvToRgb((62 * t) % 360, 0.96, 1.0); scale = b * (0.82 + 0.18 * Math.sin(4.6 * t)); break;
          case 'UV Glow': color = [123, 44, 255]; out.isUV = true; break;
          default: break;
        }
      }
    }
    scale = Math.min(1, Math.max(0, scale));
    return { ...out, r: color[0], g: color[1], b: color[2], intensity: scale, lit: scale > 0.001 };
  }

  // The program's live output as the drawing uses it, or null when it is missing or unusable.
  function programOutput(live, uplights, shown) {
    if (!live || typeof live !== 'object') return null;
    const num = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
    const src = uplights && typeof uplights === 'object' ? uplights : shown;
    return {
      lit: !!live.lit, r: num(live.r), g: num(live.g), b: num(live.b),
      intensity: Math.min(1, Math.max(0, num(live.intensity))),
      isUV: !!live.isUV, whiteout: !!live.whiteout, blackout: !!live.blackout,
      enabled: !!src.enabled, mode: src.mode || shown.mode,
    };
  }

  // The status badge of the drawing.
  function vizBadge(out, enabled, mode) {
    if (!enabled) return { text: 'OFF', kind: 'off' };
    if (out.blackout) return { text: 'BLACKOUT', kind: 'blackout' };
    if (out.whiteout) return { text: 'WHITEOUT \u00b7 100%', kind: 'whiteout' };
    const tag = out.isUV ? 'UV GLOW' : mode === 'slow_fade' ? 'SLOW FADE' : mode === 'sync_scenes' ? 'SYNC' : 'STATIC';
    return { text: tag + ' \u00b7 ' + Math.round(out.intensity * 100) + '%', kind: out.lit ? 'lit' : 'dark' };
  }

  return {
    UPLIGHT_FADE_CYCLES, DEFAULTS, PROFILES, PRESETS, MODES, fadeCycleSeconds, fadeSpeedLabel, profileOf, footprint,
    footprintBadge, fromProgram, clampAddress, colorName, headerButton, statusLine, modeLabel, localOutput, programOutput,
    vizBadge,
  };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = UplightModel;
}
