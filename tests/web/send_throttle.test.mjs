import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const { SendThrottle } = pageScript('send_throttle.js');

// A hand-driven clock: timers fire when the test advances the time.
function fakeClock() {
  const c = { t: 0, timers: [] };
  c.now = () => c.t;
  c.set = (f, ms) => {
    const h = { at: c.t + ms, f };
    c.timers.push(h);
    return h;
  };
  c.clear = (h) => {
    c.timers = c.timers.filter((x) => x !== h);
  };
  c.advance = (to) => {
    for (;;) {
      const due = c.timers.filter((x) => x.at <= to).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      c.t = due.at;
      c.clear(due);
      due.f();
    }
    c.t = to;
  };
  return c;
}

test('a drag sends at most one value per 35 ms and always the last one', () => {
  const clock = fakeClock();
  let value = 0;
  const sent = [];
  const th = new SendThrottle(35, () => sent.push([clock.t, value]), clock);
  for (let t = 0; t <= 100; t += 5) {
    clock.advance(t);
    value = t;
    th.change(false);
  }
  clock.advance(200);
  for (let i = 1; i < sent.length; i++) assert.ok(sent[i][0] - sent[i - 1][0] >= 35, JSON.stringify(sent));
  assert.deepEqual(sent.at(-1)[1], 100, 'the last value reaches the program');
  assert.ok(sent.length <= 4, JSON.stringify(sent));
});

test('a final change goes at once and cancels the pending send', () => {
  const clock = fakeClock();
  const sent = [];
  const th = new SendThrottle(35, () => sent.push(clock.t), clock);
  th.change(false);
  clock.advance(10);
  assert.equal(th.change(false), false);
  clock.advance(12);
  assert.equal(th.change(true), true);
  clock.advance(100);
  assert.deepEqual(sent, [0, 12]);
});

test('a timer that fires early waits out the rest of the gap', () => {
  const clock = fakeClock();
  const sent = [];
  const th = new SendThrottle(35, () => sent.push(clock.t), clock);
  th.change(false);
  clock.t = 5;
  th.change(false);
  // fire the pending timer 2 ms before its time
  const timer = clock.timers[0];
  clock.clear(timer);
  clock.t = timer.at - 2;
  timer.f();
  assert.deepEqual(sent, [0], 'not sent early');
  clock.advance(100);
  assert.deepEqual(sent, [0, 35]);
});
