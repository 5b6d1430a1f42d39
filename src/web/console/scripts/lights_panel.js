'use strict';
// The Lights pane: driver pill, fixture picker with its mode badge, wash colour, the eight scene
// buttons, whiteout and blackout, master brightness and speed, freeze and the laser switch. Every
// control posts to a lighting route; what it shows comes from the snapshot's `lighting` block, and
// the three override buttons also from each record of the lighting stream.

const LightsPanel = (() => {
  const M = LightModel;
  let brightnessDragging = false;
  let speedDragging = false;
  let lastLighting = null;
  let menuSignature = '';
  let menuWarningTimer = 0;
  const sceneButtons = new Map();

  function buildSceneButtons() {
    const grid = $('sceneGrid');
    for (const s of M.SCENES) {
      const btn = el('button', 'scene-btn');
      btn.type = 'button';
      btn.dataset.scene = s.scene;
      btn.title = s.title;
      btn.style.setProperty('--accent', s.accent);
      btn.appendChild(el('span', 'scene-label', s.label));
      btn.addEventListener('click', () => postJSON('/api/dmx/scene', { scene: s.scene }));
      if (s.gear) {
        const gear = el('span', 'scene-gear', '\u2699');
        gear.addEventListener('click', (e) => {
          e.stopPropagation();
          CustomModeDialog.open();
        });
        btn.appendChild(gear);
        btn.addEventListener('dblclick', () => CustomModeDialog.open());
      }
      grid.appendChild(btn);
      sceneButtons.set(s.scene, btn);
    }
  }

  // Scene marks and the three override buttons: from a snapshot or a stream record alike.
  function applyOverrides(l) {
    for (const [scene, btn] of sceneButtons) setClass(btn, 'active', M.sceneActive(scene, l));
    const o = M.overrideButtons(l);
    for (const [id, v] of [['whiteoutBtn', o.whiteout], ['blackoutBtn', o.blackout], ['freezeBtn', o.freeze]]) {
      const el = $(id);
      setText(el, v.text);
      setClass(el, 'active', v.active);
    }
  }

  function renderSliders(l) {
    const b = $('dmxBrightness');
    const sp = $('dmxSpeed');
    if (!brightnessDragging) {
      const v = String(Math.round(Number(l.masterBrightness) || 0));
      if (b.value !== v) b.value = v;
      setText($('dmxBrightnessValue'), M.brightnessLabel(b.value));
      setSliderFill(b, M.BRIGHTNESS_FILL);
    }
    if (!speedDragging) {
      const v = String(Math.round(Number(l.speed) || 0));
      if (sp.value !== v) sp.value = v;
      setText($('dmxSpeedValue'), M.speedLabel(sp.value));
      setSliderFill(sp, M.SPEED_FILL);
    }
  }

  function renderLaser(l) {
    const v = M.laserSwitch(l);
    const btn = $('laserBtn');
    setText(btn, v.text);
    setTitle(btn, v.title);
    setDisabled(btn, v.disabled);
    setClass(btn, 'cap-disabled', v.cls === 'cap-disabled');
    setClass(btn, 'safe-off', v.cls === 'safe-off');
  }

  function renderFixtures(l) {
    const trig = M.fixtureTrigger(l);
    setText($('fixtureTriggerText'), trig.text);
    setTitle($('fixtureTrigger'), trig.title);
    setText($('fixtureCount'), trig.count);
    const badge = M.modeBadge(l);
    setText($('dmxModeBadge'), badge.text);
    setTitle($('dmxModeBadge'), badge.title);
    setTitle($('gigbarPreviewCanvas'), M.previewTitle(l));
    const sig = M.fixtureMenuSignature(l);
    if (sig !== menuSignature) {
      menuSignature = sig;
      buildFixtureMenu(l);
    }
  }

  function buildFixtureMenu(l) {
    const rows = M.fixtureMenuRows(l).map((row) => {
      if (row.header) return el('div', 'fixture-brand', row.header);
      const label = el('label', 'fixture-option' + (row.checked ? ' checked' : ''));
      label.title = row.title;
      const box = el('input');
      box.type = 'checkbox';
      box.checked = row.checked;
      box.dataset.profile = row.id;
      box.addEventListener('change', () => toggleFixture(box));
      label.append(box, el('span', 'fixture-model', row.model + (row.badge ? ' [' + row.badge + ']' : '')), el('span', 'fixture-tag', row.tag));
      return label;
    });
    $('fixtureMenuList').replaceChildren(...rows);
  }

  function toggleFixture(box) {
    const l = lastLighting || (state && state.lighting) || {};
    const next = M.toggleFixture(l, box.dataset.profile, box.checked);
    if (next.refused) {
      box.checked = true;
      const warn = $('fixtureMenuWarning');
      warn.textContent = M.LAST_FIXTURE_WARNING;
      warn.hidden = false;
      clearTimeout(menuWarningTimer);
      menuWarningTimer = setTimeout(() => {
        warn.hidden = true;
      }, 2800);
      return;
    }
    postJSON('/api/dmx/fixture-profiles', { profileIds: next.ids }).then((reply) => {
      // A refused set leaves the boxes as the program holds them.
      if (reply) return;
      menuSignature = '';
      if (lastLighting) renderFixtures(lastLighting);
    });
  }

  function placeFixtureMenu() {
    const box = $('fixtureTrigger').getBoundingClientRect();
    const menu = $('fixtureMenu');
    menu.style.left = Math.max(4, Math.min(box.left, window.innerWidth - menu.offsetWidth - 4)) + 'px';
    menu.style.top = box.bottom + 4 + 'px';
  }

  function closeFixtureMenu() {
    $('fixtureMenu').classList.remove('open');
  }

  function toggleFixtureMenu() {
    const menu = $('fixtureMenu');
    if (menu.classList.contains('open')) {
      closeFixtureMenu();
      return;
    }
    menu.classList.add('open');
    placeFixtureMenu();
  }

  // Brightness and speed: each movement posts at once, the commit posts again.
  function bindSlider(id, valueId, route, key, fill, label, setDragging) {
    const el = $(id);
    const send = () => postJSON(route, { [key]: Number(el.value) });
    el.addEventListener('pointerdown', () => setDragging(true));
    el.addEventListener('input', () => {
      setText($(valueId), label(el.value));
      setSliderFill(el, fill);
      send();
    });
    el.addEventListener('change', () => {
      setDragging(false);
      send();
    });
    el.addEventListener('pointercancel', () => setDragging(false));
    el.addEventListener('lostpointercapture', () => setDragging(false));
  }

  function bind() {
    buildSceneButtons();
    $('whiteoutBtn').addEventListener('click', () => postJSON('/api/dmx/whiteout'));
    $('blackoutBtn').addEventListener('click', () => postJSON('/api/dmx/blackout'));
    $('freezeBtn').addEventListener('click', () => postJSON('/api/dmx/freeze'));
    $('laserBtn').addEventListener('click', () => {
      const l = lastLighting || {};
      if (!M.laserSwitch(l).disabled) postJSON('/api/dmx/lasers', { lasersOff: !l.lasersOff });
    });
    bindSlider('dmxBrightness', 'dmxBrightnessValue', '/api/dmx/brightness', 'brightness', M.BRIGHTNESS_FILL, M.brightnessLabel,
      (v) => { brightnessDragging = v; });
    bindSlider('dmxSpeed', 'dmxSpeedValue', '/api/dmx/speed', 'speed', M.SPEED_FILL, M.speedLabel,
      (v) => { speedDragging = v; });
    $('fixtureTrigger').addEventListener('click', toggleFixtureMenu);
    document.addEventListener('click', (e) => {
      if (!e.target.closest || !e.target.closest('#fixturePicker, #fixtureMenu')) closeFixtureMenu();
    });
    $('lightSetupBtn').addEventListener('click', () => LightSetup.open());
    $('uplightsBtn').addEventListener('click', () => UplightsDialog.open());
    $('changeColorBtn').addEventListener('click', () => WashColorDialog.open());
    setSliderFill($('dmxBrightness'), M.BRIGHTNESS_FILL);
    setSliderFill($('dmxSpeed'), M.SPEED_FILL);
    WashColorDialog.bind();
    LightSetup.bind();
    CustomModeDialog.bind();
    UplightsDialog.bind();
  }

  // Every applied snapshot, after a fixture change and when a dialog opens.
  function updateDMXPanelUI(l) {
    if (!l) return;
    lastLighting = l;
    BarPreview.mergeSnapshot(l);
    const pill = M.driverPill(l);
    setText($('dmxDriverPill'), pill.text);
    setClass($('dmxDriverPill'), 'connected', pill.connected);
    applyOverrides(l);
    renderSliders(l);
    renderLaser(l);
    renderFixtures(l);
    WashColorDialog.render(l);
    LightSetup.render(l);
    CustomModeDialog.render(l);
    UplightsDialog.sync(l);
  }

  return { bind, updateDMXPanelUI, applyOverrides, closeFixtureMenu, lighting: () => lastLighting };
})();
