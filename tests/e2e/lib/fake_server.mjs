// A small stand-in for the control server, for checking the console page before the real program
// serves it: it serves the assembled page, answers "GET /api/state" with snapshots of the real
// keys, records every posted command and keeps a tiny queue model so replies look like the real
// thing. Tests can refuse a route, hold a poll reply back or a route's replies until released,
// script a route's reply, or publish notices and audio errors.
import http from 'node:http';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { HOUSE_SFX, defaultBoothTV, defaultLighting, defaultSfxSlots } from './fake_engines.mjs';

const repo = resolve(import.meta.dirname, '../../..');

// Assembles src/web/console with the build's own CMake script, so the page under test is exactly
// what the build embeds.
export function assemblePage() {
  const dir = mkdtempSync(join(tmpdir(), 'vc-page-'));
  const out = join(dir, 'index.html');
  const r = spawnSync('cmake', [`-DVC_WEB_OUT=${out}`, '-P', join(repo, 'cmake/WebAssets.cmake')], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`assembling the console page failed: ${r.stderr}`);
  const html = readFileSync(out, 'utf8');
  rmSync(dir, { recursive: true, force: true });
  return html;
}

export const SECTION_NAMES = ['Pre-Ceremony', 'Ceremony', 'Cocktail Hour', 'Introductions', 'First Dance',
  'Parent Dances', 'Dinner', 'Dance Party', 'Last Dance'];
const DEFAULT_MODES = { 'Pre-Ceremony': '1s Gap', 'Cocktail Hour': '1s Gap', Dinner: '1s Gap', 'Dance Party': 'Crossfade', Introductions: 'Intro Loop' };
const MODE_CYCLE = ['Auto-Pause', '1s Gap', 'Crossfade'];

export function track(path, durationSec = 200) {
  const base = path.split('/').pop();
  return { path, title: base.replace(/\.[^.]*$/, ''), durationSec, sampleRate: 44100 };
}

function modeLabel(mode, crossfade) {
  if (mode === 'Crossfade') return `Crossfade ${crossfade}s`;
  if (mode === 'Intro Loop') return 'Intro Loop 3.5s';
  return mode;
}

export class FakeConsoleServer {
  constructor({ page = assemblePage() } = {}) {
    this.page = page;
    this.commands = [];
    this.statePolls = 0;
    this.heldRepliesSent = 0;
    this.presenceOpen = 0;
    this.presenceTotal = 0;
    this.beacons = 0;
    this.refusals = new Map();
    this.scripted = new Map();
    this.held = new Map();
    this.holdNext = 0;
    this.uploadHoldMs = 0;
    this.uploadsInFlight = 0;
    this.maxUploadsInFlight = 0;
    this.dropSeq = 0;
    this.reset();
  }

  // A fresh model: every section empty, Cocktail Hour active, nothing playing.
  reset() {
    this.model = {
      activeSection: 'Cocktail Hour',
      playingSection: 'Cocktail Hour',
      playingPath: '',
      currentIndex: -1,
      queues: Object.fromEntries(SECTION_NAMES.map((n) => [n, []])),
      modes: Object.fromEntries(SECTION_NAMES.map((n) => [n, DEFAULT_MODES[n] || 'Auto-Pause'])),
      sources: {},
      live: true,
      crossfade: 6,
      audio: { isPlaying: false, isPaused: false, elapsedSec: 0, durationSec: 0, currentTrack: '', audioError: '' },
      spotify: {},
      playlists: {},
      intro: {},
      sfxSlots: defaultSfxSlots(),
      sfxActive: [false, false, false, false, false, false],
      notice: '', noticeSeq: 0,
      status: 'Ready \u2014 File \u2192 Create Wedding Project or drop MP3/WAV files into the queue',
      project: { active: false },
      recent: [],
    };
  }

  // Puts tracks into a section's queue (the active one by default).
  setQueue(paths, section = this.model.activeSection) {
    this.model.queues[section] = paths.map((p) => (typeof p === 'string' ? track(p) : p));
    if (section === this.model.activeSection) this.model.currentIndex = this.model.queues[section].length ? 0 : -1;
  }

