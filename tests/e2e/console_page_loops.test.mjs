// The console's repeating work on the real program: at rest no display frame runs, no canvas is
// painted and an unchanged poll writes nothing to the page; a hidden page stops its frames, its
// polls (the Booth TV preview's too) and the lighting stream; each loop comes back when something
// moves (the meter while the music plays, falling to rest after it, the light bar when a scene
// animates it, the preview in Dance mode at its shown size) and when the page is shown again.
// One program serves the whole file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { browserSuite, consoleSession, meterDrawn, waitFor, writeToneWav } from './lib/harness.mjs';
import { visibilitySwitch, setPageHidden } from './lib/page_visibility.mjs';

browserSuite('console page loops', suite);

// Counts, in every frame of the page, the display-frame callbacks, the canvas paints, the
// fetches started by path, the open event streams by path, and (in the console itself) every
// change made to the page, naming the first few kinds. `__vcRaf` is the uncounted original.
function pageCounters() {
  const c = { frames: 0, draws: 0, fetches: {}, streams: {}, mutations: 0, mutated: [] };
  window.__vc = c;
  const raf = window.requestAnimationFrame.bind(window);
  window.__vcRaf = raf;
  window.requestAnimationFrame = (cb) => raf((t) => {
    c.frames += 1;
    cb(t);
  });
  for (const m of ['drawImage', 'fillRect', 'fill', 'stroke', 'fillText', 'putImageData']) {
    const orig = CanvasRenderingContext2D.prototype[m];
    CanvasRenderingContext2D.prototype[m] = function (...args) {
      c.draws += 1;
      return orig.apply(this, args);
    };
  }
  const pathOf = (u) => new URL(u, location.href).pathname;
  const realFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const path = pathOf(typeof input === 'string' ? input : input.url);
    c.fetches[path] = (c.fetches[path] || 0) + 1;
    return realFetch(input, init);
  };
  const RealEventSource = window.EventSource;
  window.EventSource = class extends RealEventSource {
    constructor(url, options) {
      super(url, options);
      this.__path = pathOf(url);
      c.streams[this.__path] = (c.streams[this.__path] || 0) + 1;
    }
    close() {
      if (this.readyState !== RealEventSource.CLOSED) c.streams[this.__path] -= 1;
      super.close();
    }
  };
  if (window.top === window) {
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver((list) => {
        c.mutations += list.length;
        for (const m of list) {
          const what = `${m.type} ${m.target.id || m.target.className || m.target.nodeName} ${m.attributeName || ''}`.trim();
          if (c.mutated.length < 40 && !c.mutated.includes(what)) c.mutated.push(what);
        }
      }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
  }
}

