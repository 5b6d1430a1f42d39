// A full-evening rehearsal through the real program, as a new user runs it: a private home, the
// PulseAudio null sink, Xvfb split into two RandR monitors (the program's own window on the first,
// the Booth TV on the second), the stand-in text-to-speech service and the fake Spotify program on
// a private session bus, all driven through the console page in Chromium. The wedding is created
// in the wizard; the pre-ceremony crossfades without a gap; the introductions run with Space over
// ducked music with the TV showing the graphic; the first dance stops by itself and a pad is heard
// over it; the dance party steers Spotify; the program is quit from the console and reopened with
// everything back and every file under the home folder whole. The tests run in order; each phase
// starts the program once. Screenshots of the console and the TV for each step are saved under
// test-results/rehearsal.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync, lstatSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { inflateSync } from 'node:zlib';
import {
  browserSuite, missingBrowserTools, startWorld, startProgram, stopProgram, launchBrowser, openConsolePage, startDesktop,
  startRecording, recordSink, toneLevels, toneLevelsOf, recordSinkRms, writeToneWav, grabScreen, rgbPng, crc32, waitFor,
} from './lib/harness.mjs';
import { startTTSStandIn, toneMp3 } from './lib/tts_standin.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results', 'rehearsal');
const fake = resolve(process.env.FAKE_SPOTIFY ?? join(here, '../../build/tests/spotify_desktop/fake/spotify'));
const KEY = 'sk_rehearsal_key_0815';
const LIST = 'spotify:playlist:37i9dQZF1DX4pUKG1kS0Ac';
// The X screen: the operator's monitor at the left, the Booth TV's beside it.
const MONITORS = [{ name: 'VC-DESK', width: 1280, height: 720, x: 0 }, { name: 'VC-TV', width: 1280, height: 720, x: 1280 }];
const TV_REGION = { x: 1280, y: 0, width: 1280, height: 720 };

function missing() {
  const m = missingBrowserTools();
  if (m) return m;
  for (const t of ['Xvfb', 'dbus-daemon', 'xrandr', 'xwd', 'lame', 'openssl']) {
    if (spawnSync('sh', ['-c', `command -v ${t}`]).status !== 0) return `${t} is not installed`;
  }
  if (!existsSync(fake)) return `${fake} is not built`;
  return null;
}

browserSuite('full-evening rehearsal', suite, missing);

// Pixel statistics of a grabbed region: mean colour, spread of brightness, and a coarse
// fingerprint (the mean brightness of each cell of a 16×9 grid) to tell two frames apart.
function regionStats(region) {
  const cells = new Array(16 * 9).fill(0);
  const counts = new Array(16 * 9).fill(0);
  let n = 0;
  let sum = [0, 0, 0];
  let sq = 0;
  for (let y = 0; y < region.height; y += 4) {
    for (let x = 0; x < region.width; x += 4) {
      const [r, g, b] = region.rgb(x, y);
      const v = (r + g + b) / 3;
      sum = [sum[0] + r, sum[1] + g, sum[2] + b];
      sq += v * v;
      n++;
      const c = Math.floor((y * 9) / region.height) * 16 + Math.floor((x * 16) / region.width);
      cells[c] += v;
      counts[c]++;
    }
  }
  const mean = sum.map((s) => s / n);
  const brightness = (mean[0] + mean[1] + mean[2]) / 3;
  return { mean, brightness, spread: Math.sqrt(Math.max(0, sq / n - brightness * brightness)), cells: cells.map((c, i) => c / counts[i]) };
}

// The share of a region's pixels within `near` of a colour given as "#RRGGBB".
function shareNear(region, hex, near = 40) {
  const want = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  let hits = 0;
  let n = 0;
  for (let y = 0; y < region.height; y += 3) {
    for (let x = 0; x < region.width; x += 3) {
      const p = region.rgb(x, y);
      if (Math.hypot(p[0] - want[0], p[1] - want[1], p[2] - want[2]) <= near) hits++;
      n++;
    }
  }
  return hits / n;
}

const fingerprintDistance = (a, b) => a.cells.reduce((s, v, i) => s + Math.abs(v - b.cells[i]), 0) / a.cells.length;