  queue() {
    return this.model.queues[this.model.activeSection];
  }

  // Plays the active queue's row i (as the core's PlayTrack would).
  playIndex(i, { paused = false } = {}) {
    const t = this.queue()[i];
    Object.assign(this.model, { playingSection: this.model.activeSection, playingPath: t.path, currentIndex: i });
    Object.assign(this.model.audio, { isPlaying: !paused, isPaused: paused, currentTrack: t.title, durationSec: t.durationSec, elapsedSec: 0 });
  }

  refuse(route, error, status = 400) {
    this.refusals.set(route, { status, error });
  }

  // The next state poll is answered `ms` later with the snapshot of the moment it arrived;
  // heldRepliesSent counts such replies once sent.
  holdNextStateReply(ms) {
    this.holdNext = ms;
  }

  // Requests to `route` wait, unanswered and not yet applied, until the returned function is called.
  holdReplies(route) {
    let release;
    const gate = new Promise((r) => { release = r; });
    this.held.set(route, gate);
    return () => {
      this.held.delete(route);
      release();
    };
  }

  // `route` is answered with `reply(body)` (a JSON value) instead of the model's snapshot.
  replyWith(route, reply) {
    this.scripted.set(route, reply);
  }

  // Every upload is answered `ms` later, so a second drop can arrive while one is under way.
  holdUploads(ms) {
    this.uploadHoldMs = ms;
  }

  publishNotice(text) {
    this.model.notice = text;
    this.model.noticeSeq += 1;
  }

  commandsTo(route) {
    return this.commands.filter((c) => c.route === route);
  }

  playingIndex() {
    const m = this.model;
    if (!(m.audio.isPlaying || m.audio.isPaused)) return -1;
    if (!m.playingPath) return -1;
    return m.queues[m.playingSection].findIndex((t) => t.path === m.playingPath);
  }

  // As the program's: a new number whenever the shown queue differs from the one last served.
  queueVersion() {
    const key = JSON.stringify([this.model.activeSection, this.queue()]);
    if (key !== this.servedQueueKey) {
      this.servedQueueKey = key;
      this.servedQueueVersion = (this.servedQueueVersion || 0) + 1;
    }
    return this.servedQueueVersion;
  }

  snapshot() {
    const m = this.model;
    const running = m.audio.isPlaying || m.audio.isPaused;
    const snap = {
      windowTitle: 'Vowcaster',
      activeSection: m.activeSection,
      playingSection: m.playingSection,
      playingPath: running ? m.playingPath : '',
      playingIndex: this.playingIndex(),
      isLiveMode: m.live,
      autoRemovePlayed: m.live,
      playedCount: 0,
      sections: SECTION_NAMES.map((name) => ({
        name,
        transitionMode: modeLabel(m.modes[name], m.crossfade),
        autoPause: m.modes[name] === 'Auto-Pause',
        folderPath: '',
        trackCount: m.queues[name].length,
        removedCount: 0,
        sourceMode: m.sources[name] || 'local',
        spotifyURI: (m.playlists[name] && m.playlists[name].uri) || '',
        spotifyLabel: (m.playlists[name] && m.playlists[name].label) || '',
        spotifyRecommended: ['Pre-Ceremony', 'Cocktail Hour', 'Dinner', 'Dance Party'].includes(name),
      })),
      queue: this.queue().map((t) => ({ ...t })),
      queueVersion: this.queueVersion(),
      currentIndex: m.currentIndex,
      audio: {
        isPlaying: false, isPaused: false, isFading: false, isFadingOut: false, fadeOutRemainingSec: 0,
        isFadingIn: false, isFadePaused: false, isFadeHolding: false, fadeHoldRemainingSec: 0,
        isCrossfading: false, inGapHold: false, currentTrack: '', currentPath: '', incomingTrack: '',
        elapsedSec: 0, durationSec: 0, remainingSec: 0, audioLevel: 0, audioPeak: 0, audioBass: 0,
        volume: 100, eqBassDb: 0, eqMidDb: 0, eqTrebleDb: 0, talkOver: false, monoOutput: false,
        introVoicePlaying: false, transitionMode: modeLabel(m.modes[m.activeSection], m.crossfade),
        crossfadeSeconds: m.crossfade, autoPause: false, audioError: '',
        ...m.audio,
      },
      meter: { source: 'app', threshold: 0.78, level: 0, peak: 0, bass: 0 },
      spotify: {
        installed: false, running: false, docked: false, floating: false, playbackStatus: 'Stopped', isPlaying: false,
        trackTitle: '', trackArtist: '', activeURI: '', activeLabel: '', volumePercent: 100, isDucked: false,
        isFading: false, audioBackend: '', windowBackend: '', autoLaunch: false, lastError: '', ...m.spotify,
      },
      lighting: defaultLighting(),
      boothTV: defaultBoothTV(),
      sfxSlots: m.sfxSlots,
      sfxActive: [...m.sfxActive],
      houseSFX: HOUSE_SFX.map((h) => ({ ...h })),
      introductions: { items: [], currentSlide: 0, playing: false, hasApiKey: false, spacebarCooldown: 5, introBoostDb: 0, generating: false, ...m.intro },
      project: { active: false, name: '', weddingDate: '', slug: '', rootDir: '', projectFile: '', primaryColorHex: '',
        primaryColorLabel: '', secondaryColorHex: '', secondaryColorLabel: '', syncUplightColor: false, ...m.project },
      recentProjects: m.recent,
      statusMessage: m.status,
    };
    if (m.noticeSeq) {
      snap.queueNotice = m.notice;
      snap.queueNoticeSeq = m.noticeSeq;
    }
    return snap;
  }

