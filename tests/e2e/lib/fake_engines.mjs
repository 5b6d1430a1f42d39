// What the stand-in server reports for the engines it does not model: the lighting rig and the
// Booth TV as the program reports them on a first start (with the one fixture in use as the whole
// catalogue and the first two presets of each kind), the house sounds and the default pads. Plain
// data; console_program_queue.test.mjs checks its shape against the program's.

// The fixture in use, as the catalogue lists it.
const GIGBAR = {
  id: 'chauvet_gigbar_move_ils',
  brand: 'Chauvet DJ',
  model: 'GigBAR Move + ILS (51-Ch)',
  shortName: 'GigBAR',
  displayName: 'Chauvet DJ — GigBAR Move + ILS (51-Ch)',
  badge: 'Default / Primary',
  dmxModeLabel: '51-Ch DMX Mode',
  dmxModeShort: '51CH',
  channels: 51,
  barStyle: 'gigbar_move',
  silkscreen: 'CHAUVET DJ · GIGBAR MOVE + ILS',
  channelMap: [
    'Ch 1–7: Par 1 (RGBAW+UV + Strobe)',
    'Ch 8–14: Par 2 (RGBAW+UV + Strobe)',
    'Ch 15–20: Derby 1 (RGBW + Strobe + Rotation)',
    'Ch 21–26: Derby 2 (RGBW + Strobe + Rotation)',
    'Ch 27–31: 4x Flash White LEDs + Strobe Speed',
    'Ch 32–33: RGB Laser Color + Laser Patterns (0 when Lasers Off)',
    'Ch 34–42: Moving Head 1 (Pan/Fine/Tilt/Fine/Speed/Color/Gobo/Dim/Shutter)',
    'Ch 43–51: Moving Head 2 (Pan/Fine/Tilt/Fine/Speed/Color/Gobo/Dim/Shutter)',
  ],
  capabilities: { hasMovingHeads: true, hasDerby: true, hasWashPar: true, hasStrobe: true, hasLaser: true, hasUv: true },
  layout: [
    { id: 'head-1', type: 'moving_head', label: 'HEAD 1', slot: 0, posX: 0.08, style: 'yoke_spot', mount: 'top' },
    { id: 'derby-1', type: 'derby', label: 'DERBY 1', slot: 0, posX: 0.2, style: 'derby_box', mount: 'center' },
    { id: 'par-1', type: 'wash_par', label: 'PAR 1', slot: 0, posX: 0.32, style: 'multi_led', mount: 'center' },
    { id: 'strobe-1', type: 'strobe', label: '', slot: 0, posX: 0.425, style: 'strobe_led', mount: 'center' },
    { id: 'strobe-2', type: 'strobe', label: '', slot: 1, posX: 0.46, style: 'strobe_led', mount: 'center' },
    { id: 'laser-1', type: 'laser', label: 'STROBES · LASER', slot: 0, posX: 0.5, style: 'laser_aperture', mount: 'center' },
    { id: 'strobe-3', type: 'strobe', label: '', slot: 2, posX: 0.54, style: 'strobe_led', mount: 'center' },
    { id: 'strobe-4', type: 'strobe', label: '', slot: 3, posX: 0.575, style: 'strobe_led', mount: 'center' },
    { id: 'par-2', type: 'wash_par', label: 'PAR 2', slot: 1, posX: 0.68, style: 'multi_led', mount: 'center' },
    { id: 'derby-2', type: 'derby', label: 'DERBY 2', slot: 1, posX: 0.8, style: 'derby_box', mount: 'center' },
    { id: 'head-2', type: 'moving_head', label: 'HEAD 2', slot: 1, posX: 0.92, style: 'yoke_spot', mount: 'top' },
  ],
};

export function defaultLighting() {
  const par = { colorHex: '#FFF4DC', intensity: 0.592156862745098, rgbawuv: { r: 25, g: 29, b: 33, a: 84, w: 151, uv: 0 } };
  const derby = { r: 0, g: 0, b: 0, w: 0, motor: 0, intensity: 0, angle: 0 };
  const move = { pan: -1, tilt: -1, colorHex: '#FFFFFF', intensity: 0 };
  const strobe = { value: 0, cells: [0, 0, 0, 0] };
  const laser = { color: 0, motor: 0, active: false, colorMode: 'off', colorHex: '#1F2736', angle: 0, phase: 0.2727156375 };
  return {
    connected: false,
    driverName: 'Virtual Preview',
    driverStatus: 'Preview Mode — No USB-DMX Adapter Connected',
    activeScene: 'Dinner / Warm',
    scenes: [
      'Dinner / Warm',
      'Slow Dance',
      'Toasts / Introductions',
      'Dance — Groove',
      'Dance — Party',
      'UV Glow',
    ],
    whiteoutActive: false,
    whiteoutRemainingSec: 0,
    blackoutActive: false,
    freezeActive: false,
    masterBrightness: 100,
    speed: 50,
    washColorHex: '#FFF2D9',
    washRgbawuv: { r: 29, g: 34, b: 39, a: 99, w: 178, uv: 0 },
    lasersOff: false,
    activeFixtureId: 'chauvet_gigbar_move_ils',
    activeFixtureIds: ['chauvet_gigbar_move_ils'],
    activeFixture: GIGBAR,
    activeCapabilities: { hasMovingHeads: true, hasDerby: true, hasWashPar: true, hasStrobe: true, hasLaser: true, hasUv: true },
    availableFixtures: [GIGBAR],
    fixtures: [
      { id: 'gigbar-1', profile: 'chauvet_gigbar_move_ils', name: 'Chauvet DJ — GigBAR Move + ILS (51-Ch)', startAddress: 1, channels: 51, setupNote: 'Set bar to DMX -> 51CH -> Address d001' },
    ],
    uplights: { enabled: true, colorHex: '#FFF2D9', brightness: 60, mode: 'sync_scenes', fadeSpeed: 4, obeyBlackout: true, startAddress: 100, profile: '6ch_rgbawuv' },
    customMode: { parTheme: 'rainbow', laserPattern: 1, strobePalette: 'subtle_accent', movingHeadGobo: 'auto' },
    bar: { profileId: 'chauvet_gigbar_move_ils', startAddress: 1, channels: 51, pars: [par, par], derbies: [derby, derby], movingHeads: [move, move], strobe, laser },
    gigbar: { startAddress: 1, par1: par, par2: par, derby1: derby, derby2: derby, move1: move, move2: move, strobe, laser },
    uplightColor: 'Warm Amber',
    weddingColorHex: '#FFF2D9',
    syncUplightToWedding: true,
    uplightColors: [
      'Wedding Color',
      'Warm Amber',
      'Pure White',
      'Blush Pink',
      'Royal Blue',
      'Emerald',
      'Purple',
      'Off',
    ],
    uplightColorLock: true,
  };
}

