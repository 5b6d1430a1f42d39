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
  module.exports = { ReplyOrder, queueNoticeToShow, audioErrorStep, refusalMessage };
}