// What a recording of tone tracks says about the music between them, in 50 ms windows: the
// silences inside the music, each with the tones heard just before and just after it, how much
// music was heard, and the windows where two tones sounded together. A sound server that falls
// behind on a loaded machine pauses the music and resumes it where it was (the same tone or
// tones on both sides); music that stopped between tracks has one track's tone before the
// silence and only the next one's after it.
function musicProfile(buf, freqs, { floor = 0.01, present = 0.04 } = {}) {
  const win = 2205;
  const windows = [];
  for (let at = 0; (at + win) * 4 <= buf.length; at += win) {
    const part = buf.subarray(at * 4, (at + win) * 4);
    let sum = 0;
    for (let i = 0; i < win; i++) sum += (part.readInt16LE(i * 4) / 32768) ** 2;
    const levels = toneLevelsOf(part, freqs);
    windows.push({ loud: Math.sqrt(sum / win) >= floor, tones: freqs.filter((_, i) => levels[i] > present) });
  }
  const silences = [];
  for (let w = 0; w < windows.length;) {
    if (windows[w].loud) { w++; continue; }
    const start = w;
    while (w < windows.length && !windows[w].loud) w++;
    if (start === 0 || w === windows.length) continue; // before the music or after it
    // the window at each edge may hold only a sliver of sound: the tones come from the nearest
    // window that has any, up to 150 ms away
    const tonesNear = (from, step) => {
      for (let i = from, n = 0; i >= 0 && i < windows.length && n < 3 && windows[i].loud; i += step, n++) {
        if (windows[i].tones.length) return windows[i].tones;
      }
      return [];
    };
    silences.push({ atMs: start * 50, ms: (w - start) * 50, before: tonesNear(start - 1, -1), after: tonesNear(w, 1) });
  }
  const stops = silences.filter((x) => !x.before.some((t) => x.after.includes(t)));
  const together = (f, g) => windows.filter((x) => x.tones.includes(f) && x.tones.includes(g)).length * 50;
  return { silences, stops, musicMs: windows.filter((x) => x.loud).length * 50, together };
}

// Whether a PNG file is whole: its signature, every chunk's CRC, a header and an end, and image data
// that inflates to the size its header gives.
function pngIsWhole(buf) {
  if (buf.length < 8 || buf.subarray(0, 8).toString('hex') !== '89504e470d0a1a0a') return 'no PNG signature';
  let at = 8;
  let header = null;
  const data = [];
  for (;;) {
    if (at + 12 > buf.length) return 'truncated';
    const len = buf.readUInt32BE(at);
    const type = buf.subarray(at + 4, at + 8).toString('latin1');
    if (at + 12 + len > buf.length) return `truncated in ${type}`;
    if (crc32(buf.subarray(at + 4, at + 8 + len)) !== buf.readUInt32BE(at + 8 + len)) return `bad CRC in ${type}`;
    const body = buf.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') header = { w: body.readUInt32BE(0), h: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    if (type === 'IDAT') data.push(body);
    at += 12 + len;
    if (type === 'IEND') break;
  }
  if (!header) return 'no header';
  const inflated = inflateSync(Buffer.concat(data));
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[header.colour];
  if (header.interlace === 0 && channels) {
    const row = Math.ceil((header.w * channels * header.depth) / 8) + 1;
    if (inflated.length !== row * header.h) return `image data of ${inflated.length} bytes for ${header.w}x${header.h}`;
  }
  return null;
}

// The processes whose environment holds the entry.
function pidsWithEnv(entry) {
  const pids = [];
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      if (readFileSync(`/proc/${d}/environ`, 'latin1').split('\0').includes(entry)) pids.push(Number(d));
    } catch { /* gone, or not ours to read */ }
  }
  return pids;
}

// Every file under a folder (links are not followed).
function filesUnder(dir) {
  const out = [];
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const p = join(dir, e.name);
    if (e.isDirectory()) out.push(...filesUnder(p));
    else if (e.isFile() && !lstatSync(p).isSymbolicLink()) out.push(p);
  }
  return out;
}

