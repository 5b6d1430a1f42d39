// The set-up wizard on the real program: an empty couple name is refused on the page and nothing
// is posted; a project is created through the six steps (catalogue colours, the graphic rendered
// and stored as a 1920x1080 PNG, a copied file counted in step 3, the summary); then it is edited
// from the project pill, and a cancelled edit leaves the project as it was. One program serves the
// whole file; the tests run in order.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { browserSuite, consoleSession, snapshotsTaken, waitFor, writeToneWav } from './lib/harness.mjs';

const results = join(import.meta.dirname, 'test-results');
browserSuite('set-up wizard', suite);

function suite() {
  const session = consoleSession();
  let page;
  const { pageErrors, posted } = session;
  // The renders of the wedding graphic the page posted.
  const graphics = () => session.postsTo('/api/tv/save-generated-graphic');

  before(async () => {
    mkdirSync(results, { recursive: true });
    await session.start();
    ({ page } = session);
  });

  after(() => session.stop());

  const snapshot = () => session.snapshot();
  const until = (what, fn, timeoutMs = 10000) => waitFor(what, fn, { timeoutMs, everyMs: 50 });
  const setups = () => posted.filter((r) => r.path === '/api/project/setup');
  const shot = (name) => page.screenshot({ path: join(results, name) });
  const menu = async (title, cmd) => {
    await page.click(`#menus .menu:has(.menu-title:text-is("${title}")) .menu-title`);
    await page.click(`#menus .menu-item[data-cmd="${cmd}"]`);
    await page.waitForSelector('#wizardModal.open');
  };
  const activeStep = () => page.getAttribute('#wizSteps .wiz-tab.active', 'data-step');
  // The PNG's width and height from its header.
  const pngSize = (b) => {
    assert.equal(b.subarray(1, 4).toString(), 'PNG');
    return [b.readUInt32BE(16), b.readUInt32BE(20)];
  };

  test('an empty couple name stays on step 1 with the message and posts nothing; tabs 4 and 5 do not create', async () => {
    await menu('File', 'createWedding');
    assert.equal(await page.textContent('#wizardTitle'), 'Create Wedding Project');
    assert.equal(await activeStep(), '1');
    await until('the catalogue chips', async () => (await page.locator('#wizChips .wiz-chip').count()) === 200);
    assert.deepEqual(await page.$$eval('#wizFamilies .wiz-family', (els) => els.map((e) => e.textContent)),
      ['All (200)', 'Pinks', 'Blues', 'Greens', 'Lavenders', 'Reds', 'Peaches', 'Golds']);
    await shot('wizard_step1_empty.png');
    for (const couple of ['', '   ']) {
      await page.fill('#wizCouple', couple);
      await page.fill('#wizDate', 'some day');
      await page.click('#wizNext');
      await page.waitForSelector('#bigErrorOverlay:not([hidden])');
      assert.equal(await page.textContent('#bigErrorMessage'), "Please fill out the couple's name before continuing.");
      assert.ok(await page.$eval('#wizCouple', (e) => e.classList.contains('field-error')));
      await page.click('#bigErrorOk');
      assert.equal(await activeStep(), '1');
    }
    await page.click('#wizSteps .wiz-tab[data-step="6"]');
    await page.waitForSelector('#bigErrorOverlay:not([hidden])');
    await page.click('#bigErrorOk');
    await page.click('#wizSteps .wiz-tab[data-step="4"]');
    await page.click('#wizSteps .wiz-tab[data-step="5"]');
    await page.waitForSelector('#wizSfxHost .sfx-setup-row');
    assert.equal(await activeStep(), '5');
    await shot('wizard_step5_sfx.png');
    await page.click('#wizCancel');
    assert.equal(setups().length, 0, 'nothing was posted');
    assert.equal((await snapshot()).project.active, false);
  });

  let projectFile = '';
  test('create: catalogue colours, the graphic stored at 1920x1080, step 3 counts a copied file, the summary', async () => {
    await page.click('#projectTitle');
    await page.waitForSelector('#wizardModal.open');
    assert.equal(await page.textContent('#wizardTitle'), 'Create Wedding Project');
    await page.fill('#wizCouple', 'Anna & Ben');
    await page.fill('#wizDate', '14. März 2027');
    // Primary from the Pinks tab, secondary from a search.
    await page.click('#wizFamilies .wiz-family:text-is("Pinks")');
    const pinks = await page.$$eval('#wizChips .wiz-chip', (els) => els.map((e) => e.dataset.code));
    assert.ok(pinks.length > 10 && pinks.every((c) => c.startsWith('PK-')), pinks.join());
    await page.click('#wizChips .wiz-chip[data-code="PK-09"]');
    const pk09 = await page.textContent('#wizardModal .wiz-slot[data-slot="primary"] .wiz-slot-label');
    assert.match(pk09, /^PK-09 /);
    assert.match(await page.textContent('#wizMatch'), /Closest: PK-09 /);
    await page.click('#wizardModal .wiz-slot[data-slot="secondary"]');
    await page.click('#wizFamilies .wiz-family:text-is("All (200)")');
    await page.fill('#wizColorSearch', 'sage');
    const sage = await page.$$eval('#wizChips .wiz-chip', (els) => els.map((e) => e.title));
    assert.ok(sage.length >= 1 && sage.every((t) => /sage/i.test(t)), sage.join());
    await page.click('#wizChips .wiz-chip >> nth=0');
    const secondaryHex = await page.textContent('#wizardModal .wiz-slot[data-slot="secondary"] .wiz-slot-hex');
    // The shade bar dragged past its bottom stops at the value floor, and the label follows the wheel.
    const bar = await page.locator('#wizShade').boundingBox();
    await page.mouse.move(bar.x + bar.width / 2, bar.y + 5);
    await page.mouse.down();
    await page.mouse.move(bar.x + bar.width / 2, bar.y + bar.height + 40);
    await page.mouse.up();
    const dark = await page.textContent('#wizardModal .wiz-slot[data-slot="secondary"] .wiz-slot-hex');
    assert.notEqual(dark, secondaryHex);
    assert.ok(await page.$eval('#wizShadeThumb', (e) => parseFloat(e.style.top) === 88), 'the thumb sits at 1 - 0.12');
    // A press on the disc names the nearest catalogue colour.
    const disc = await page.locator('#wizWheel').boundingBox();
    await page.mouse.click(disc.x + disc.width * 0.8, disc.y + disc.height * 0.5);
    const picked = await page.textContent('#wizardModal .wiz-slot[data-slot="secondary"] .wiz-slot-label');
    assert.match(picked, /^[A-Z]{2}-\d\d \S/);
    assert.match(await page.textContent('#wizMatch'), new RegExp(`Closest: ${picked}$`));
    // Back to the searched chip for the saved value.
    await page.click('#wizChips .wiz-chip >> nth=0');
    await shot('wizard_step1_colors.png');

    await page.click('#wizNext');
    await until('step 2', async () => (await activeStep()) === '2');
    assert.equal(setups().length, 1);
    const req = JSON.parse(setups()[0].body);
    assert.equal(req.createNew, true);
    assert.equal(req.name, 'Anna & Ben');
    assert.equal(req.weddingDate, '14. März 2027');
    assert.match(req.primaryColorLabel, /^PK-09 /);
    assert.equal(req.secondaryColorHex, secondaryHex);
    assert.equal(await page.textContent('#wizardTitle'), 'Edit Wedding Setup \u2014 Anna & Ben');
    // The wizard renders the graphic after the save and posts it as a 1920x1080 PNG.
    await until('the rendered graphic posted', () => graphics().length >= 1, 20000);
    assert.equal(graphics()[0].type, 'image/png');
    assert.deepEqual(pngSize(graphics()[0].bytes), [1920, 1080]);
    const s = await snapshot();
    projectFile = s.project.projectFile;
    assert.equal(s.project.name, 'Anna & Ben');
    assert.match(await page.textContent('#wizTvStatus'), /^Petalgrace Active/);
    assert.equal(await page.textContent('#wizPreviewNote'), `${req.primaryColorLabel} + ${req.secondaryColorLabel} \u00b7 Size 100%`);

    // A burst of option changes posts the style, then folds into one debounced save. The three
    // clicks run in one task so that a loaded machine cannot spread them beyond the 300 ms.
    const before = setups().length;
    await page.evaluate(() => {
      for (const sel of ['#wizStyleBtns [data-style="wedding_color_match"]', '#wizFontBtns [data-font="corinthia"]', '#wizLayoutBtns [data-connector="and"]']) {
        document.querySelector(sel).click();
      }
    });
    await until('the debounced save', () => setups().length > before);
    await page.waitForTimeout(700);
    assert.equal(setups().length, before + 1, 'one save for the burst');
    const saved = JSON.parse(setups().at(-1).body);
    assert.deepEqual([saved.createNew, saved.graphicStyle, saved.fontStyle, saved.connector], [false, 'wedding_color_match', 'corinthia', 'and']);
    assert.ok(posted.some((r) => r.path === '/api/tv/graphic-style' && JSON.parse(r.body).style === 'wedding_color_match'));
    assert.equal(await page.textContent('#wizPreviewHeading'), 'Live Wedding Color Match Preview (16:9)');
    await page.waitForTimeout(1500); // the preview frame draws its graphic
    await shot('wizard_step2_tv.png');

    await page.click('#wizNext');
    await until('step 3 cards', async () => (await page.locator('#wizMusicCards .wiz-card').count()) === 9);
    assert.equal(await page.textContent('#wizMusicTitle'), 'Anna & Ben \u2014 Music Sources (1\u20139)');
    const dinner = s.sections.find((x) => x.name === 'Dinner');
    writeToneWav(join(dinner.folderPath || join(s.project.rootDir, '06_Dinner'), 'song.wav'), { seconds: 1 });
    await until('the copied file counted', async () => (await page.textContent('#wizMusicCards .wiz-card[data-section="Dinner"] .wiz-card-count')) === '1 track', 8000);
    await shot('wizard_step3_music.png');

    await page.click('#wizNext');
    assert.equal(await activeStep(), '4');
    await shot('wizard_step4_intros.png');
    await page.click('#wizNext');
    await page.waitForSelector('#wizSfxHost .sfx-setup-row');
    await page.click('#wizNext');
    assert.equal(await activeStep(), '6');
    const rows = await page.$$eval('#wizSummary .wiz-sum-row', (els) => els.map((e) => [e.querySelector('.wiz-sum-label').textContent, e.querySelector('.wiz-sum-value').textContent]));
    const row = (label) => rows.find((r) => r[0] === label)?.[1];
    assert.equal(row('Couple'), 'Anna & Ben');
    assert.equal(row('Date'), '14. März 2027');
    assert.equal(row('Booth TV Graphic'), `Wedding Color Match (${req.primaryColorLabel})`);
    assert.equal(row('07. Dinner'), '1 tracks');
    assert.equal(row('Total Sources'), '1 MP3s \u00b7 0 Spotify');
    await shot('wizard_step6_summary.png');
    // While the project's graphic is missing the page renders it once per set of values, not on
    // every poll. Each render counts as busy until its upload is answered.
    await page.evaluate(() => {
      const P = window.Petalgrace;
      const render = P.render.bind(P);
      const fetchFn = window.fetch;
      const g = window.__graphicRenders = { started: 0, busy: 0 };
      const done = () => { g.busy = Math.max(0, g.busy - 1); };
      P.render = (...args) => {
        g.started++;
        g.busy++;
        return render(...args).catch((e) => { done(); throw e; });
      };
      window.fetch = (url, ...rest) => {
        const reply = fetchFn(url, ...rest);
        if (String(url).endsWith('/api/tv/save-generated-graphic')) reply.then(done, done);
        return reply;
      };
    });
    const renders = () => page.evaluate(() => window.__graphicRenders);
    await page.click('#wizFinish');
    await until('the wizard closed', async () => !(await page.$('#wizardModal.open')));
    await snapshotsTaken(page, 3);
    await until('the renders done', async () => (await renders()).busy === 0);
    const rendered = (await renders()).started;
    await snapshotsTaken(page, 8);
    assert.deepEqual(await renders(), { started: rendered, busy: 0 }, 'no render per poll');
    const file = JSON.parse(readFileSync(projectFile, 'utf8'));
    assert.equal(file.name, 'Anna & Ben');
    assert.equal(file.weddingDate, '14. März 2027');
    assert.equal(file.secondaryColorHex, secondaryHex);
    assert.equal(file.boothTV.graphicStyle, 'wedding_color_match');
  });

  test('edit from the pill saves a change; a cancelled edit leaves the project unchanged', async () => {
    assert.ok(existsSync(projectFile));
    await page.click('#projectTitle');
    await page.waitForSelector('#wizardModal.open');
    assert.equal(await page.textContent('#wizardTitle'), 'Edit Wedding Setup \u2014 Anna & Ben');
    assert.equal(await page.inputValue('#wizCouple'), 'Anna & Ben');
    assert.equal(await page.inputValue('#wizDate'), '14. März 2027');
    const fileBefore = readFileSync(projectFile, 'utf8');
    const count = setups().length;
    await page.fill('#wizCouple', 'Someone Else');
    await page.click('#wizChips .wiz-chip[data-code="BL-06"]');
    await page.click('#wizCancel');
    assert.equal(setups().length, count, 'Cancel posts nothing');
    const s = await snapshot();
    assert.equal(s.project.name, 'Anna & Ben');
    assert.equal(readFileSync(projectFile, 'utf8'), fileBefore);

    await menu('File', 'editWedding');
    assert.equal(await page.inputValue('#wizCouple'), 'Anna & Ben', 'the cancelled text is not kept');
    await page.fill('#wizDate', '15. März 2027');
    await page.click('#wizNext');
    await until('step 2', async () => (await activeStep()) === '2');
    const req = JSON.parse(setups().at(-1).body);
    assert.equal(req.createNew, false);
    await until('the saved date', async () => (await snapshot()).project.weddingDate === '15. März 2027');
    assert.equal((await snapshot()).project.projectFile, projectFile, 'the same project, not a new one');
    // Tools opens the wizard at its pad and introduction steps.
    await page.click('#wizCancel');
    await menu('Tools', 'wizardSfx');
    assert.equal(await activeStep(), '5');
    await page.click('#wizCancel');
    await menu('Tools', 'wizardIntros');
    assert.equal(await activeStep(), '4');
    await page.click('#wizCancel');
    assert.deepEqual(pageErrors, []);
  });
}
