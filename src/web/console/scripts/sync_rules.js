'use strict';
// Ordering and once-only rules of the snapshot stream (no DOM).

// Every request that may answer with a snapshot takes a sequence number when it leaves; a reply
// older than the newest one applied is dropped, so the page never steps back to an older state and
// a notice is not shown again by a late reply.
class ReplyOrder {
  constructor() {
    this.sent = 0;
    this.applied = 0;
  }
  // Sequence number for a request about to be sent.
  next() {
    this.sent += 1;
    return this.sent;
  }
  // Whether the reply of request `seq` may be applied; remembers it when so.
  accept(seq) {
    if (seq < this.applied) return false;
    this.applied = seq;
    return true;
  }
}

// A toggle the operator just flipped shows its new value at once; a snapshot read before the
// program applied the command would put the old value back. Renders leave such a control alone
// while its command runs and for `tailMs` after the reply, by when every poll that may have read
// the old value is back.
class CommandHold {
  constructor(tailMs, now) {
    this.tailMs = tailMs;
    this.now = now || (() => performance.now());
    this.running = 0;
    this.until = 0;
  }
  // Sends through `send` (which returns a promise) under the hold; returns its promise.
  run(send) {
    this.running += 1;
    let sent;
    try {
      sent = Promise.resolve(send());
    } catch (err) {
      sent = Promise.reject(err);
    }
    return sent.finally(() => {
      this.running -= 1;
      this.until = this.now() + this.tailMs;
    });
  }
  holds() {
    return this.running > 0 || this.now() < this.until;
  }
}

// The queue notice to pop up for a snapshot, given the sequence last shown; null when none.
function queueNoticeToShow(snapshot, lastSeq) {
  const seq = Number(snapshot && snapshot.queueNoticeSeq) || 0;
  const text = (snapshot && snapshot.queueNotice) || '';
  if (seq === 0 || seq === lastSeq || text === '') return null;
  return { seq, text };
}

// The audio error pop-up: shown once while it persists; an empty field clears the memory.
function audioErrorStep(errorText, lastShown) {
  const text = errorText || '';
  if (text === '') return { show: null, remember: '' };
  if (text === lastShown) return { show: null, remember: lastShown };
  return { show: 'Audio Output Error: ' + text, remember: text };
}

// The message of a refused command: the reply's error text or the HTTP status.
function refusalMessage(status, reply) {
  if (reply && typeof reply.error === 'string' && reply.error !== '') return reply.error;
  return 'Request failed (HTTP ' + status + ')';
}

if (typeof module === 'object' && module && module.exports) {
  module.exports = { ReplyOrder, CommandHold, queueNoticeToShow, audioErrorStep, refusalMessage };
}
