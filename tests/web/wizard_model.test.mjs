import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const { WizardModel: M } = pageScript('wizard_model.js');

const catalogue = [
  { code: 'PK-04', name: 'Blush Pink', hex: '#F5C2D1', family: 'Blushes & Pinks' },
  { code: 'PK-09', name: 'Dusty Rose', hex: '#D8A1AE', family: 'Blushes & Pinks' },
  { code: 'BL-06', name: 'Hydrangea Blue', hex: '#9AC2EA', family: 'Baby, Dusty & Royal Blues' },
  { code: 'GR-02', name: 'Sage Mist', hex: '#C5D3BC', family: 'Sages & Greens' },
  { code: 'XX-01', name: 'Twin', hex: '#9AC2EA', family: 'Odd Family' },
];

test('colour slots: wheel picks get the nearest label by the weighted distance, chips keep theirs', () => {
  // A pale blue off the wheel: of two rows with the same hex the first wins.
  const blue = M.slotFromWheel({ h: 210, s: 0.35, v: 0.92 }, catalogue);
  assert.match(blue.hex, /^#[0-9A-F]{6}$/);
  assert.equal(blue.label, 'BL-06 Hydrangea Blue');
  assert.equal(M.closestColor(catalogue, [216, 161, 174]).code, 'PK-09');
  // The weights decide: 60 off in red (0.30 x 3600) is nearer than 45 off in green (0.59 x 2025),
  // the other way round from the plain distance.
  assert.equal(M.closestColor([{ code: 'A', name: 'a', hex: '#BC8080' }, { code: 'B', name: 'b', hex: '#80AD80' }], [128, 128, 128]).code, 'A');
  assert.equal(M.slotFromWheel({ h: 0, s: 0, v: 1 }, []).label, '#FFFFFF', 'no catalogue: the hex is the label');
  const chip = M.slotFromHex('#d8a1ae', 'PK-09 Dusty Rose', catalogue);
  assert.equal(chip.hex, '#D8A1AE');
  assert.equal(chip.label, 'PK-09 Dusty Rose');
  const eye = M.slotFromHex('#F4C3D0', '', catalogue);
  assert.equal(eye.label, 'PK-04 Blush Pink', 'a picked pixel gets the nearest name');
  assert.equal(M.slotFromHex('#000000', 'x', catalogue).wheel.v, M.MIN_VALUE, 'black sets the wheel at the value floor');
  assert.equal(M.slotFromHex('pink', '', catalogue), null);
  // Round trip: a hex set on the wheel and picked back gives the same hex.
  for (const hex of ['#F5C2D1', '#9AC2EA', '#C5D3BC', '#2A2A33']) {
    assert.equal(M.slotFromWheel(M.slotFromHex(hex, '', catalogue).wheel, catalogue).hex, hex);
  }
});

test('wheel and shade bar geometry: clockwise hue from the right, saturation to the rim, value floor', () => {
  const cases = [
    // [dx, dy, radius, hue, saturation]
    [10, 0, 82, 0, 10 / 82],
    [0, 41, 82, 90, 0.5], // straight down on screen is 90 degrees (clockwise)
    [-82, 0, 82, 180, 1],
    [0, -200, 82, 270, 1], // outside the rim is capped at 1
  ];
  for (const [dx, dy, r, h, s] of cases) {
    const p = M.wheelPick(dx, dy, r);
    assert.ok(Math.abs(p.h - h) < 1e-9 && Math.abs(p.s - s) < 1e-9, JSON.stringify([dx, dy, p]));
  }
  assert.equal(M.shadePick(0), 1);
  assert.equal(M.shadePick(0.5), 0.5);
  assert.equal(M.shadePick(1), 0.12, 'dragging to the bottom stops at 0.12');
  assert.equal(M.shadePick(1.7), 0.12);
  const c = M.wheelCursor({ h: 90, s: 1, v: 1 }, 82);
  assert.ok(Math.abs(c.x - 82) < 1e-9 && Math.abs(c.y - 162) < 1e-9, 'the cursor keeps 2 px inside the rim');
});

test('catalogue: family tabs with short names, search on code, name or hex in any case', () => {
  const tabs = M.familyTabs(['Blushes & Pinks', 'Baby, Dusty & Royal Blues', 'Golds, Champagnes, Ivories & Whites', 'Odd Family']);
  assert.deepEqual(tabs.map((t) => t.label), ['All (200)', 'Pinks', 'Blues', 'Golds', 'Odd Family']);
  assert.deepEqual(M.familyTabs(null).map((t) => t.label), ['All (200)'], 'a failed load leaves only All');
  const codes = (family, q) => M.filterCatalogue(catalogue, family, q).map((c) => c.code);
  assert.deepEqual(codes('All', ''), ['PK-04', 'PK-09', 'BL-06', 'GR-02', 'XX-01']);
  assert.deepEqual(codes('Blushes & Pinks', ''), ['PK-04', 'PK-09']);
  assert.deepEqual(codes('All', 'hydrangea'), ['BL-06']);
  assert.deepEqual(codes('All', ' pk-0 '), ['PK-04', 'PK-09']);
  assert.deepEqual(codes('All', '9ac2'), ['BL-06', 'XX-01']);
  assert.deepEqual(codes('Sages & Greens', 'rose'), []);
});

test('opening values, graphic options and the set-up request', () => {
  const project = { active: true, name: 'Anna & Ben', weddingDate: '14 März 2027', primaryColorHex: '#d8a1ae', primaryColorLabel: '',
    secondaryColorHex: 'nope', secondaryColorLabel: 'Lost', syncUplightColor: false };
  const f = M.openingFields('edit', project);
  assert.deepEqual(f.primary, { hex: '#D8A1AE', label: 'PK-04 Blush Pink' });
  assert.deepEqual(f.secondary, M.DEFAULT_SECONDARY, 'a malformed colour falls back with its default label');
  assert.equal(f.syncUplight, false);
  assert.deepEqual(M.openingFields('create', project), { couple: '', date: '', primary: M.DEFAULT_PRIMARY, secondary: M.DEFAULT_SECONDARY, syncUplight: true });
  assert.equal(M.wizardTitle('edit', project), 'Edit Wedding Setup \u2014 Anna & Ben');
  assert.equal(M.wizardTitle('edit', null), 'Wedding Setup');
  assert.equal(M.wizardTitle('create', project), 'Create Wedding Project');

  const o = M.optionsFromTV({ fontStyle: 'dancing_script', nameLayout: 'diagonal', connector: ' AND ', showWeddingDate: false, nameSizePercent: 0 });
  assert.deepEqual([o.fontStyle, o.nameLayout, o.connector, o.showWeddingDate, o.nameSizePercent, o.slideSeconds, o.graphicStyle],
    ['dancing', 'stacked', 'and', false, 100, 6, 'petalgrace']);
  assert.equal(M.optionsFromTV({ fontStyle: 'comic' }).fontStyle, 'classic_script');

  const fields = { couple: '  Anna & Ben ', date: ' 14 März 2027 ', primary: f.primary, secondary: f.secondary, syncUplight: true,
    graphicStyle: 'petalgrace', fontStyle: 'corinthia', nameLayout: 'slanted', connector: 'and', originalFlowers: false,
    showWeddingDate: true, nameSizePercent: '', slideSeconds: '9' };
  const g = M.graphicOptions({ ...fields, couple: '  ' }, { coupleText: 'From TV' });
  assert.equal(g.coupleText, 'From TV');
  assert.equal(g.nameSizePercent, 100, 'an unreadable slider reads 100');
  assert.equal(M.graphicOptions({ ...fields, couple: '' }, {}).coupleText, 'Corwin & Liesel');
  const r = M.setupRequest(fields, true);
  assert.deepEqual(r, {
    createNew: true, name: 'Anna & Ben', weddingDate: '14 März 2027', primaryColorHex: '#D8A1AE', primaryColorLabel: 'PK-04 Blush Pink',
    secondaryColorHex: '#9AC2EA', secondaryColorLabel: 'BL-06 Hydrangea Blue', syncUplightColor: true, hasFloralOptions: true,
    originalFlowers: false, showWeddingDate: true, nameSizePercent: 100, fontStyle: 'corinthia', nameLayout: 'slanted',
    connector: 'and', graphicStyle: 'petalgrace', slideSeconds: 9,
  });
  // A name is required when creating or when a project is open; never otherwise.
  assert.equal(M.nameMissing({ couple: ' ' }, true, false), true);
  assert.equal(M.nameMissing({ couple: ' ' }, false, true), true);
  assert.equal(M.nameMissing({ couple: ' ' }, false, false), false);
  assert.equal(M.nameMissing({ couple: 'A' }, true, true), false);
});

test('step readiness: navigation saves, the summary and the lines the steps show', () => {
  const cases = [
    // [via, from, to, mode, save, create, stayOnFail]
    ['next', 1, 2, 'create', true, true, true],
    ['next', 1, 2, 'edit', true, false, true],
    ['next', 2, 3, 'create', true, false, false],
    ['next', 3, 4, 'create', false, false, false],
    ['back', 2, 1, 'create', false, false, false],
    ['tab', 4, 5, 'create', false, false, false], // tabs 4 and 5 never create
    ['tab', 1, 5, 'create', false, false, false],
    ['tab', 5, 6, 'create', true, true, true],
    ['tab', 1, 3, 'edit', true, false, false],
    ['tab', 4, 2, 'edit', false, false, false],
  ];
  for (const [via, from, to, mode, save, create, stay] of cases) {
    assert.deepEqual(M.moveAction(via, from, to, mode), { save, create, stayOnFail: stay }, JSON.stringify([via, from, to, mode]));
  }
  const f = { couple: '<b>Anna</b>', date: '', primary: M.DEFAULT_PRIMARY, secondary: M.DEFAULT_SECONDARY, syncUplight: false,
    graphicStyle: 'wedding_color_match', originalFlowers: false, slideSeconds: '8' };
  const s = {
    project: { active: true, name: 'P' },
    boothTV: { slideshowCount: 0 },
    sections: [
      { name: 'Pre-Ceremony', sourceMode: 'local', trackCount: 3 },
      { name: 'Ceremony', sourceMode: 'local', trackCount: 0 },
      { name: 'Cocktail Hour', sourceMode: 'spotify', spotifyURI: '' },
      { name: 'Dinner', sourceMode: 'spotify', spotifyURI: 'spotify:playlist:x', spotifyLabel: '' },
      { name: 'Dance Party', sourceMode: 'spotify', spotifyURI: 'spotify:playlist:y', spotifyLabel: 'Bangers' },
    ],
  };
  const sum = M.summary(f, s);
  const value = (rows, label) => rows.find((r) => r.label === label);
  assert.equal(value(sum.wedding, 'Couple').value, '<b>Anna</b>');
  assert.equal(value(sum.wedding, 'Date').value, 'Not set');
  assert.equal(value(sum.wedding, 'Uplight Color Lock').value, 'Manual');
  assert.equal(value(sum.wedding, 'Booth TV Graphic').value, 'Wedding Color Match (PK-04 Blush Pink)');
  assert.deepEqual(value(sum.wedding, 'Slideshow Photos'), { label: 'Slideshow Photos', value: '0 photos (8s)', warn: true });
  assert.deepEqual(sum.music.map((r) => [r.label, r.value, !!r.warn]), [
    ['01. Pre-Ceremony', '3 tracks', false],
    ['02. Ceremony', '0 tracks', true],
    ['03. Cocktail Hour', 'Needs Playlist URL', true],
    ['04. Dinner', 'Playlist Linked', false],
    ['05. Dance Party', 'Spotify \u00b7 Bangers', false],
    ['Total Sources', '3 MP3s \u00b7 3 Spotify', false],
  ]);
  assert.equal(value(M.summary({ ...f, couple: ' ' }, { project: {} }).wedding, 'Couple').value, 'Unsaved Session');
  assert.equal(value(M.summary({ ...f, graphicStyle: 'petalgrace', originalFlowers: true }, s).wedding, 'Booth TV Graphic').value, 'Petalgrace (Original Pink & Blue)');

  assert.equal(M.tvStatusLine({ useCustomGraphic: true, graphicPath: '/x.png', graphicName: 'x.png' }, 'petalgrace'), 'Custom Image Active: x.png');
  assert.equal(M.tvStatusLine({ generatedPath: '/p/wedding_graphic.png' }, 'wedding_color_match'), 'Wedding Color Match Active (Saved: wedding_graphic.png)');
  assert.equal(M.tvStatusLine({}, 'petalgrace'), 'Petalgrace Active \u2014 auto-saves 1920\u00d71080 PNG');
  assert.equal(M.slideshowLine({ slideshowCount: 4, slideshowDir: '/s' }), '4 photos loaded (/s)');
  assert.equal(M.trackCountText(1, 0), '1 track');
  assert.equal(M.trackCountText(5, 2), '5 tracks (2 hidden)');
  const note = (x) => M.previewNote({ primary: M.DEFAULT_PRIMARY, secondary: M.DEFAULT_SECONDARY, nameSizePercent: '120', ...x });
  assert.equal(note({ graphicStyle: 'wedding_color_match' }), 'Framed monogram matched to PK-04 Blush Pink (#F5C2D1) \u00b7 Size 120%');
  assert.equal(note({ graphicStyle: 'petalgrace', originalFlowers: true }), 'Original Blush Pink & Blue Flowers \u00b7 Size 120%');
  assert.equal(note({ graphicStyle: 'petalgrace' }), 'PK-04 Blush Pink + BL-06 Hydrangea Blue \u00b7 Size 120%');
});

test('the automatic first graphic: only for an open project with nothing generated, keyed on its values', () => {
  const s = { project: { active: true, name: 'Anna & Ben', weddingDate: 'June 1', rootDir: '/a' }, boothTV: { generatedPath: '' } };
  const job = M.autoRender(s);
  assert.equal(job.options.coupleText, 'Anna & Ben');
  assert.equal(job.options.weddingDate, 'June 1');
  assert.equal(job.options.primaryColor, '#F5C2D1');
  assert.equal(M.autoRender(s).key, job.key, 'the same values give the same key, so a poll does not render again');
  assert.notEqual(M.autoRender({ ...s, project: { ...s.project, rootDir: '/b' } }).key, job.key, 'another project renders its own');
  assert.notEqual(M.autoRender({ ...s, boothTV: { primaryColor: '#D8A1AE' } }).key, job.key);
  assert.equal(M.autoRender({ ...s, boothTV: { generatedPath: '/a/09_TV_Display/wedding_graphic.png' } }), null);
  assert.equal(M.autoRender({ ...s, boothTV: { useCustomGraphic: true, graphicPath: '/g.png' } }), null);
  assert.equal(M.autoRender({ ...s, project: { active: false } }), null);
});
