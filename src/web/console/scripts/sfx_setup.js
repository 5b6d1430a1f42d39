'use strict';
// The pad set-up step: six rows (label, source, file, test) that save all six pads on every
// change. The set-up wizard hosts it as its step 5.

const SfxSetupStep = (() => {
  const M = AudioDeckModel;
  let list = null;
  let signature = '';
  let forceNext = true;

  // Builds the step inside a container the host provides.
  function mount(container) {
    container.replaceChildren();
    const step = el('div', 'sfx-setup-step');
    step.appendChild(el('h4', 'sfx-setup-head', 'SFX Buttons (1\u20136)'));
    step.appendChild(el('p', 'sfx-setup-note', 'Assign any of the 7 built-in House Sounds, browse a custom .wav / .mp3 file, or leave a slot empty. Saves automatically across restarts.'));
    list = el('div', 'sfx-setup-list');
    list.id = 'sfxSetupList';
    step.appendChild(list);
    const foot = el('div', 'sfx-setup-foot');
    const reset = el('button', 'btn', 'Reset Defaults');
    reset.type = 'button';
    reset.id = 'sfxResetDefaults';
    reset.addEventListener('click', () => {
      forceNext = true;
      postJSON('/api/sfx/reset');
    });
    foot.appendChild(reset);
    step.appendChild(foot);
    container.appendChild(step);
    signature = '';
    forceNext = true;
  }

  function send(result) {
    forceNext = true;
    if (result.browse) postJSON('/api/sfx/browse', { slot: result.browse });
    else postJSON('/api/sfx/config', { slots: result.save });
  }

  function change(index, what) {
    send(M.setupChange(M.setupPads(state && state.sfxSlots), index, what, state && state.houseSFX));
  }

  function buildRow(pad, index, house) {
    const v = M.setupRow(pad, house);
    const row = el('div', 'sfx-setup-row');
    row.dataset.slot = String(pad.slot);
    row.appendChild(el('span', 'sfx-setup-num', String(pad.slot)));

    const label = el('input', 'sfx-setup-label');
    label.type = 'text';
    label.maxLength = 24;
    label.value = v.label;
    label.disabled = v.labelDisabled;
    label.placeholder = v.placeholder;
    label.addEventListener('change', () => change(index, { label: label.value }));
    row.appendChild(label);

    const choice = el('select', 'sfx-setup-source');
    const houseGroup = el('optgroup');
    houseGroup.label = 'House Sounds (' + v.houseCount + ' Bundled)';
    for (const h of house || []) {
      const o = el('option', '', h.name);
      o.value = 'house:' + h.id;
      houseGroup.appendChild(o);
    }
    const otherGroup = el('optgroup');
    otherGroup.label = 'Custom / Empty';
    const custom = el('option', '', 'Custom Audio File (.wav / .mp3)');
    custom.value = 'custom';
    const none = el('option', '', 'Empty / None');
    none.value = 'empty';
    otherGroup.append(custom, none);
    choice.append(houseGroup, otherGroup);
    choice.value = v.choice;
    choice.addEventListener('change', () => change(index, { choice: choice.value }));
    row.appendChild(choice);

    const browse = el('button', 'btn', 'Browse...');
    browse.type = 'button';
    browse.addEventListener('click', () => send({ browse: pad.slot }));
    row.appendChild(browse);

    const note = el('span', 'sfx-setup-file', v.note);
    if (v.noteTitle) note.title = v.noteTitle;
    row.appendChild(note);

    const test = el('button', 'btn sfx-setup-test', '\u25b6 Test');
    test.type = 'button';
    test.disabled = !v.canTest;
    test.addEventListener('click', () => SfxPads.fire(pad.slot));
    row.appendChild(test);
    return row;
  }

  // Redraws the rows when the pads or the built-in list changed; never under a focused text field.
  function render(s, force) {
    if (!list || !s) return;
    const text = JSON.stringify([s.sfxSlots || null, s.houseSFX || null]);
    const focused = list.contains(document.activeElement) && document.activeElement.tagName === 'INPUT';
    if (focused) return;
    if (!force && !forceNext && text === signature && list.children.length === M.PAD_COUNT) return;
    forceNext = false;
    signature = text;
    const pads = M.setupPads(s.sfxSlots);
    list.replaceChildren(...pads.map((p, i) => buildRow(p, i, s.houseSFX)));
  }

  return { mount, renderWizardSFXConfig: render };
})();