  // The effect of a command on the model; returns an error text to refuse it.
  apply(route, body, req) {
    const m = this.model;
    const q = this.queue();
    switch (route) {
      case '/api/toggle':
        if (m.audio.isPlaying) Object.assign(m.audio, { isPlaying: false, isPaused: true });
        else if (m.audio.isPaused) Object.assign(m.audio, { isPlaying: true, isPaused: false });
        else if (q.length) this.playIndex(Math.max(0, m.currentIndex));
        else return 'queue is empty';
        return null;
      case '/api/start-queue':
        if (!q.length) return 'queue is empty';
        this.playIndex(0);
        return null;
      case '/api/next': {
        const i = this.playingIndex();
        if (i < 0 || i + 1 >= q.length) return 'no active playback to skip';
        this.playIndex(i + 1);
        return null;
      }
      case '/api/stop':
        Object.assign(m.audio, { isPlaying: false, isPaused: false, currentTrack: '', elapsedSec: 0, durationSec: 0 });
        m.playingPath = '';
        return null;
      case '/api/seek':
        m.audio.elapsedSec = Number(body.seconds) || 0;
        return null;
      case '/api/section':
        if (!SECTION_NAMES.includes(body.section)) return `unknown section: ${body.section}`;
        m.activeSection = body.section;
        m.currentIndex = m.queues[body.section].length ? 0 : -1;
        return null;
      case '/api/transition-cycle': {
        const name = body.section || m.activeSection;
        const i = MODE_CYCLE.indexOf(m.modes[name]);
        m.modes[name] = MODE_CYCLE[(i + 1) % MODE_CYCLE.length];
        return null;
      }
      case '/api/reorder': {
        const { from, to } = body;
        const p = this.playingIndex();
        if (p >= 0 && m.playingSection === m.activeSection && (p >= from || p >= to)) {
          return 'Currently playing track is locked \u2014 reorder upcoming songs below it';
        }
        if (from < 0 || from >= q.length || to < 0 || to >= q.length) return null;
        const [t] = q.splice(from, 1);
        q.splice(to, 0, t);
        return null;
      }
      case '/api/remove':
        if (body.index >= 0 && body.index < q.length) q.splice(body.index, 1);
        return null;
      case '/api/clear-queue':
        q.length = 0;
        return null;
      case '/api/queue/auto-remove':
        m.live = !!body.enabled;
        return null;
      case '/api/sfx/stop':
        m.sfxActive[body.slot - 1] = false;
        return null;
      case '/api/intros/save':
        m.intro.items = body.items;
        return null;
      case '/api/section/source':
        m.sources[body.section] = body.sourceMode;
        m.playlists[body.section] = { uri: body.playlistURI || '', label: body.label || '' };
        return null;
      case '/api/settings/crossfade':
        m.crossfade = body.seconds;
        return null;
      case '/api/upload-track': {
        let name = req.headers['x-filename'] || '';
        try { name = decodeURIComponent(name); } catch (_) { /* kept as it came */ }
        name = name.trim().split(/[\\/]/).pop();
        if (!/\.(mp3|wav)$/i.test(name)) return 'only .mp3 and .wav files are supported';
        this.dropSeq += 1;
        q.push(track(`/tmp/vowcaster-drop-1/${String(this.dropSeq).padStart(4, '0')}/${name}`, 180));
        if (m.currentIndex < 0) m.currentIndex = 0;
        return null;
      }
      default:
        return null;
    }
  }

