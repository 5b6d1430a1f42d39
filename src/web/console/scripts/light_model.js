'use strict';
// Rules of the Lights pane (no DOM): what each control shows for a `lighting` block, the fixture
// picker's texts and ticking rule, the addresses of Light Setup, and the Custom Mode choices.

const LightModel = (() => {
  const DEFAULT_PROFILE = 'chauvet_gigbar_move_ils';
  const NO_ADAPTER = 'Preview Mode \u2014 No USB-DMX Adapter Connected';
  const BRIGHTNESS_FILL = '#38bdf8';
  const SPEED_FILL = '#a855f7';
  const LAST_FIXTURE_WARNING = 'At least one lighting fixture must remain checked.';
  const LASER_TITLE = 'Persistent safety kill switch: forces laser channels to 0 even in Dance \u2014 Party & UV Glow';

  // Two rows of four; each posts its scene name.
  const SCENES = [
    { scene: 'Dinner / Warm', label: 'Dinner / Warm', accent: '#f59e0b',
      title: 'Warm amber/gold static wash at low-medium brightness (zero movement/effects) \u2014 defaults: 40% Bright, 0% Speed' },
    { scene: 'Slow Dance', label: 'Slow Dance', accent: '#f9a8d4',
      title: 'Soft washes + slow pure white derby dots \u2014 defaults: 50% Bright, 20% Speed' },
    { scene: 'Toasts / Introductions', label: 'Toasts / Intros', accent: '#f8fafc',
      title: 'Clean, static natural white wash for speakers & photography (zero movement/effects) \u2014 defaults: 55% Bright, 0% Speed' },
    { scene: 'Sound', label: 'Sound', accent: '#22c55e',
      title: 'Sound Mode: Beat-synced lighting using your saved Custom Mode settings & the active App/Mic audio source (with 2.5s quiet-floor ambient fallback)' },
    { scene: 'Dance \u2014 Groove', label: 'Dance \u2014 Groove', accent: '#38bdf8',
      title: 'Colorful smooth-fading washes, medium derbies & gentle moving heads \u2014 defaults: 75% Bright, 50% Speed' },
    { scene: 'Dance \u2014 Party', label: 'Dance \u2014 Party', accent: '#d946ef',
      title: 'High-energy washes, derbies, moving heads & lasers \u2014 defaults: 95% Bright, 75% Speed' },
    { scene: 'UV Glow', label: 'UV Glow', accent: '#7b2cff',
      title: 'Full-Bar Party UV / Purple: UV+Blue+Red Pars, Purple Derbies, Sweeping Purple Heads, Strobes & Purple Laser \u2014 defaults: 85% Bright, 60% Speed' },
    { scene: 'Custom', label: 'Customize', accent: '#fb923c', gear: true,
      title: 'Single-click: activate Custom Mode \u00b7 Click \u2699 or double-click: open Custom Mode settings' },
  ];

  const CAPABILITY_KEYS = ['hasMovingHeads', 'hasDerby', 'hasWashPar', 'hasStrobe', 'hasLaser', 'hasUv'];
  const ALL_CAPABILITIES = Object.fromEntries(CAPABILITY_KEYS.map((k) => [k, true]));

  function pad3(n) {
    return String(Math.trunc(Number(n) || 0)).padStart(3, '0');
  }

  function overrideActive(l) {
    return !!(l.blackoutActive || l.whiteoutActive);
  }

  function driverPill(l) {
    return { text: l.driverStatus || NO_ADAPTER, connected: !!l.connected };
  }

  function sceneActive(scene, l) {
    return scene === l.activeScene && !overrideActive(l);
  }

  // The three override buttons, as a snapshot or a stream record shows them.
  function overrideButtons(l) {
    const secs = Number(l.whiteoutRemainingSec);
    return {
      whiteout: l.whiteoutActive
        ? { text: 'Whiteout (' + Math.max(1, Number.isFinite(secs) ? secs : 1) + 's)', active: true }
        : { text: 'Whiteout (5s)', active: false },
      blackout: l.blackoutActive ? { text: 'Blackout: ON', active: true } : { text: 'Blackout', active: false },
      freeze: l.freezeActive ? { text: 'Freeze: ON', active: true } : { text: 'Freeze', active: false },
    };
  }

  function brightnessLabel(v) {
    return Math.round(Number(v) || 0) + '%';
  }

  function speedLabel(v) {
    const n = Math.round(Number(v) || 0);
    if (n <= 20) return 'Slow (' + n + '%)';
    if (n >= 80) return 'Fast (' + n + '%)';
    return n + '%';
  }

  function catalogue(l) {
    return Array.isArray(l.availableFixtures) ? l.availableFixtures : [];
  }

  function catalogueEntry(l, id) {
    return catalogue(l).find((e) => e && e.id === id) || null;
  }

  function activeIds(l) {
    if (Array.isArray(l.activeFixtureIds) && l.activeFixtureIds.length > 0) return l.activeFixtureIds.slice();
    return [l.activeFixtureId || DEFAULT_PROFILE];
  }

  // The entry the pane and the preview describe.
  function activeEntry(l) {
    if (l.activeFixture && typeof l.activeFixture === 'object') return l.activeFixture;
    const first = Array.isArray(l.activeFixtureIds) ? l.activeFixtureIds[0] : l.activeFixtureId;
    return catalogueEntry(l, first) || catalogue(l)[0] || null;
  }

  function capabilities(l) {
    if (l.activeCapabilities && typeof l.activeCapabilities === 'object') return l.activeCapabilities;
    const e = activeEntry(l);
    if (e && e.capabilities && typeof e.capabilities === 'object') return e.capabilities;
    return ALL_CAPABILITIES;
  }

  function laserSwitch(l) {
    if (!capabilities(l).hasLaser) return { text: 'No Laser', cls: 'cap-disabled', title: 'Not available on this fixture', disabled: true };
    if (l.lasersOff) return { text: 'Lasers: OFF', cls: 'safe-off', title: LASER_TITLE, disabled: false };
    return { text: 'Lasers: ON', cls: '', title: LASER_TITLE, disabled: false };
  }

  // The configured fixtures with what the pane shows of each.
  function activeFixtures(l) {
    const list = Array.isArray(l.fixtures) ? l.fixtures : [];
    return list.map((f) => {
      const entry = catalogueEntry(l, f.profile) || {};
      const channels = Number(entry.channels) > 0 ? Number(entry.channels) : Number(f.channels) > 0 ? Number(f.channels) : 51;
      const first = Math.max(1, Math.trunc(Number(f.startAddress) || 1));
      return {
        id: f.id || '', profile: f.profile || '', entry, channels, first, last: first + channels - 1,
        name: f.name || entry.displayName || entry.model || f.profile || '',
        shortName: entry.shortName || entry.model || f.name || '',
        setupNote: f.setupNote || '',
      };
    });
  }

  function fixtureTrigger(l) {
    const fx = activeFixtures(l);
    if (fx.length <= 1) {
      const f = fx[0];
      const entry = (f && f.entry && f.entry.id ? f.entry : activeEntry(l)) || {};
      const text = entry.model || (f && f.name) || '';
      return { text, title: (entry.displayName || text) + ' \u2014 click to check/uncheck fixtures', count: '1 active' };
    }
    return {
      text: fx.length + ' Fixtures: ' + fx.map((f) => f.entry.shortName || f.entry.model || f.name).join(' + '),
      title: 'Active fixtures: ' + fx.map((f) => f.name).join(' + ') + ' \u2014 click to configure',
      count: fx.length + ' active',
    };
  }

  function modeBadge(l) {
    const fx = activeFixtures(l);
    return {
      text: fx.map((f) => f.shortName + ': ' + f.channels + 'Ch @ d' + pad3(f.first)).join('  |  '),
      title: fx.map((f) => f.name + ' -> Ch ' + pad3(f.first) + '\u2013' + pad3(f.last) + ' (d' + pad3(f.first) + ')').join('\n'),
    };
  }

  function previewTitle(l) {
    const e = activeEntry(l) || {};
    const more = activeFixtures(l).length - 1;
    if (more <= 0) return 'Live ' + (e.displayName || '') + ' Preview (' + (e.dmxModeLabel || '') + ')';
    return 'Live ' + (e.displayName || '') + ' Preview (+ ' + more + ' synced fixture' + (more > 1 ? 's' : '') + ')';
  }

  // Rows of the fixture menu: a header whenever the brand changes, then one row per entry.
  function fixtureMenuRows(l) {
    const active = new Map(activeFixtures(l).map((f) => [f.profile, f]));
    const rows = [];
    let brand = null;
    for (const e of catalogue(l)) {
      const b = (e.brand || '').trim() || 'Fixtures';
      if (b !== brand) {
        rows.push({ header: b });
        brand = b;
      }
      const on = active.get(e.id);
      rows.push({
        id: e.id, model: e.model || e.id, badge: e.badge || '', title: e.displayName || e.model || e.id,
        checked: !!on, tag: (Number(e.channels) || 0) + 'Ch' + (on ? ' @ d' + pad3(on.first) : ''),
      });
    }
    return rows;
  }

  // The signature that decides whether the menu is rebuilt.
  function fixtureMenuSignature(l) {
    return JSON.stringify([catalogue(l).map((e) => e.id), activeFixtures(l).map((f) => [f.profile, f.first, f.channels])]);
  }

  // Ticking or unticking one profile; the last one cannot go.
  function toggleFixture(l, id, checked) {
    const ids = activeIds(l);
    if (checked) {
      if (!ids.includes(id)) ids.push(id);
      return { ids, refused: false };
    }
    const left = ids.filter((x) => x !== id);
    if (left.length === 0) return { ids, refused: true };
    return { ids: left, refused: false };
  }

  // Highest start address a fixture of `channels` may take.
  function highestStart(channels) {
    return Math.max(1, 513 - Math.max(1, Number(channels) || 1));
  }

  // A typed start address as the range line shows it: clamped, a non-number counting as 1.
  function typedStart(text, channels) {
    const n = Math.trunc(Number(String(text).trim()));
    const v = String(text).trim() === '' || !Number.isFinite(n) ? 1 : n;
    return Math.min(highestStart(channels), Math.max(1, v));
  }

  // Checks "Save Address": the address to post, or the refusal text.
  function saveAddress(text, channels, modeLabel) {
    const max = highestStart(channels);
    const raw = String(text).trim();
    const n = Number(raw);
    if (raw === '' || !Number.isInteger(n) || n < 1 || n > max) {
      return { error: 'Starting DMX address must be between 1 and ' + max + ' for ' + (modeLabel || 'this fixture') + '.' };
    }
    return { address: n };
  }

  function setupNote(modeShort, address) {
    return 'Set bar to DMX -> ' + modeShort + ' -> Address d' + pad3(address);
  }

  // ----- Custom Mode -----

  const CUSTOM_DEFAULTS = { parTheme: 'rainbow', laserPattern: 1, strobePalette: 'subtle_accent', movingHeadGobo: 'auto' };

  const PAR_THEMES = [
    { value: 'rainbow', label: 'Rainbow', note: 'Automatic multi-color hue cycling across Par 1 & Par 2 (Party Dance default).' },
    { value: 'fade', label: 'Fade', note: 'Smooth, continuous breathing fade using the main wedding color wheel.' },
    { value: 'pulse', label: 'Pulse', note: 'Rhythmic alternating dance pulse using the main wedding color wheel.' },
    { value: 'color', label: 'Color', note: 'Steady full-intensity wash locked to the main wedding color wheel.' },
  ];

  const STROBE_PALETTES = [
    { value: 'off', label: '1. Off', note: 'No strobe' },
    { value: 'subtle_accent', label: '2. Subtle Accent', note: 'Soft pops' },
    { value: 'all_flash', label: '3. All Flash', note: '4 pods sync' },
    { value: 'alternating_pairs', label: '4. Alternating Pairs', note: '1-2 / 3-4' },
    { value: 'left_to_right', label: '5. Left-to-Right Chase', note: '1 \u2192 2 \u2192 3 \u2192 4' },
    { value: 'right_to_left', label: '6. Right-to-Left Chase', note: '4 \u2192 3 \u2192 2 \u2192 1' },
    { value: 'center_out', label: '7. Center-Out', note: '2-3 \u2194 1-4' },
    { value: 'random_sparkle', label: '8. Random Sparkle', note: 'Twinkle' },
    { value: 'double_tap', label: '9. Double-Tap', note: '2\u00d7 blink' },
    { value: 'high_energy_burst', label: '10. High-Energy Burst', note: 'Fast burst' },
  ];

  const GOBO_NAMES = ['Dot Ring', 'Pinwheel', 'Tri-Swirl', 'Dot Burst', 'Quad Dots', 'Sound Wave', 'Tri-Rings', 'Swirl Ring', 'Flower'];
  const GOBOS = [
    { value: 'auto', label: 'Auto / Scroll', note: 'Cycle Gobos' },
    { value: 'open', label: 'Open \u00b7 Spot', note: 'Ch 0 \u00b7 Round' },
    ...GOBO_NAMES.map((name, i) => ({ value: 'gobo_' + (i + 1), label: i + 1 + '. ' + name, note: 'Gobo ' + (i + 1) + ' \u00b7 Ch ' + (10 + 7 * i) })),
  ];

  const LASER_NAMES = ['Circle', 'Framed Circle', 'Triangle', 'Square', 'Dashed Square', 'Double Square', 'Plus Cross',
    'Pinwheel Star', 'L-Corner', 'Bowtie', 'Spiral', 'Back Arcs', 'Swirl Hook', 'Split Arcs', 'Twin Triangles', 'Zigzag Wave',
    'V-Angle', 'M-Wave', 'Square Wave', 'Beam Line', '3-Dash Line', 'Bold Dashes', 'Double Bars', 'Crosshair', 'Stepped Bars',
    'Diamond Frame', 'Twin Boxes', 'Quad Boxes', 'Single Dot', 'Dotted Line', 'Dashed Smile', 'Starfield'];
  const LASER_PATTERNS = LASER_NAMES.map((name, i) => {
    const v = i * 8 + 4;
    return { value: i + 1, name, label: i + 1 + '. ' + name, note: 'Ch 33 \u00b7 ' + v, title: i + 1 + '. ' + name + ' \u2014 DMX Channel 33 = ' + v };
  });

  // The settings shown: the pattern clamped to 1..32, blanks replaced by the start values.
  function customSettings(cm) {
    const c = cm && typeof cm === 'object' ? cm : {};
    const pick = (v, d) => (typeof v === 'string' && v.trim() !== '' ? v : d);
    const p = Math.trunc(Number(c.laserPattern));
    return {
      parTheme: pick(c.parTheme, CUSTOM_DEFAULTS.parTheme),
      laserPattern: Number.isFinite(p) && p !== 0 ? Math.min(32, Math.max(1, p)) : CUSTOM_DEFAULTS.laserPattern,
      strobePalette: pick(c.strobePalette, CUSTOM_DEFAULTS.strobePalette),
      movingHeadGobo: pick(c.movingHeadGobo, CUSTOM_DEFAULTS.movingHeadGobo),
    };
  }

  function customBanner(l) {
    const scene = l.activeScene;
    if ((scene === 'Custom' || scene === 'Sound') && !overrideActive(l)) {
      const name = scene === 'Sound' ? 'Sound Mode' : 'Custom Mode';
      return { live: true, text: 'LIVE PREVIEW \u2014 ' + name + ' is active; clicking any option updates DMX immediately.' };
    }
    return { live: false, text: 'Custom / Sound Mode is not active \u2014 changes are saved automatically for both modes.' };
  }

  return {
    DEFAULT_PROFILE, NO_ADAPTER, BRIGHTNESS_FILL, SPEED_FILL, LAST_FIXTURE_WARNING, SCENES, CAPABILITY_KEYS,
    pad3, driverPill, sceneActive, overrideButtons, brightnessLabel, speedLabel, activeEntry, capabilities, laserSwitch,
    activeFixtures, fixtureTrigger, modeBadge, previewTitle, fixtureMenuRows, fixtureMenuSignature, toggleFixture,
    highestStart, typedStart, saveAddress, setupNote,
    CUSTOM_DEFAULTS, PAR_THEMES, STROBE_PALETTES, GOBOS, LASER_PATTERNS, customSettings, customBanner,
  };
})();

if (typeof module === 'object' && module && module.exports) {
  module.exports = LightModel;
}