function suite() {
  const session = consoleSession();
  let page;
  let preview;
  let url;

  before(async () => {
    await session.start({
      viewport: { width: 1366, height: 768 },
      initScript: `(${visibilitySwitch})(); (${pageCounters})();`,
      ready: () => BarPreview.get() !== null,
    });
    ({ page } = session);
    url = session.program.url.replace(/\/$/, '');
    preview = page.frames().find((f) => f.url().includes('/tv?preview=1'));
    assert.ok(preview, 'the Booth TV preview frame');
  });

  after(() => session.stop());

  const api = async (path, body) => {
    const res = await fetch(url + path, { method: 'POST', body: JSON.stringify(body ?? {}), headers: { 'Content-Type': 'application/json' } });
    const text = await res.text();
    assert.equal(res.status, 200, `${path}: ${text}`);
    return JSON.parse(text);
  };
  const until = (what, fn, timeoutMs = 15000) => waitFor(what, fn, { timeoutMs, everyMs: 40 });

  // The counters of the console and of its preview, zeroed.
  async function zeroCounters() {
    for (const f of [page, preview]) {
      await f.evaluate(() => Object.assign(window.__vc, { frames: 0, draws: 0, fetches: {}, mutations: 0, mutated: [] }));
    }
  }
  const counters = (f) => f.evaluate(() => window.__vc);
  // Waits until the console has applied `n` more polls.
  async function pollsPass(n) {
    const start = ((await counters(page)).fetches['/api/state'] || 0) + n;
    await until(`${n} polls`, async () => ((await counters(page)).fetches['/api/state'] || 0) >= start);
  }

  // The page at rest over five polls: no frame, no paint, no change to the page, in the console
  // and in the preview (which shows the wedding graphic, handed to it by the console without polls
  // of its own). The program's snapshot still changes on every poll (the laser's animation phase,
  // which nothing draws).
  async function assertAtRest(what) {
    await pollsPass(2); // what the last change started has come to rest
    await zeroCounters();
    await pollsPass(5);
    const [c, p] = [await counters(page), await counters(preview)];
    assert.deepEqual({ frames: c.frames, draws: c.draws, mutations: c.mutations, mutated: c.mutated },
      { frames: 0, draws: 0, mutations: 0, mutated: [] }, `${what}: the console at rest`);
    assert.deepEqual({ frames: p.frames, draws: p.draws, polls: p.fetches['/api/tv/state'] || 0 },
      { frames: 0, draws: 0, polls: 0 }, `${what}: the preview at rest`);
  }

  test('at rest nothing is drawn and an unchanged poll changes nothing on the page', async () => {
    await assertAtRest('idle');
  });

  test('hidden, the page stops its frames, its polls and the lighting stream, and catches up when shown', async () => {
    await api('/api/dmx/scene', { scene: 'Dance \u2014 Party' });
    await until('the light bar to animate', async () => (await counters(page)).draws > 0);
    assert.equal((await counters(page)).streams['/api/dmx/stream'], 1, 'the lighting stream is open');
    await setPageHidden(page, true);
    // Frames asked for before the page was hidden still come once.
    for (const f of [page, preview]) await f.evaluate(() => new Promise((r) => __vcRaf(() => __vcRaf(r))));
    await zeroCounters();
    await delay(1500);
    const [c, p] = [await counters(page), await counters(preview)];
    assert.deepEqual({ frames: c.frames, draws: c.draws, polls: c.fetches['/api/state'] || 0, stream: c.streams['/api/dmx/stream'] },
      { frames: 0, draws: 0, polls: 0, stream: 0 }, 'the hidden console');
    assert.deepEqual({ frames: p.frames, polls: p.fetches['/api/tv/state'] || 0 }, { frames: 0, polls: 0 }, 'the hidden preview');
    assert.equal(c.streams['/api/events'], 1, 'the presence stream stays open');

    await api('/api/dmx/scene', { scene: 'Dinner / Warm' });
    await setPageHidden(page, false);
    await until('the poll to catch up', () => page.evaluate(() => state.lighting.activeScene === 'Dinner / Warm'));
    await until('the lighting stream to reopen', async () => (await counters(page)).streams['/api/dmx/stream'] === 1);
    await assertAtRest('shown again, the lights standing still');
  });

  test('the meter runs while the music plays and falls to rest after it', async () => {
    const wav = writeToneWav(join(session.world.root, 'Loop tone.wav'), { seconds: 60, amplitude: 0.5 });
    const up = await fetch(url + '/api/upload-track', {
      method: 'POST', body: readFileSync(wav),
      headers: { 'X-Filename': encodeURIComponent('Loop tone.wav'), 'Content-Type': 'application/octet-stream' },
    });
    assert.equal(up.status, 200);
    await api('/api/play', { index: (await up.json()).queue.length - 1 });
    await until('the meter to rise', async () => (await meterDrawn(page)).shown > 0.01);
    assert.ok(Math.abs((await meterDrawn(page)).fillOffset) < 0.5, "the fill's colours stand where the bar's levels do");
    await zeroCounters();
    await pollsPass(2);
    assert.ok((await counters(page)).frames > 0, 'the meter draws while the music plays');

    await api('/api/stop');
    await until('the meter to fall to rest', async () => (await meterDrawn(page)).shown < 0.001
      && (await page.evaluate(() => getComputedStyle($('meterPeak')).opacity)) === '0');
    await assertAtRest('after the music');
  });

  test('the preview draws in Dance mode at its shown size and rests again in graphic mode', async () => {
    await api('/api/tv/mode', { mode: 'dance' });
    await until('the preview to draw and follow the sound', async () => {
      const p = await counters(preview);
      return p.draws > 0 && p.fetches['/api/tv/state'] > 0;
    });
    const sizes = await preview.evaluate(() => [...document.querySelectorAll('canvas.fx')].map((c) => [c.width, c.height]));
    const shown = await page.evaluate(() => {
      const r = $('tvPreviewFrame').getBoundingClientRect();
      return [Math.round(r.width), Math.round(r.height)];
    });
    assert.deepEqual(sizes, [shown, shown], 'the visuals are painted at the preview\'s own size');

    await api('/api/tv/mode', { mode: 'graphic' });
    await assertAtRest('back to the graphic');
  });
}
