// CPU of the console page: the real program in a private world (its own PulseAudio null sink),
// headless Chromium showing the console at 1366x768, and the CPU time (utime + stime from /proc) of
// the whole browser process tree over 20 s in four states: idle, playing, playing with the Booth TV
// preview in Dance mode, and hidden (headless Chromium never hides a page, so the page and its
// frames are made to report hidden as a minimised window's do). Prints each figure in cores beside
// its target and the machine's load.
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg, cpus } from 'node:os';
import { setTimeout as delay } from 'node:timers/promises';
import {
  startWorld, startProgram, stopProgram, launchBrowser, openConsolePage, writeToneWav, waitFor,
} from '../../tests/e2e/lib/harness.mjs';
import { visibilitySwitch, setPageHidden } from '../../tests/e2e/lib/page_visibility.mjs';

const SECONDS = Number(process.env.CONSOLE_CPU_SECONDS || 20);
const SETTLE_MS = 4000;
const TICKS_PER_SECOND = 100; // USER_HZ on Linux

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

// The browser's first process: the child of this script that runs Chromium.
function browserRoot() {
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

const world = await startWorld();
let program = null;
let browser = null;
try {
  program = await startProgram(world);
  const url = program.url.replace(/\/$/, '');
  const api = async (path, body) => {
    const res = await fetch(url + path, { method: 'POST', body: JSON.stringify(body ?? {}), headers: { 'Content-Type': 'application/json' } });
    if (!res.ok) throw new Error(`${path}: HTTP ${res.status} ${await res.text()}`);
    return res.json();
  };
  browser = await launchBrowser();
  const root = browserRoot();
  const page = await openConsolePage(browser, program.url, { viewport: { width: 1366, height: 768 }, initScript: visibilitySwitch });

  const rows = [];
  const measure = async (what, target) => {
    await delay(SETTLE_MS);
    const load = loadavg()[0];
    const used = await cores(root);
    rows.push({ what, used, target, load });
    console.log(`${what.padEnd(34)} ${used.toFixed(3)} cores   target <= ${target.toFixed(2)}   ${used <= target ? 'met' : 'MISSED'}   (load ${load.toFixed(1)} on ${cpus().length} cores)`);
  };

  await measure('idle', 0.10);

  const wav = writeToneWav(join(world.root, 'Bench tone.wav'), { seconds: 150, amplitude: 0.3 });
  const up = await fetch(url + '/api/upload-track', {
    method: 'POST', body: readFileSync(wav),
    headers: { 'X-Filename': encodeURIComponent('Bench tone.wav'), 'Content-Type': 'application/octet-stream' },
  });
  if (!up.ok) throw new Error(`upload: HTTP ${up.status}`);
  const queue = (await up.json()).queue;
  await api('/api/play', { index: queue.length - 1 });
  await waitFor('the program to play', () => page.evaluate(() => !!(state && state.audio && state.audio.isPlaying)));
  await measure('playing', 0.25);

  await api('/api/tv/mode', { mode: 'dance' });
  await waitFor('the preview in Dance mode', () => page.evaluate(() => state && state.boothTV && state.boothTV.mode === 'dance'));
  await measure('playing, TV preview in Dance mode', 0.25);

  await setPageHidden(page, true);
  await measure('hidden (playing, Dance mode)', 0.02);
} finally {
  if (browser) await browser.close().catch(() => {});
  await stopProgram(program);
  await world.stop();
}
