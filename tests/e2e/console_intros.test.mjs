// The MC introductions on the real program, with the text-to-speech service played by a loopback
// stand-in: a key entered and voices loaded, the lineup voiced with its progress shown, the run
// fired with Space through every phase (cooldown 5 s and 0 s) with its mirror on the Lights pane,
// "Play Intro" ducking music that is heard on the null sink, "Copy All Scripts", the print sheet,
// names holding markup shown as text, a row added through the add dialog, and a refused generation
// whose row is drawn anew behind the error. One program serves the whole file; tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { browserSuite, consoleSession, writeToneWav, waitFor, toneLevels } from './lib/harness.mjs';
import { startTTSStandIn, toneMp3 } from './lib/tts_standin.mjs';

const here = import.meta.dirname;
const results = join(here, 'test-results');
const KEY = 'sk_e2e_never_shown_4711';

browserSuite('MC introductions', suite);

function suite() {
  const session = consoleSession();
  let world;
  let program;
  let page;
  let standIn;
  const { pageErrors } = session;

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start({
      prepare: async (w) => {
        const clip = toneMp3(w.root, 'voice', { seconds: 3, freq: 1000, amplitude: 0.6 });
        standIn = await startTTSStandIn(w.root, clip);
        Object.assign(w.env, standIn.env);
        return () => standIn.stop();
      },
      permissions: ['clipboard-read', 'clipboard-write'],
    });
    ({ world, program, page } = session);
  });

  after(() => session.stop());

  const snapshot = () => session.snapshot();
  const until = (what, fn, timeoutMs = 10000) => waitFor(what, fn, { timeoutMs, everyMs: 40 });
  const text = (sel) => page.locator(sel).innerText();
  const post = (path, body) => fetch(`${program.url}${path}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body ?? {}) });

  test('the lineup editor opens from Setup, takes a key and loads the voices', async () => {
    await page.click('#mcSetupBtn');
    await page.waitForSelector('#wizIntroList .il-row');
    assert.equal(await page.locator('#wizIntroList .il-row').count(), 19);
    assert.equal(await text('#wizIntroSummary'), '(1 included · 0 audio ready)');
    await page.fill('#wizELApiKey', `  ${KEY} `);
    await page.click('#wizELLoadBtn');
    await until('the voices', async () => (await text('#wizELStatus')) === 'Loaded 2 voices');
    const options = await page.locator('#wizELVoiceSelect option').allTextContents();
    assert.deepEqual(options, ['Select Voice...', 'Rachel (premade)', 'Our <b>Own</b> Voice']);
    await until('the first voice chosen and saved', async () => (await page.inputValue('#wizELVoiceId')) === 'v-rachel');
    const voicesReq = standIn.requests.find((r) => r.url === '/v1/voices');
    assert.equal(voicesReq.headers['xi-api-key'], KEY);
    assert.deepEqual([...new Set(standIn.tunnels)], ['api.elevenlabs.io:443'], 'only the service was asked for');
    const s = await until('the voice in the state', async () => {
      const st = await snapshot();
      return st.introductions.voiceId === 'v-rachel' ? st : null;
    });
    assert.equal(s.introductions.hasApiKey, true);
    assert.ok(!JSON.stringify(s).includes(KEY), 'the key never reaches the page');
  });

  test('names fill the lineup and "Generate AI Introductions" voices it with its progress shown', async () => {
    const row = (id) => page.locator(`#wizIntroList .il-row[data-id="${id}"]`);
    await row('parents_bride').locator('[data-field=name1]').fill('Mary');
    await row('parents_bride').locator('[data-field=name2]').fill('John <b>Smith</b>');
    await row('parents_bride').locator('[data-field=name2]').press('Tab');
    await until('the bride\'s parents included', async () => (await snapshot()).introductions.items[0].include);
    await row('moh_bm').locator('[data-field=name1]').fill('Ivy');
    await row('moh_bm').locator('[data-field=name1]').press('Tab');
    await until('three rows included', async () => (await text('#wizIntroSummary')) === '(3 included · 0 audio ready)');
    const scripts = (await snapshot()).introductions.items.filter((r) => r.include).map((r) => r.script);
    assert.deepEqual(scripts, [
      'Please welcome the parents of the bride, Mary and John <b>Smith</b>!',
      'Please welcome the maid of honor, Ivy!',
      'For the very first time as husband and wife, please welcome the newlyweds!',
    ]);
    assert.equal(await text('#wizGenerateAllBtn'), 'Generate AI Introductions (3)');

    standIn.speakDelayMs = 900;
    await page.click('#wizGenerateAllBtn');
    await until('the progress text', async () => (await text('#wizGenProgress')).startsWith('Generating 2 of 3: '));
    await page.screenshot({ path: join(results, 'intro-lineup-generating.png') });
    await until('the batch to end', async () => (await text('#wizELStatus')) === 'Generated 3 offline AI voice introductions', 15000);
    standIn.speakDelayMs = 0;
    await until('the progress text cleared', async () => (await text('#wizGenProgress')) === '');
    assert.equal(await text('#wizGenerateAllBtn'), 'Generate AI Introductions (All Up to Date)');
    const bodies = standIn.speakRequests().map((r) => JSON.parse(r.body));
    assert.deepEqual(bodies.map((b) => b.model_id), ['eleven_v4', 'eleven_v4', 'eleven_v4']);
    assert.ok(standIn.speakRequests().every((r) => r.url === '/v1/text-to-speech/v-rachel?output_format=mp3_44100_128'));
    await until('audio ready on every row', async () => (await text('#wizIntroSummary')) === '(3 included · 3 audio ready)');
    await page.screenshot({ path: join(results, 'intro-lineup-editor.png') });
  });

  test('"Copy All Scripts" puts the checked rows on the clipboard and the print sheet lists them', async () => {
    await page.click('#wizCopyScriptsBtn');
    await until('"Copied!"', async () => (await text('#wizCopyScriptsBtn')) === 'Copied!');
    const clip = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(clip, [
      '1. Parents of the Bride: Please welcome the parents of the bride, Mary and John <b>Smith</b>!',
      '2. Maid of Honor & Best Man: Please welcome the maid of honor, Ivy!',
      '3. Bride & Groom (Grand Entrance): For the very first time as husband and wife, please welcome the newlyweds!',
    ].join('\n'));

    await page.evaluate(() => { window.print = () => { window.__printed = (window.__printed || 0) + 1; }; });
    await page.click('#wizPrintLineupBtn');
    assert.equal(await page.evaluate(() => window.__printed), 1);
    const cells = await page.locator('#printLineupSheet tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    assert.deepEqual(cells[0], ['#', 'Role', 'Names', 'Spoken Announcement', 'Ready']);
    assert.deepEqual(cells[1].slice(0, 3), ['1', 'Parents of the Bride', 'Mary & John <b>Smith</b>']);
    assert.equal(await page.locator('#printLineupSheet b').count(), 0, 'names are text, not markup');
    assert.equal(await text('#printLineupSheet h1'), 'Wedding Reception — Grand Entrance Lineup');
    await page.emulateMedia({ media: 'print' });
    await page.screenshot({ path: join(results, 'intro-print-sheet.png') });
    await page.emulateMedia({ media: 'screen' });
  });

  test('the panel shows the current row as text and Space runs the lineup through every phase', async () => {
    await page.keyboard.press('Escape');
    await until('the dialog closed', async () => !(await page.locator('#wizardModal.open').count()));
    await post('/api/intros/cooldown', { seconds: 5 });
    await until('the teleprompter', async () => (await text('#mcTeleprompter')).includes('Mary and John <b>Smith</b>'));
    assert.equal(await page.locator('#mcTeleprompter b').count(), 0);
    assert.equal(await text('#mcSlideBadge'), '1 of 3 — Parents of the Bride');
    assert.equal(await text('#mcAudioPill'), 'AI Voice Ready');

    await page.click('#mcSpaceToggle');
    await until('ready', async () => (await text('#mcSpaceStatus')) === 'READY [SPACE] — NEXT: Mary & John <b>Smith</b>');
    assert.equal(await text('#dmxIntroMirror'), 'READY [SPACE] — NEXT: Mary & John <b>Smith</b>');
    await page.screenshot({ path: join(results, 'intro-panel-ready.png') });

    // Every text the status shows is logged, so phases are checked in order however the machine's
    // load times the polls.
    await page.evaluate(() => {
      window.__statusLog = [];
      const el = document.getElementById('mcSpaceStatus');
      new MutationObserver(() => {
        if (window.__statusLog[window.__statusLog.length - 1] !== el.textContent) window.__statusLog.push(el.textContent);
      }).observe(el, { childList: true, characterData: true, subtree: true });
    });
    const log = () => page.evaluate(() => window.__statusLog.slice());
    const inOrder = (entries, patterns) => {
      let at = 0;
      for (const e of entries) if (at < patterns.length && patterns[at].test(e)) at++;
      return at === patterns.length;
    };

    // Row 1, cooldown 5 s: announcing while the clip plays, then locked with the held row, then
    // locked with the next row, then ready for the next row.
    await page.keyboard.press('Space');
    await until('announcing', async () => (await text('#mcSpaceStatus')) === 'ANNOUNCING...');
    assert.equal(await text('#dmxIntroMirror'), 'ANNOUNCING...');
    await page.keyboard.press('Space'); // refused while announcing
    await page.locator('#lightsPanel').screenshot({ path: join(results, 'intro-mirror-lights.png') });
    await until('locked with the held row', async () => (await log()).some((t) => /^LOCKED: \ds — Mary/.test(t)), 15000);
    await page.screenshot({ path: join(results, 'intro-panel-locked.png') });
    await until('ready for row 2', async () => (await text('#mcSpaceStatus')) === 'READY [SPACE] — NEXT: Ivy', 15000);
    assert.ok(inOrder(await log(), [/^ANNOUNCING\.\.\.$/, /^LOCKED: [45]s — Mary & John <b>Smith<\/b>$/,
      /^LOCKED: [1-4]s — NEXT: Ivy$/, /^READY \[SPACE\] — NEXT: Ivy$/]), JSON.stringify(await log()));
    assert.equal((await snapshot()).introductions.currentSlide, 1, 'one Space moved the run on once');

    // Cooldown 0: ready again at once while the finished row is still held on screen.
    await post('/api/intros/cooldown', { seconds: 0 });
    await until('cooldown 0 polled', async () => (await page.evaluate(() => state.introductions.spacebarCooldown)) === 0);
    await page.keyboard.press('Space');
    await until('ready with the held row', async () => (await text('#mcSpaceStatus')) === 'READY [SPACE] — Ivy', 15000);
    await page.keyboard.press('Space');
    await until('mode off', async () => (await text('#mcSpaceStatus')) === 'Lineup complete — Intro Mode OFF', 15000);
    const after = (await log()).slice((await log()).indexOf('READY [SPACE] — NEXT: Ivy'));
    assert.ok(inOrder(after, [/^ANNOUNCING\.\.\.$/, /^READY \[SPACE\] — Ivy$/, /^ANNOUNCING\.\.\.$/,
      /^FINISHING — the newlyweds$/, /^Lineup complete — Intro Mode OFF$/]), JSON.stringify(after));
    assert.ok(!after.some((t) => t.startsWith('LOCKED')), 'no cooldown at 0 s');
    assert.equal(await text('#mcSpaceToggle'), 'Activate');
    assert.equal(await page.locator('#dmxIntroMirror').isVisible(), false);
    assert.deepEqual(pageErrors, []);
  });

  test('"Play Intro" ducks the music while the voice is heard and brings it back after', async () => {
    const wav = writeToneWav(join(world.root, 'First Dance.wav'), { seconds: 60, freq: 440, amplitude: 0.5 });
    const up = await fetch(`${program.url}/api/upload-track`, {
      method: 'POST', body: readFileSync(wav),
      headers: { 'X-Filename': encodeURIComponent('First Dance.wav'), 'Content-Type': 'application/octet-stream' },
    });
    assert.equal(up.status, 200);
    const queued = (await up.json()).queue.findIndex((t) => t.title === 'First Dance');
    assert.equal((await post('/api/play', { index: queued })).status, 200);
    await post('/api/intros/mc/reset');
    const full = await until('the music on the sink', async () => {
      const [level] = await toneLevels(world, 500, [440]);
      return level > 0.2 ? level : null;
    });
    await page.click('#mcPlayBtn');
    await until('the stop button', async () => (await text('#mcPlayBtn')) === '■ Stop Intro');
    await page.screenshot({ path: join(results, 'intro-panel-playing.png') });
    // Short takes until two in a row hold the voice throughout (the sound server may start the
    // clip late on a loaded machine); the second is past the music's 0.4 s glide down.
    let voiced = 0;
    const [ducked, voice] = await until('the voice heard throughout a take', async () => {
      const levels = await toneLevels(world, 400, [440, 1000]);
      voiced = levels[1] > 0.4 ? voiced + 1 : 0;
      return voiced >= 2 ? levels : null;
    }, 8000);
    // Talk-over plays the music at a quarter of its own level (the tone was written at 0.5).
    assert.ok(ducked > 0.5 * 0.25 * 0.8 && ducked < 0.5 * 0.25 * 1.2, `the music is ducked to 25% under the voice (${ducked})`);
    assert.ok(ducked < full * 0.6, `the music is quieter than before (${ducked} vs ${full})`);
    assert.ok(voice > 0.1, `the voice is heard (${voice})`);
    await until('the clip to end', async () => (await snapshot()).introductions.playing === false, 8000);
    const back = await until('the music back up', async () => {
      const [level] = await toneLevels(world, 500, [440]);
      return level > full * 0.8 ? level : null;
    }, 6000);
    assert.ok(back > full * 0.8);
    assert.equal(await text('#mcSlideBadge'), '2 of 3 — Maid of Honor & Best Man');
    assert.equal((await snapshot()).statusMessage, 'Up Next (2 of 3): Maid of Honor & Best Man — click Play Intro when ready');
  });

  test('the add dialog previews the new row\'s script and place, and adds it there', async () => {
    await page.click('#mcSetupBtn');
    await page.waitForSelector('#wizIntroList .il-row');
    await page.click('#wizAddIntroBtn');
    const body = page.locator('#addCustomIntroBody');
    await body.locator('.il-cat', { hasText: 'Additional Parents of the Groom' }).click();
    await body.locator('.il-field input[type=text]').nth(0).fill('Susan');
    await body.locator('.il-field input[type=text]').nth(1).fill('Mark');
    await body.locator('.il-field input[type=checkbox]').nth(1).uncheck();
    assert.equal(await body.locator('textarea').inputValue(), 'Please welcome the mother of the groom, Susan!');
    const before = (await snapshot()).introductions.items;
    const parents = before.map((r) => r.kind).lastIndexOf('parents_groom');
    assert.equal(await body.locator('.il-placement').innerText(),
      `Smart Placement: Will be added as #${parents + 2} — right after #${parents + 1} (${before[parents].role}) and before ${before[parents + 1].role}.`);
    await page.screenshot({ path: join(results, 'intro-add-dialog.png') });
    await body.locator('button', { hasText: 'Add to Lineup' }).click();
    const items = await until('the new row saved', async () => {
      const list = (await snapshot()).introductions.items;
      return list.length === before.length + 1 ? list : null;
    });
    const added = items[parents + 1];
    assert.deepEqual([added.kind, added.role, added.name1, added.name2, added.include, !!added.include1, !!added.include2, added.script],
      ['parents_groom', 'Parents of the Groom', 'Susan', 'Mark', true, true, false, 'Please welcome the mother of the groom, Susan!']);
    await page.waitForSelector(`#wizIntroList .il-row.just-added[data-id="${added.id}"]`);
  });

  // The program stores the row's script before the service refuses it, and polls draw the row anew
  // while the overlay shows; the highlight and the focus belong to the script field drawn last.
  test('a refused generation highlights and focuses its row\'s script field as drawn when the error is dismissed', async () => {
    standIn.speakRefusal = { status: 422, body: { detail: { status: 'text_too_long', message: 'The text is too long for this voice' } } };
    const rowSel = (id) => `#wizIntroList .il-row[data-id="${id}"]`;
    const scriptSel = (id) => `${rowSel(id)} [data-field=script]`;
    const unticked = (await snapshot()).introductions.items.filter((r) => !r.include && r.kind !== 'grand_entrance').map((r) => r.id);
    const cases = [
      { name: 'Enter pressed after reading the error', redraws: 1, dismiss: () => page.keyboard.press('Enter') },
      { name: 'OK clicked', redraws: 2, dismiss: () => page.click('#bigErrorOk') },
    ];
    let redrawMark = 0;
    for (const [i, c] of cases.entries()) {
      const id = unticked[i];
      const row = page.locator(rowSel(id));
      await row.locator('[data-field=name1]').fill(`Guest ${i + 1}`);
      await row.locator('[data-field=name1]').press('Tab');
      await until(`${c.name}: the name stored`, async () => (await snapshot()).introductions.items.find((r) => r.id === id).include);
      await row.locator('button', { hasText: /^Generate$/ }).click();
      await page.waitForSelector('#bigErrorOverlay:not([hidden])');
      assert.match(await text('#bigErrorMessage'), /The text is too long for this voice/, c.name);

      // Another row changes in the program, so the next poll draws every row anew behind the overlay.
      for (let n = 0; n < c.redraws; n++) {
        await page.evaluate((sel) => { window.__drawnRow = document.querySelector(sel); }, rowSel(id));
        const items = (await snapshot()).introductions.items.map((r) => (r.id === unticked[5] ? { ...r, name1: `Redraw ${++redrawMark}` } : r));
        assert.equal((await post('/api/intros/save', { items })).status, 200);
        await until(`${c.name}: the row drawn anew`, () => page.evaluate((sel) => {
          const now = document.querySelector(sel);
          return !!now && now !== window.__drawnRow;
        }, rowSel(id)));
      }
      assert.equal(await page.locator('#bigErrorOverlay').isVisible(), true, `${c.name}: the error still shows`);

      await c.dismiss();
      await until(`${c.name}: the focus on the row's script field`, () => page.evaluate((sel) => document.activeElement === document.querySelector(sel), scriptSel(id)));
      assert.equal(await page.locator(scriptSel(id)).evaluate((e) => e.classList.contains('field-error')), true, `${c.name}: highlighted`);
      if (i === 0) await page.screenshot({ path: join(results, 'intro-refused-generation.png') });
    }
    standIn.speakRefusal = null;
    assert.deepEqual(pageErrors, []);
  });
}
