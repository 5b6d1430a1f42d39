'use strict';
// Sends of a drag (colour wheels, uplight sliders): at most one per gap, the last change always
// sent. The sender reads the value to send when it runs, so a delayed send carries the latest one.

class SendThrottle {
  // `clock`: { now, set, clear } (the page's timers by default; tests pass their own).
  constructor(gapMs, send, clock) {
    this.gapMs = gapMs;
    this.send = send;
    this.clock = clock || {
      now: () => performance.now(),
      set: (f, ms) => setTimeout(f, ms),
      clear: (h) => clearTimeout(h),
    };
    this.lastSent = -Infinity;
    this.timer = null;
  }

  // A change; `final` ones (a release, a click, a choice) go at once. True when sent now.
  change(final) {
    const now = this.clock.now();
    if (final || now - this.lastSent >= this.gapMs) {
      this.flush();
      return true;
    }
    if (this.timer === null) this.schedule(now);
    return false;
  }

  // A timer may fire a little early by the page clock; it then waits out the rest of the gap.
  schedule(now) {
    this.timer = this.clock.set(() => {
      this.timer = null;
      const t = this.clock.now();
      if (t - this.lastSent < this.gapMs) this.schedule(t);
      else this.flush();
    }, Math.max(1, this.gapMs - (now - this.lastSent)));
  }

  flush() {
    if (this.timer !== null) {
      this.clock.clear(this.timer);
      this.timer = null;
    }
    this.lastSent = this.clock.now();
    this.send();
  }
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = { SendThrottle };
}
