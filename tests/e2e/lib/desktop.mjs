// A private X desktop for the tests that need one: Xvfb on a display it picks itself and a session
// bus on a socket of the world, plus where a window lies on that display.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { waitFor } from './harness.mjs';

export async function startDesktop(world, { screen = '1920x1080x24' } = {}) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((res, rej) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) res(':' + text.trim());
    });
    xvfb.once('exit', () => rej(new Error('Xvfb ended')));
  });
  const socket = join(world.root, 'bus');
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=unix:path=${socket}`], { stdio: 'ignore' });
  await waitFor('the session bus', () => existsSync(socket), { timeoutMs: 10000 });
  return {
    env: { DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: `unix:path=${socket}` },
    async stop() {
      for (const p of [bus, xvfb]) {
        if (p.exitCode === null) {
          p.kill('SIGTERM');
          await new Promise((r) => p.once('exit', r));
        }
      }
    },
  };
}

// The first viewable window named `name` on the display, as the X server places it: { x, y,
// width, height } in the display's pixels, or null while there is none.
export function windowPlace(env, name) {
  const r = spawnSync('xwininfo', ['-name', name], { env, encoding: 'utf8' });
  if (r.status !== 0 || !/Map State:\s+IsViewable/.test(r.stdout)) return null;
  const field = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(r.stdout)?.[1]);
  return { x: field('Absolute upper-left X'), y: field('Absolute upper-left Y'), width: field('Width'), height: field('Height') };
}
