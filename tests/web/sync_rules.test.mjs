import test from 'node:test';
import assert from 'node:assert/strict';
import { pageScript } from './load.mjs';

const { ReplyOrder, CommandHold, queueNoticeToShow, audioErrorStep, refusalMessage } = pageScript('sync_rules.js');

test('ReplyOrder drops a reply older than the newest applied one', () => {
  const order = new ReplyOrder();
  const poll1 = order.next();
  const command = order.next();
  const poll2 = order.next();
  assert.equal(order.accept(command), true);
  assert.equal(order.accept(poll1), false, 'a poll sent before the command must not draw older state');
  assert.equal(order.accept(poll2), true);
  assert.equal(order.accept(command), false);
  const poll3 = order.next();
  assert.ok(poll3 > poll2);
  assert.equal(order.accept(poll3), true);
});

test('ReplyOrder accepts replies arriving in order', () => {
  const order = new ReplyOrder();
  const seqs = [order.next(), order.next(), order.next()];
  assert.deepEqual(seqs.map((s) => order.accept(s)), [true, true, true]);
});

test('CommandHold holds a toggle while its commands run and for the tail after the last reply, also after a failure', async () => {
  let now = 1000;
  const hold = new CommandHold(300, () => now);
  assert.equal(hold.holds(), false);
  let answerFirst;
  let failSecond;
  const first = hold.run(() => new Promise((resolve) => { answerFirst = resolve; }));
  const second = hold.run(() => new Promise((_, reject) => { failSecond = reject; }));
  now += 5000;
  assert.equal(hold.holds(), true, 'a slow reply keeps the hold');
  answerFirst({ ok: true });
  await first;
  assert.equal(hold.holds(), true, 'the second command still runs');
  failSecond(new Error('refused'));
  await assert.rejects(second);
  now += 299;
  assert.equal(hold.holds(), true);
  now += 1;
  assert.equal(hold.holds(), false);
  const thrown = hold.run(() => { throw new Error('no network'); });
  await assert.rejects(thrown);
  assert.equal(hold.holds(), true, 'a sender that throws still starts the tail');
  now += 300;
  assert.equal(hold.holds(), false);
});

test('queue notices show once per sequence, again for a new sequence with the same text', () => {
  let last = 0;
  const shown = [];
  const snaps = [
    {}, { queueNoticeSeq: 3, queueNotice: 'Already played' }, { queueNoticeSeq: 3, queueNotice: 'Already played' },
    { queueNoticeSeq: 4, queueNotice: 'Already played' }, { queueNoticeSeq: 5, queueNotice: '' },
  ];
  for (const s of snaps) {
    const n = queueNoticeToShow(s, last);
    if (n) { last = n.seq; shown.push(n.seq + ':' + n.text); }
  }
  assert.deepEqual(shown, ['3:Already played', '4:Already played']);
});

test('audio errors show once while they persist and again after clearing', () => {
  let memory = '';
  const shown = [];
  for (const e of ['', 'device lost', 'device lost', '', 'device lost', 'other']) {
    const step = audioErrorStep(e, memory);
    memory = step.remember;
    if (step.show) shown.push(step.show);
  }
  assert.deepEqual(shown, ['Audio Output Error: device lost', 'Audio Output Error: device lost', 'Audio Output Error: other']);
});

test('refusalMessage uses the error text or the HTTP status', () => {
  assert.equal(refusalMessage(400, { error: 'track index out of range' }), 'track index out of range');
  assert.equal(refusalMessage(502, null), 'Request failed (HTTP 502)');
  assert.equal(refusalMessage(500, { error: '' }), 'Request failed (HTTP 500)');
});