  async handle(req, res) {
    const url = new URL(req.url, 'http://x');
    const route = url.pathname;
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const raw = Buffer.concat(chunks);
    const json = (status, value) => {
      res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
      res.end(JSON.stringify(value) + '\n');
    };
    if (req.method === 'GET' && route === '/') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(this.page);
      return;
    }
    if (req.method === 'GET' && (route === '/assets/petalgrace.js' || route === '/assets/tv_visuals.js')) {
      res.writeHead(200, { 'Content-Type': 'application/javascript; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end('/* stand-in */\n');
      return;
    }
    if (req.method === 'GET' && route === '/api/events') {
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-cache', Connection: 'keep-alive' });
      res.write(': connected\n\n');
      this.presenceOpen += 1;
      this.presenceTotal += 1;
      req.socket.once('close', () => { this.presenceOpen -= 1; });
      return;
    }
    if (req.method === 'GET' && route === '/api/state') {
      this.statePolls += 1;
      const snap = this.snapshot();
      if (this.holdNext) {
        const ms = this.holdNext;
        this.holdNext = 0;
        await delay(ms);
        json(200, snap);
        this.heldRepliesSent += 1;
        return;
      }
      json(200, snap);
      return;
    }
    if (req.method === 'POST' && route === '/api/closing') {
      this.beacons += 1;
      res.writeHead(204);
      res.end();
      return;
    }
    if (req.method === 'POST' && route.startsWith('/api/')) {
      let body = {};
      if (route !== '/api/upload-track' && raw.length) {
        try { body = JSON.parse(raw.toString('utf8')); } catch (_) { body = { invalid: raw.toString('utf8') }; }
      }
      this.commands.push({ route, body, headers: req.headers, bytes: raw.length });
      if (route === '/api/upload-track') {
        this.uploadsInFlight += 1;
        this.maxUploadsInFlight = Math.max(this.maxUploadsInFlight, this.uploadsInFlight);
        res.once('finish', () => { this.uploadsInFlight -= 1; });
        if (this.uploadHoldMs) await delay(this.uploadHoldMs);
      }
      if (this.held.has(route)) await this.held.get(route);
      const refusal = this.refusals.get(route);
      if (refusal) {
        json(refusal.status, { error: refusal.error });
        return;
      }
      if (this.scripted.has(route)) {
        json(200, this.scripted.get(route)(body));
        return;
      }
      if (route === '/api/exit' || route === '/api/open-url') {
        json(200, { ok: true });
        return;
      }
      const err = this.apply(route, body, req);
      if (err) json(400, { error: err });
      else json(200, this.snapshot());
      return;
    }
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
    res.end('404 page not found\n');
  }

  async start() {
    this.server = http.createServer((req, res) => {
      this.handle(req, res).catch((err) => {
        res.writeHead(500, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ error: String(err) }));
      });
    });
    await new Promise((r) => this.server.listen(0, '127.0.0.1', r));
    this.url = `http://127.0.0.1:${this.server.address().port}`;
    return this;
  }

  async stop() {
    this.server.closeAllConnections();
    await new Promise((r) => this.server.close(r));
  }
}