function suite() {
  let world;
  let desktop;
  let standIn;
  let voiceClip;
  let program;
  let browser;
  let page;
  const pageErrors = [];
  const posted = [];
  let step = 0;
  let tvGraphic; // the TV monitor's look while it shows the graphic

  before(async () => {
    mkdirSync(results, { recursive: true });
    world = await startWorld();
    desktop = await startDesktop(world, { screen: '2560x720x24', monitors: MONITORS });
    voiceClip = toneMp3(world.root, 'voice', { seconds: 2.5, freq: 1000, amplitude: 0.6 });
    standIn = await startTTSStandIn(world.root, voiceClip);
    Object.assign(world.env, desktop.env, standIn.env, { FAKE_SPOTIFY_LOG: join(world.root, 'fake.log') });
    symlinkSync(fake, join(world.root, 'bin', 'spotify'));
    browser = await launchBrowser();
    await openProgram();
  });

  after(async () => {
    if (browser) await browser.close().catch(() => {});
    await stopProgram(program);
    // The fake Spotify outlives the program that started it; it is known by its log's name.
    if (world) {
      for (const pid of pidsWithEnv(`FAKE_SPOTIFY_LOG=${world.env.FAKE_SPOTIFY_LOG}`)) {
        try { process.kill(pid, 'SIGTERM'); } catch { /* already gone */ }
      }
    }
    if (standIn) await standIn.stop();
    if (desktop) await desktop.stop();
    if (world) await world.stop();
  });

  // One program start with its own window on the X display, and the console in Chromium.
  async function openProgram() {
    program = await startProgram(world, { windowed: true });
    if (page) await page.context().close();
    page = await openConsolePage(browser, program.url, {
      errors: pageErrors, onPost: (r) => posted.push(r), permissions: ['clipboard-read', 'clipboard-write'],
    });
  }

  const snapshot = async () => (await fetch(`${program.url}/api/state`)).json();
  const section = async (name) => (await snapshot()).sections.find((s) => s.name === name);
  const until = (what, fn, timeoutMs = 15000) => waitFor(what, fn, { timeoutMs, everyMs: 60 });
  const text = (sel) => page.locator(sel).innerText();
  const fakeLog = () => (existsSync(world.env.FAKE_SPOTIFY_LOG) ? readFileSync(world.env.FAKE_SPOTIFY_LOG, 'utf8') : '');
  const menu = async (title, cmd) => {
    await page.click(`#menus .menu:has(.menu-title:text-is("${title}")) .menu-title`);
    await page.click(`#menus .menu-item[data-cmd="${cmd}"]`);
  };
  const activeStep = () => page.getAttribute('#wizSteps .wiz-tab.active', 'data-step');
  const timelineRow = (name) => page.locator('#timelineList .tl-row', { hasText: name }).first();
  // The console and (when it is up) the TV, saved as one numbered pair per moment.
  async function shots(name, { tv = false } = {}) {
    step++;
    const tag = `${String(step).padStart(2, '0')}_${name}`;
    await page.screenshot({ path: join(results, `${tag}_console.png`) });
    if (tv) writeFileSync(join(results, `${tag}_tv.png`), rgbPng(TV_REGION.width, TV_REGION.height, grabScreen(desktop.display, TV_REGION).rgb));
  }
  const grabTV = () => grabScreen(desktop.display, TV_REGION);

  // The project's folders as the wizard made them.
  let project;
  let graphicFile;
  let colours; // the wedding colours chosen in the wizard
  const sectionFolder = (name) => project.sections.find((s) => s.name === name).folderPath;

  test('1. the wedding is created in the wizard: names, a date, catalogue colours, the graphic, voiced introductions, pads, the summary', async () => {
    await menu('File', 'createWedding');
    await page.waitForSelector('#wizardModal.open');
    assert.equal(await page.textContent('#wizardTitle'), 'Create Wedding Project');
    await until('the catalogue chips', async () => (await page.locator('#wizChips .wiz-chip').count()) === 200);
    await page.fill('#wizCouple', 'Élise & Jonas');
    await page.fill('#wizDate', '12. März 2027');
    await page.click('#wizFamilies .wiz-family:text-is("Pinks")');
    await page.click('#wizChips .wiz-chip[data-code="PK-09"]');
    const primaryLabel = await page.textContent('#wizardModal .wiz-slot[data-slot="primary"] .wiz-slot-label');
    const primaryHex = await page.textContent('#wizardModal .wiz-slot[data-slot="primary"] .wiz-slot-hex');
    await page.click('#wizardModal .wiz-slot[data-slot="secondary"]');
    await page.click('#wizFamilies .wiz-family:text-is("All (200)")');
    await page.fill('#wizColorSearch', 'sage');
    await page.click('#wizChips .wiz-chip >> nth=0');
    const secondaryLabel = await page.textContent('#wizardModal .wiz-slot[data-slot="secondary"] .wiz-slot-label');
    const secondaryHex = await page.textContent('#wizardModal .wiz-slot[data-slot="secondary"] .wiz-slot-hex');
    colours = { primary: primaryHex, secondary: secondaryHex };
    assert.match(primaryLabel, /^PK-09 /);
    assert.match(secondaryLabel, /sage/i);
    await shots('wizard_names_colours');

    await page.click('#wizNext');
    await until('step 2', async () => (await activeStep()) === '2');
    const graphics = () => posted.filter((r) => r.path === '/api/tv/save-generated-graphic');
    await until('the rendered graphic posted', () => graphics().length >= 1, 30000);
    const png = graphics()[0].bytes;
    assert.equal(pngIsWhole(png), null);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1920, 1080]);
    project = await snapshot();
    assert.equal(project.project.name, 'Élise & Jonas');
    assert.equal(project.project.weddingDate, '12. März 2027');
    const stored = await until('the graphic stored for the project', async () => {
      const tv = (await (await fetch(`${program.url}/api/tv/state`)).json()).tv;
      return tv.generatedPath && existsSync(tv.generatedPath) ? tv.generatedPath : null;
    });
    assert.ok(stored.startsWith(project.project.rootDir), `${stored} is in the project`);
    graphicFile = stored;
    assert.equal(pngIsWhole(readFileSync(stored)), null);
    await page.waitForTimeout(800); // the preview frame paints its graphic for the screenshot
    await shots('wizard_graphic');

    // Music copied into the section folders, as the wizard's third step asks.
    writeToneWav(join(sectionFolder('Pre-Ceremony'), '01 Processional Strings.wav'), { seconds: 6, freq: 330, amplitude: 0.4 });
    writeToneWav(join(sectionFolder('Pre-Ceremony'), '02 Garden Waltz.wav'), { seconds: 6, freq: 440, amplitude: 0.4 });
    writeToneWav(join(sectionFolder('Pre-Ceremony'), '03 Morning Light.wav'), { seconds: 6, freq: 550, amplitude: 0.4 });
    writeToneWav(join(sectionFolder('Introductions'), 'Entrance Groove.wav'), { seconds: 20, freq: 440, amplitude: 0.5 });
    writeToneWav(join(sectionFolder('First Dance'), '01 Our Song.wav'), { seconds: 7, freq: 440, amplitude: 0.3 });
    writeToneWav(join(sectionFolder('First Dance'), '02 Encore.wav'), { seconds: 7, freq: 660, amplitude: 0.3 });
    await page.click('#wizNext');
    await until('step 3 cards', async () => (await page.locator('#wizMusicCards .wiz-card').count()) === 9);
    await until('the copied files counted', async () =>
      (await page.textContent('#wizMusicCards .wiz-card[data-section="Pre-Ceremony"] .wiz-card-count')) === '3 tracks');
    // The dance party plays from a Spotify playlist.
    const party = page.locator('#wizMusicCards .wiz-card[data-section="Dance Party"]');
    await party.locator('.src-switch button', { hasText: 'Spotify' }).click();
    await until('Dance Party sourced from Spotify', async () => (await section('Dance Party')).sourceMode === 'spotify');
    await party.locator('input.label').waitFor();
    // Typed once and saved with one press: leaving the address field saves it and the card changes
    // while the label is typed and "Save" pressed.
    const url = `https://open.spotify.com/playlist/${LIST.split(':')[2]}?si=rehearsal`;
    await party.locator('input.uri').fill(url);
    await party.locator('input.label').fill('Floor Fillers');
    await party.locator('.src-save').click();
    await until('the playlist saved', async () => {
      const s = await section('Dance Party');
      return s.spotifyURI === LIST && s.spotifyLabel === 'Floor Fillers';
    }).catch(async (e) => {
      const sent = posted.filter((r) => r.path === '/api/section/source').map((r) => r.body);
      throw new Error(`${e.message}: sent ${sent.join(' ')}; the section ${JSON.stringify(await section('Dance Party'))}`);
    });
    assert.equal((await section('Dance Party')).spotifyLabel, 'Floor Fillers');
    await shots('wizard_music_sources');

    await page.click('#wizNext');
    assert.equal(await activeStep(), '4');
    await page.fill('#wizELApiKey', KEY);
    await page.click('#wizELLoadBtn');
    await until('the voices', async () => (await text('#wizELStatus')) === 'Loaded 2 voices');
    await until('a voice chosen', async () => (await snapshot()).introductions.voiceId === 'v-rachel');
    const row = (id) => page.locator(`#wizIntroList .il-row[data-id="${id}"]`);
    // Each name is typed once and left with Tab, which saves the lineup.
    const lineupName = async (id, key, value) => {
      const input = row(id).locator(`[data-field=${key}]`);
      await input.fill(value);
      await input.press('Tab');
    };
    await lineupName('parents_bride', 'name1', 'Marie');
    await lineupName('parents_bride', 'name2', 'Luc');
    await lineupName('moh_bm', 'name1', 'Zoë');
    await until('the names stored', async () => {
      const items = (await snapshot()).introductions.items;
      const item = (id) => items.find((r) => r.id === id) || {};
      return item('parents_bride').name1 === 'Marie' && item('parents_bride').name2 === 'Luc' && item('moh_bm').name1 === 'Zoë';
    });
    await until('three rows included', async () => (await text('#wizIntroSummary')) === '(3 included · 0 audio ready)');
    await page.fill('#wizCooldownInput', '0');
    await page.press('#wizCooldownInput', 'Enter');
    await until('no cooldown', async () => (await snapshot()).introductions.spacebarCooldown === 0);
    await page.click('#wizGenerateAllBtn');
    await until('the lineup voiced', async () => (await text('#wizIntroSummary')) === '(3 included · 3 audio ready)', 30000);
    assert.equal(standIn.speakRequests().length, 3);
    assert.ok(!JSON.stringify(await snapshot()).includes(KEY), 'the key never reaches the page');
    await shots('wizard_introductions');

    await page.click('#wizNext');
    await page.waitForSelector('#wizSfxHost .sfx-setup-row');
    assert.equal(await activeStep(), '5');
    const pads = (await snapshot()).sfxSlots.map((s) => s.label);
    assert.deepEqual(pads, ['Dub Siren', 'Laser Burst', '808 Bass Drop', 'Drumroll', 'Toast & Kiss', 'Crowd Cheer'], 'the pads at their defaults');
    await shots('wizard_pads');

    await page.click('#wizNext');
    assert.equal(await activeStep(), '6');
    const rows = await page.$$eval('#wizSummary .wiz-sum-row', (els) =>
      els.map((e) => [e.querySelector('.wiz-sum-label').textContent, e.querySelector('.wiz-sum-value').textContent]));
    const summary = Object.fromEntries(rows);
    assert.equal(summary.Couple, 'Élise & Jonas');
    assert.equal(summary.Date, '12. März 2027');
    assert.equal(summary['01. Pre-Ceremony'], '3 tracks');
    assert.equal(summary['Total Sources'], '6 MP3s \u00b7 1 Spotify');
    await shots('wizard_summary');
    await page.click('#wizFinish');
    await until('the wizard closed', async () => !(await page.$('#wizardModal.open')));
    const file = JSON.parse(readFileSync(project.project.projectFile, 'utf8'));
    assert.deepEqual([file.name, file.weddingDate, file.primaryColorHex, file.secondaryColorHex],
      ['Élise & Jonas', '12. März 2027', primaryHex, secondaryHex]);
    assert.deepEqual(pageErrors, []);
  });

  test('2. the pre-ceremony queue plays in "Crossfade" without a gap between its tracks', async () => {
    await timelineRow('Pre-Ceremony').click();
    await until('Pre-Ceremony shown', async () => (await text('#queueSectionName')) === 'Pre-Ceremony');
    await until('its three tracks', async () => (await page.locator('#queueList .q-row').count()) === 3);
    assert.equal(await text('#modeBadge'), '1s Gap');
    for (let i = 0; i < 3 && !(await text('#modeBadge')).startsWith('Crossfade'); i++) {
      const before = await text('#modeBadge');
      await page.click('#modeBadge');
      await until('the next mode', async () => (await text('#modeBadge')) !== before);
    }
    await menu('Tools', 'crossfade');
    await page.waitForSelector('#crossfadeModal.open');
    await page.fill('#crossfadeSlider', '3');
    await until('a 3 s crossfade', async () => (await snapshot()).audio.crossfadeSeconds === 3);
    await page.keyboard.press('Escape');
    await until('Crossfade 3s', async () => (await text('#modeBadge')) === 'Crossfade 3s');
    assert.equal((await section('Pre-Ceremony')).transitionMode, 'Crossfade 3s');

    const rec = startRecording(world);
    await page.click('#playPauseBtn');
    const heard = new Set();
    let shot = false;
    await until('the queue played through', async () => {
      const s = await snapshot();
      if (s.audio.isPlaying && s.playingPath) heard.add(s.playingPath);
      if (heard.size === 2 && !shot) {
        shot = true;
        await shots('pre_ceremony_crossfade');
      }
      return heard.size === 3 && !s.audio.isPlaying;
    }, 45000);
    const buf = await rec.stop();
    const music = musicProfile(buf, [330, 440, 550]);
    if (music.stops.length || music.silences.length) writeFileSync(join(results, 'pre_ceremony.raw'), buf); // for a look
    if (music.silences.length) console.log(`# the sound server paused the music ${music.silences.length} times: ${JSON.stringify(music.silences)}`);
    // Crossfade: the music never stops between tracks, and each track starts under the one before.
    assert.deepEqual(music.stops, [], 'the music stopped between tracks');
    assert.ok(music.together(330, 440) >= 500 && music.together(440, 550) >= 500,
      `the tracks overlap (${music.together(330, 440)} ms and ${music.together(440, 550)} ms)`);
    // three 6 s tracks overlapping by 3 s make 12 s of music; played one after the other, 18 s
    assert.ok(music.musicMs > 10500 && music.musicMs < 14000, `${music.musicMs} ms of music`);
  });

  test('3. introductions: the TV shows the graphic on the second monitor, Space runs the lineup over ducked music, the lights go to "Toasts / Introductions"', async () => {
    await until('two monitors', async () => (await text('#tvHdmiStatusText')) !== 'Single Display');
    await page.click('#tvHdmiSendBtn');
    await until('the TV window open', async () => (await (await fetch(`${program.url}/api/tv/state`)).json()).tv.enabled === true);
    // The graphic is painted in the wedding colours on the TV monitor; the desk's monitor holds the
    // program's own window.
    const tv = await until('the graphic on the TV monitor', () => {
      const st = regionStats(grabTV());
      return st.brightness > 60 && st.spread > 15 ? st : null;
    }, 30000);
    tvGraphic = tv;
    await shots('tv_graphic', { tv: true });
    // the flowers in the two wedding colours
    const shown = grabTV();
    const primaryShare = shareNear(shown, colours.primary);
    const secondaryShare = shareNear(shown, colours.secondary);
    assert.ok(primaryShare > 0.01 && secondaryShare > 0.01,
      `the graphic is painted in ${colours.primary} (${primaryShare}) and ${colours.secondary} (${secondaryShare})`);

    await timelineRow('Introductions').click();
    await until('Introductions shown', async () => (await text('#queueSectionName')) === 'Introductions');
    await until('its track', async () => (await page.locator('#queueList .q-row').count()) === 1);
    await page.click('#playPauseBtn');
    const full = await until('the entrance music on the sink', async () => {
      const [level] = await toneLevels(world, 500, [440]);
      return level > 0.3 ? level : null;
    });

    await page.click('#sceneGrid .scene-btn[data-scene="Toasts / Introductions"]');
    await until('the toasts scene', async () => (await snapshot()).lighting.activeScene === 'Toasts / Introductions');
    await until('the scene marked', () => page.evaluate(() =>
      document.querySelector('.scene-btn[data-scene="Toasts / Introductions"]').classList.contains('active')));

    await page.click('#mcSpaceToggle');
    await until('ready', async () => (await text('#mcSpaceStatus')).startsWith('READY [SPACE] — NEXT: Marie & Luc'));
    const expected = ['Marie & Luc', 'Zoë', 'the newlyweds'];
    for (const [i, who] of expected.entries()) {
      await page.keyboard.press('Space');
      await until(`announcing ${who}`, async () => (await snapshot()).introductions.playing === true);
      // two takes in a row that hold the voice, the second past the music's glide down
      let voiced = 0;
      const [ducked, voice] = await until(`the voice for ${who}`, async () => {
        const levels = await toneLevels(world, 400, [440, 1000]);
        voiced = levels[1] > 0.3 ? voiced + 1 : 0;
        return voiced >= 2 ? levels : null;
      });
      assert.ok(voice > 0.3, `${who}: the voice is heard (${voice})`);
      assert.ok(ducked > 0.02 && ducked < full * 0.6, `${who}: the music goes on, ducked (${ducked} vs ${full})`);
      if (i === 0) await shots('introductions_announcing', { tv: true });
      await until(`the clip for ${who} to end`, async () => (await snapshot()).introductions.playing === false);
      if (i < 2) await until(`ready for the next`, async () => (await text('#mcSpaceStatus')).startsWith('READY [SPACE]'));
    }
    await until('the lineup complete', async () => (await text('#mcSpaceStatus')) === 'Lineup complete — Intro Mode OFF');
    const back = await until('the music back up', async () => {
      const [level] = await toneLevels(world, 500, [440]);
      return level > full * 0.8 ? level : null;
    });
    assert.ok(back > full * 0.8);
    assert.equal((await snapshot()).lighting.activeScene, 'Toasts / Introductions');
    await shots('introductions_done', { tv: true });
    // The entrance music stops with the stop button's double press.
    await page.dblclick('#stopBtn');
    await until('the music stopped', async () => !(await snapshot()).audio.isPlaying);
  });

  test('4. first dance in "Auto-Pause" with a pad over it and "Sound" lights; the dance party steers Spotify; dance visuals on the TV', async () => {
    await timelineRow('First Dance').click();
    await until('First Dance shown', async () => (await text('#queueSectionName')) === 'First Dance');
    await until('its two tracks', async () => (await page.locator('#queueList .q-row').count()) === 2);
    assert.equal(await text('#modeBadge'), 'Auto-Pause');
    await page.click('#sceneGrid .scene-btn[data-scene="Sound"]');
    await until('the Sound scene', async () => (await snapshot()).lighting.activeScene === 'Sound');
    // The lights follow the music: quiet before the song, lively under it, quiet again after it.
    const quietLook = () => page.evaluate(() => {
      const p = BarPreview.get();
      return p && p.activeScene === 'Sound' ? !!p.soundQuietMode : null;
    });
    await until('the sound scene in its quiet look', async () => (await quietLook()) === true);
    await page.click('#playPauseBtn');
    await until('the first dance playing', async () => {
      const s = await snapshot();
      return s.audio.isPlaying && s.playingSection === 'First Dance' && /01 Our Song/.test(s.playingPath);
    });
    await until('the sound scene hears the music', async () => (await quietLook()) === false);
    // A pad fired over the music: the 440 Hz song alone, then more than the song.
    const rest = (buf) => {
      let sum = 0;
      const n = Math.floor(buf.length / 4);
      for (let i = 0; i < n; i++) sum += (buf.readInt16LE(i * 4) / 32768) ** 2;
      const [song] = toneLevelsOf(buf, [440]);
      return Math.sqrt(Math.max(0, sum / Math.max(n, 1) - (song * song) / 2));
    };
    const songOnly = rest(await recordSink(world, 400));
    const pad = page.locator('#sfxPads .sfx-pad[data-slot="6"]');
    await pad.dblclick();
    await until('the pad playing', async () => (await snapshot()).sfxActive[5]);
    const withPad = await until('the pad heard over the song', async () => {
      const v = rest(await recordSink(world, 400));
      return v > songOnly + 0.02 ? v : null;
    });
    assert.ok(withPad > songOnly + 0.02, `the pad is heard (${withPad} over ${songOnly})`);
    await shots('first_dance_pad', { tv: true });
    // Auto-Pause: the song ends and the next one waits.
    await until('the first dance over', async () => !(await snapshot()).audio.isPlaying, 20000);
    await until('the pad over', async () => !(await snapshot()).sfxActive.some(Boolean), 20000);
    // silence that lasts: three quiet takes in a row (the sound server may still be playing out
    // what it held back)
    let quietTakes = 0;
    await until('lasting silence after the song', async () => {
      quietTakes = (await recordSinkRms(world, 300)) < 0.01 ? quietTakes + 1 : 0;
      return quietTakes >= 3;
    });
    const paused = await snapshot();
    assert.equal(paused.audio.isPlaying, false, 'the next song waits for the DJ');
    assert.equal(paused.queue[0].title, '02 Encore', 'the next song is cued');
    await until('the sound scene goes quiet with the music', async () => (await quietLook()) === true);

    // The dance party from its Spotify playlist.
    await timelineRow('Dance Party').click();
    await until('the Spotify dock', async () => page.locator('#spotifyDock').isVisible());
    assert.equal(await text('#spDockTitle'), 'Floor Fillers');
    await page.click('#spPlayBtn');
    await until('Spotify started with the playlist', () => fakeLog().includes(`start ${LIST}`) || fakeLog().includes(LIST), 20000);
    await until('the fake\'s song in the dock', async () => (await text('#spTrack')) === 'Song', 20000);
    await page.click('#skipBtn');
    await until('the next song', async () => (await text('#spTrack')) === 'Song 2');
    assert.match(fakeLog(), /Next\n/);

    await page.click('#tvDanceBtn');
    await until('dance visuals', async () => (await (await fetch(`${program.url}/api/tv/state`)).json()).tv.mode === 'dance');
    const first = await until('the visuals on the TV monitor', () => {
      const st = regionStats(grabTV());
      return fingerprintDistance(st, tvGraphic) > 8 ? st : null;
    }, 20000);
    const moved = await until('the visuals moving', () => {
      const st = regionStats(grabTV());
      return fingerprintDistance(st, first) > 2 ? st : null;
    }, 20000);
    assert.ok(moved);
    await shots('dance_party', { tv: true });
    assert.deepEqual(pageErrors, []);
  });

  let before5;
  test('5. quit from the console; reopened, the program brings the evening back and no file under the home folder is corrupt', async () => {
    before5 = await snapshot();
    await menu('File', 'exit');
    const { code } = await program.exited;
    assert.equal(code, 0, program.stderr());
    await openProgram();
    const s = await until('the project reopened', async () => {
      const st = await snapshot();
      return st.project.active ? st : null;
    });
    assert.equal(s.project.name, 'Élise & Jonas');
    assert.equal(s.project.weddingDate, '12. März 2027');
    assert.equal(s.project.primaryColorHex, before5.project.primaryColorHex);
    assert.equal(s.project.secondaryColorHex, before5.project.secondaryColorHex);
    const sec = (st, name) => st.sections.find((x) => x.name === name);
    assert.equal(sec(s, 'Pre-Ceremony').transitionMode, 'Crossfade 3s');
    assert.equal(s.audio.crossfadeSeconds, 3);
    assert.deepEqual(['sourceMode', 'spotifyURI', 'spotifyLabel'].map((k) => sec(s, 'Dance Party')[k]), ['spotify', LIST, 'Floor Fillers']);
    assert.deepEqual(s.sections.map((x) => x.trackCount), before5.sections.map((x) => x.trackCount));
    assert.equal(s.lighting.activeScene, 'Sound');
    const intros = s.introductions.items.filter((r) => r.include);
    assert.equal(intros.length, 3);
    assert.ok(intros.every((r) => r.audioPath && existsSync(r.audioPath)), 'the voiced clips are kept');
    assert.equal(s.introductions.spacebarCooldown, 0);
    // The reopened project's graphic is rendered again by the console, into the same file.
    const tv = await until('the wedding graphic back', async () => {
      const t = (await (await fetch(`${program.url}/api/tv/state`)).json()).tv;
      return t.generatedPath && existsSync(t.generatedPath) ? t : null;
    }, 30000);
    assert.equal(tv.generatedPath, graphicFile);
    assert.equal(tv.mode, 'dance');
    await until('the console shows the couple', async () => (await text('#projectTitle')) === 'Élise & Jonas');
    await shots('reopened', { tv: tv.enabled });

    const files = filesUnder(world.home);
    const json = files.filter((f) => f.endsWith('.json'));
    const pngs = files.filter((f) => f.endsWith('.png'));
    assert.ok(json.some((f) => f === s.project.projectFile), `the project file is among ${json.join(', ')}`);
    assert.ok(pngs.length >= 1);
    for (const f of json) assert.doesNotThrow(() => JSON.parse(readFileSync(f, 'utf8')), `${f} is whole`);
    for (const f of pngs) assert.equal(pngIsWhole(readFileSync(f)), null, `${f} is whole`);
    assert.deepEqual(files.filter((f) => f.includes('.tmp-')), [], 'no half-written file is left behind');
    // the voiced introductions are MP3 frames from their first byte (the stand-in's clip, whole)
    const clips = files.filter((f) => f.endsWith('.mp3'));
    assert.equal(clips.length, 3);
    for (const f of clips) assert.ok(readFileSync(f).equals(voiceClip), `${f} is the clip as served`);
    assert.deepEqual(pageErrors, []);
  });
}
