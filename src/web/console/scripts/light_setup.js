'use strict';
// "Light Setup": one card per active fixture (address, capabilities, channel map, set-up note),
// the start-address editor for a single fixture, and the uplights' footprint. Every text from a
// fixture or the program goes in as text.

const LightSetup = (() => {
  const M = LightModel;
  const PILLS = [
    ['hasWashPar', 'Wash PARs'], ['hasMovingHeads', 'Moving Heads'], ['hasDerby', 'Derbies'],
    ['hasStrobe', 'Strobes'], ['hasLaser', 'Laser'], ['hasUv', 'UV LEDs'],
  ];
  let signature = '';

  function isOpen() {
    return isOpenDialog($('setupModal'));
  }

  function signatureOf(l) {
    const fixtures = (l.fixtures || []).map((f) => [f.id, f.profile, f.startAddress, f.channels, f.setupNote]);
    const u = l.uplights || {};
    const up = u.enabled ? [u.profile, u.startAddress, u.mode, u.brightness, u.colorHex, u.obeyBlackout, l.uplightOverlapWarning || ''] : null;
    return JSON.stringify([fixtures, up]);
  }

  function rangeText(first, channels) {
    return 'Ch ' + M.pad3(first) + ' \u2013 ' + M.pad3(first + channels - 1);
  }

  function addressEditor(f, card, noteEl) {
    const max = M.highestStart(f.channels);
    const modeShort = f.entry.dmxModeShort || f.channels + 'CH';
    const box = el('div', 'setup-address');
    const label = el('label', 'setup-address-label', 'Starting Address (001\u2013' + M.pad3(max) + '):');
    const input = el('input', 'setup-address-input');
    input.dataset.fixtureId = f.id;
    input.type = 'number';
    input.min = '1';
    input.max = String(max);
    input.value = String(f.first);
    const save = el('button', 'btn-small setup-save', 'Save Address');
    save.type = 'button';
    const range = el('span', 'setup-range', rangeText(f.first, f.channels));
    input.addEventListener('input', () => {
      const v = M.typedStart(input.value, f.channels);
      range.textContent = rangeText(v, f.channels);
      noteEl.textContent = M.setupNote(modeShort, v);
    });
    // A poll may draw the card anew while the error shows: the error names the field as drawn.
    const inputNow = () => $('setupList').querySelector('.setup-address-input[data-fixture-id="' + CSS.escape(String(f.id)) + '"]');
    save.addEventListener('click', () => {
      const r = M.saveAddress(input.value, f.channels, f.entry.dmxModeLabel);
      if (r.error) {
        showBigError(r.error, inputNow);
        return;
      }
      postJSON('/api/dmx/fixture', { id: f.id, startAddress: r.address }, { focusEl: inputNow }).then((reply) => {
        // Saved: the card may follow the program again (it is not rebuilt while it holds the focus).
        if (reply) save.blur();
      });
    });
    box.append(label, input, save, range);
    card.appendChild(box);
  }

  function fixtureCard(f, index, count) {
    const e = f.entry || {};
    const card = el('div', 'setup-card-item');
    const head = el('div', 'setup-card-head');
    const titles = el('div');
    titles.append(el('div', 'setup-name', e.displayName || f.name));
    const line = e.badge
      ? e.badge + ' \u00b7 ' + f.channels + ' DMX channels'
      : 'Active fixture #' + (index + 1) + ' \u00b7 ' + f.channels + ' DMX channels';
    titles.append(el('div', 'setup-sub', line));
    head.append(titles, el('span', 'setup-badge', (e.dmxModeShort || f.channels + 'CH') + ' @ d' + M.pad3(f.first)));
    card.appendChild(head);
    const caps = e.capabilities || {};
    const pills = el('div', 'setup-pills');
    for (const [key, text] of PILLS) pills.appendChild(el('span', 'cap-pill' + (caps[key] ? '' : ' dim'), text));
    card.appendChild(pills);
    const note = el('div', 'setup-note', f.setupNote || M.setupNote(e.dmxModeShort || f.channels + 'CH', f.first));
    card.appendChild(note);
    const map = Array.isArray(e.channelMap) ? e.channelMap : [];
    if (map.length > 0) {
      card.appendChild(el('div', 'setup-map-head', f.channels + '-Channel Mapping (Relative to d' + M.pad3(f.first) + ')'));
      const list = el('ul', 'setup-map');
      for (const entry of map) {
        const text = String(entry);
        const cut = text.indexOf(':');
        const li = el('li');
        if (cut >= 0) li.append(el('b', null, text.slice(0, cut + 1)), document.createTextNode(text.slice(cut + 1)));
        else li.textContent = text;
        list.appendChild(li);
      }
      card.appendChild(list);
    }
    if (count === 1) {
      addressEditor(f, card, note);
    } else {
      const foot = el('div', 'setup-footprint');
      foot.append(el('span', 'lights-label', 'Auto-Assigned DMX Footprint:'),
        el('span', 'setup-range', 'Ch ' + M.pad3(f.first) + ' \u2013 ' + M.pad3(f.last) + ' (Start d' + M.pad3(f.first) + ')'));
      card.appendChild(foot);
    }
    return card;
  }

  function uplightCard(l) {
    const u = UplightModel.fromProgram(l.uplights);
    const label = UplightModel.profileOf(u.profile).label;
    const fp = UplightModel.footprint(u);
    const card = el('div', 'setup-card-item setup-uplights');
    const head = el('div', 'setup-card-head');
    const titles = el('div');
    const name = el('div', 'setup-name');
    const dot = el('span', 'uplight-dot on');
    dot.style.background = u.colorHex;
    name.append(dot, document.createTextNode('Uplights: ' + label + ' @ d' + M.pad3(u.startAddress)));
    titles.append(name, el('div', 'setup-sub', [UplightModel.modeLabel(u.mode), u.brightness + '% brightness',
      u.obeyBlackout ? 'Obeys Blackout' : 'Ignores Blackout'].join(' \u00b7 ')));
    head.append(titles, el('span', 'setup-badge', 'Ch ' + M.pad3(fp.first) + ' \u2013 ' + M.pad3(fp.last)));
    card.append(head, el('div', 'setup-note', 'Set all uplights to ' + label + ' -> Address d' + M.pad3(u.startAddress)));
    if (l.uplightOverlapWarning) card.appendChild(el('div', 'uplight-overlap', l.uplightOverlapWarning));
    return card;
  }

  function rebuild(l) {
    const fixtures = M.activeFixtures(l);
    const cards = fixtures.map((f, i) => fixtureCard(f, i, fixtures.length));
    if (l.uplights && l.uplights.enabled) cards.push(uplightCard(l));
    $('setupList').replaceChildren(...cards);
  }

  function render(l) {
    if (!isOpen() || !l) return;
    const pill = M.driverPill(l);
    setText($('setupDriverPill'), pill.text);
    $('setupDriverPill').classList.toggle('connected', pill.connected);
    const list = $('setupList');
    if (list.contains(document.activeElement)) return;
    const sig = signatureOf(l);
    if (sig === signature) return;
    signature = sig;
    rebuild(l);
  }

  function open() {
    LightsPanel.closeFixtureMenu();
    openModal('setupModal');
    signature = '';
    render(LightsPanel.lighting() || (state && state.lighting));
  }

  function bind() {}

  return { bind, open, render };
})();
