// CPU of the console page: the real program in a private world (its own PulseAudio null sink),
// headless Chromium showing the console at 1366x768, and the CPU time (utime + stime from /proc) of
// the whole browser process tree over 20 s in each state: idle; playing, without and with the Booth
// TV preview in Dance mode, once a steady tone (the meter rests once it has risen) and once a tone
// pulsing at a dance tempo (the meter and the sound-driven lights move every display frame, as with
// music); and hidden. Prints each figure in cores beside its target and the machine's load.
//
// The console is measured in a browser that no DevTools client follows, as its own window is; the
// last playing state is measured once more under the test driver. For reference, blank pages doing
// only what the console must do while music plays: moving one meter on every display frame,
// fetching a reply the size of the Booth TV state every 50 ms (the fast meter poll), and both.
// Hidden needs the driver: headless Chromium never hides a page, so the page and its frames are
// made to report hidden as a minimised window's do.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg, cpus, tmpdir } from 'node:os';
import { setTimeout as delay } from 'node:timers/promises';
import {
  startWorld, startProgram, stopProgram, launchBrowser, chromiumFlags, openConsolePage, writeToneWav, waitFor,
} from '../../tests/e2e/lib/harness.mjs';
import { visibilitySwitch, setPageHidden } from '../../tests/e2e/lib/page_visibility.mjs';

const SECONDS = Number(process.env.CONSOLE_CPU_SECONDS || 20);
const SETTLE_MS = 4000;
const TICKS_PER_SECOND = 100; // USER_HZ on Linux
const VIEWPORT = { width: 1366, height: 768 };

// utime + stime (clock ticks) of every process in the tree under `rootPid`, by pid.
function treeTicks(rootPid) {
  const parent = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue; // gone meanwhile
    }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(name), Number(f[1]));
    ticks.set(Number(name), Number(f[11]) + Number(f[12]));
  }
  const inTree = (pid) => {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) if (p === rootPid) return true;
    return false;
  };
  const out = new Map();
  for (const [pid, t] of ticks) if (inTree(pid)) out.set(pid, t);
  return out;
}

// The browser's first process that the driver started: the child of this script that runs Chromium.
function driverBrowserRoot() {
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid === process.pid && readlinkSync(`/proc/${name}/exe`).includes('chromium')) return Number(name);
    } catch { /* gone meanwhile */ }
  }
  throw new Error('the browser process was not found');
}

async function cores(rootPid) {
  const before = treeTicks(rootPid);
  const start = process.hrtime.bigint();
  await delay(SECONDS * 1000);
  const after = treeTicks(rootPid);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  let used = 0;
  for (const [pid, t] of after) used += t - (before.get(pid) ?? 0);
  return used / TICKS_PER_SECOND / seconds;
}

async function measure(root, what, target) {
  await delay(SETTLE_MS);
  const load = loadavg()[0];
  const used = await cores(root);
  const verdict = target === null ? 'for reference' : `target <= ${target.toFixed(2)}   ${used <= target ? 'met' : 'MISSED'}`;
  console.log(`${what.padEnd(50)} ${used.toFixed(3)} cores   ${verdict}   (load ${load.toFixed(1)} on ${cpus().length} cores)`);
}