export function defaultBoothTV() {
  return {
    enabled: false,
    mode: 'graphic',
    fitMode: 'contain',
    dancePreset: 'neon_spectrum',
    danceAutoCycle: false,
    romancePreset: 'drifting_rose_petals',
    romanceAutoCycle: false,
    romanceShowNames: true,
    lastDancePreset: 'neon_spectrum',
    lastRomancePreset: 'drifting_rose_petals',
    visualSpeed: 1,
    reactivity: 100,
    brightness: 100,
    dancePresets: [
      { id: 'neon_spectrum', name: 'Neon Spectrum Bars', description: 'Glowing equalizer bars bouncing to the music', accent: '#00f5d4' },
      { id: 'hyperspace_tunnel', name: 'Hyperspace Tunnel', description: '3D neon rings moving forward', accent: '#38bdf8' },
    ],
    romancePresets: [
      { id: 'drifting_rose_petals', name: 'Drifting Rose Petals', description: 'Deep red and blush petals floating gently across a dark backdrop', accent: '#f43f5e' },
      { id: 'floating_sky_lanterns', name: 'Floating Sky Lanterns', description: 'Warm glowing paper lanterns rising slowly into a deep night sky', accent: '#f59e0b' },
    ],
    screenOverride: '',
    graphicStyle: 'petalgrace',
    useCustomGraphic: false,
    originalFlowers: false,
    showWeddingDate: true,
    nameSizePercent: 100,
    fontStyle: 'classic_script',
    nameLayout: 'stacked',
    connector: '&',
    graphicPath: '',
    graphicName: '',
    generatedPath: '',
    slideshowDir: '',
    slideshowCount: 0,
    slideSeconds: 6,
    coupleText: 'Corwin & Liesel',
    weddingDate: 'December 31, 2025',
    primaryColor: '#F5C2D1',
    secondaryColor: '#9AC2EA',
    hdmiConnected: false,
    monitorCount: 0,
    monitorSummary: 'Single Display',
    mediaRevision: 0,
  };
}

export const HOUSE_SFX = [
  { id: 'Vowcaster_champagne_kiss_clinks.wav', name: 'Champagne Kiss Clinks' },
  { id: 'Vowcaster_club_siren.wav', name: 'Club Siren' },
  { id: 'Vowcaster_club_siren 2.wav', name: 'Club Siren 2' },
  { id: 'Vowcaster_crowd_cheer_applause.wav', name: 'Crowd Cheer Applause' },
  { id: 'Vowcaster_drumroll_crash.wav', name: 'Drumroll Crash' },
  { id: 'Vowcaster_laser_burst.wav', name: 'Laser Burst' },
  { id: 'Vowcaster_sub_bass_drop.wav', name: 'Sub Bass Drop' },
];

export function defaultSfxSlots() {
  return [
    { slot: 1, label: 'Dub Siren', source: 'house', houseId: 'Vowcaster_club_siren.wav', customPath: '', customName: '' },
    { slot: 2, label: 'Laser Burst', source: 'house', houseId: 'Vowcaster_laser_burst.wav', customPath: '', customName: '' },
    { slot: 3, label: '808 Bass Drop', source: 'house', houseId: 'Vowcaster_sub_bass_drop.wav', customPath: '', customName: '' },
    { slot: 4, label: 'Drumroll', source: 'house', houseId: 'Vowcaster_drumroll_crash.wav', customPath: '', customName: '' },
    { slot: 5, label: 'Toast & Kiss', source: 'house', houseId: 'Vowcaster_champagne_kiss_clinks.wav', customPath: '', customName: '' },
    { slot: 6, label: 'Crowd Cheer', source: 'house', houseId: 'Vowcaster_crowd_cheer_applause.wav', customPath: '', customName: '' },
  ];
}