// Headless Chromium showing `url` with no client attached to the page; resolves once the page has
// loaded (its title is listed by the browser's own target list).
async function plainBrowser(url, profileDir) {
  const child = spawn('/usr/bin/chromium', [
    ...chromiumFlags(), '--headless', `--window-size=${VIEWPORT.width},${VIEWPORT.height}`, '--hide-scrollbars',
    `--user-data-dir=${profileDir}`, '--remote-debugging-port=0', url,
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  let port = 0;
  child.stderr.on('data', (d) => {
    const m = /DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)/.exec(String(d));
    if (m) port = Number(m[1]);
  });
  await waitFor('the browser to load the page', async () => {
    if (!port) return false;
    const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
    return targets.some((t) => t.type === 'page' && t.url.startsWith(url) && t.title && !t.title.startsWith('127.0.0.1'));
  });
  return child;
}

function stopPlain(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  const gone = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  return gone;
}

const world = await startWorld();
let program = null;
let plain = null;
let browser = null;
const profileDir = mkdtempSync(join(tmpdir(), 'vc-console-cpu-'));
try {
  // What the meter alone costs this browser: a blank page whose only work is one meter moved on every
  // display frame as the console's is while music plays (a fill window and its fill slid in opposite
  // directions, a peak slid), measured before the program starts, since the program ends once its
  // last console page has gone.
  const layer = 'position:absolute;inset:0;will-change:transform;';
  const meterMarkup = '<div style="position:relative;width:300px;height:10px;overflow:hidden;border-radius:3px;background:#1a1f29">'
    + `<div id="win" style="${layer}overflow:hidden"><div id="fill" style="${layer}background:linear-gradient(to right,#1db954,#e05252)"></div></div>`
    + `<div id="peak" style="${layer}"><div style="position:absolute;top:0;bottom:0;width:2px;background:#fff"></div></div></div>`;
  const meterScript = 'let t = 0; const f = () => { t++; const u = (50 + 40 * Math.sin(t / 20)).toFixed(1) + "%";'
    + ' win.style.transform = "translateX(-" + u + ")"; fill.style.transform = "translateX(" + u + ")";'
    + ' peak.style.transform = "translateX(" + (40 + 40 * Math.cos(t / 20)).toFixed(1) + "%)"; requestAnimationFrame(f); }; f();';
  const floorPage = 'data:text/html,' + encodeURIComponent(`<title>one meter</title>${meterMarkup}<script>${meterScript}</script>`);
  plain = await plainBrowser(floorPage, profileDir);
  await measure(plain.pid, 'reference: a blank page moving one meter a frame', null);
  await stopPlain(plain);
  plain = null;

  // What the fast meter poll alone costs: a blank page fetching a reply the size of the Booth TV
  // state every 50 ms, as the console does while the music plays; then that page moving the meter
  // too, the least a page can cost while music plays.
  const reply = JSON.stringify({ pad: 'x'.repeat(3200) });
  const pollPage = (withMeter) => '<title>meter poll</title>' + (withMeter ? meterMarkup : '')
    + '<script>setInterval(() => fetch("/reply", { cache: "no-store" }).then((r) => r.json()), 50);'
    + (withMeter ? meterScript : '') + '</script>';
  const pollServer = createServer((req, res) => {
    const json = req.url === '/reply';
    res.writeHead(200, { 'Content-Type': json ? 'application/json' : 'text/html' });
    res.end(json ? reply : pollPage(req.url === '/meter'));
  });
  await new Promise((resolve) => pollServer.listen(0, '127.0.0.1', resolve));
  const pollUrl = `http://127.0.0.1:${pollServer.address().port}`;
  try {
    for (const [path, what] of [['/', 'reference: a blank page fetching every 50 ms'], ['/meter', 'reference: the same, moving one meter a frame']]) {
      plain = await plainBrowser(pollUrl + path, profileDir);
      await measure(plain.pid, what, null);
      await stopPlain(plain);
      plain = null;
    }
  } finally {
    pollServer.close();
  }

  program = await startProgram(world);
  const url = program.url.replace(/\/$/, '');
  const api = async (path, body) => {
    const res = await fetch(url + path, { method: 'POST', body: JSON.stringify(body ?? {}), headers: { 'Content-Type': 'application/json' } });
    if (!res.ok) throw new Error(`${path}: HTTP ${res.status} ${await res.text()}`);
    return res.json();
  };
  const programState = async () => (await fetch(url + '/api/state')).json();

  plain = await plainBrowser(program.url, profileDir);
  await measure(plain.pid, 'idle', 0.10);

  // A steady tone leaves the meter at rest once it has risen; a tone pulsing at a dance tempo keeps
  // it (and the sound-driven lights) moving every display frame, as music does.
  const upload = async (name, options) => {
    const wav = writeToneWav(join(world.root, name), { seconds: 150, ...options });
    const res = await fetch(url + '/api/upload-track', {
      method: 'POST', body: readFileSync(wav),
      headers: { 'X-Filename': encodeURIComponent(name), 'Content-Type': 'application/octet-stream' },
    });
    if (!res.ok) throw new Error(`upload: HTTP ${res.status}`);
    return (await res.json()).queue.length - 1;
  };
  const steady = await upload('Steady tone.wav', { amplitude: 0.3 });
  const pulsing = await upload('Pulsing tone.wav', { amplitude: 0.6, bpm: 124 });
  const play = async (index, title) => {
    await api('/api/play', { index });
    await waitFor(`the program to play ${title}`, async () => {
      const s = await programState();
      return s.audio.isPlaying === true && s.playingIndex === index;
    });
  };

  await play(steady, 'the steady tone');
  await measure(plain.pid, 'playing a steady tone', 0.25);
  await play(pulsing, 'the pulsing tone');
  await measure(plain.pid, 'playing a pulsing tone', 0.25);
  await api('/api/tv/mode', { mode: 'dance' });
  await waitFor('the Booth TV in Dance mode', async () => (await programState()).boothTV.mode === 'dance');
  await measure(plain.pid, 'pulsing tone, TV preview in Dance mode', 0.25);
  await play(steady, 'the steady tone');
  await measure(plain.pid, 'steady tone, TV preview in Dance mode', 0.25);
  await play(pulsing, 'the pulsing tone');
  await stopPlain(plain);
  plain = null;

  browser = await launchBrowser();
  const root = driverBrowserRoot();

  const page = await openConsolePage(browser, program.url, { viewport: VIEWPORT, initScript: visibilitySwitch });
  await waitFor('the preview in Dance mode', () => page.evaluate(() => state && state.boothTV && state.boothTV.mode === 'dance'));
  await measure(root, 'pulsing tone, Dance mode, driver attached', null);
  // Once the page stops, the browser clears up after it (garbage collection, mostly) for about
  // 20 s; a page left hidden is measured after that.
  await setPageHidden(page, true);
  await measure(root, 'hidden, its first 24 s', null);
  await measure(root, 'hidden (pulsing tone, Dance mode)', 0.02);
} finally {
  if (plain) await stopPlain(plain);
  if (browser) await browser.close().catch(() => {});
  await stopProgram(program);
  await world.stop();
  rmSync(profileDir, { recursive: true, force: true });
}
