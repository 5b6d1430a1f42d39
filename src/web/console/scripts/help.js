'use strict';
// The help window, the key-needed dialog and the help's external links.

let aiKeyFocusTarget = null;

function selectHelpTab(tab) {
  for (const t of document.querySelectorAll('[data-help-tab]')) t.classList.toggle('selected', t.dataset.helpTab === tab);
  for (const p of document.querySelectorAll('[data-help-pane]')) p.classList.toggle('selected', p.dataset.helpPane === tab);
  $('helpBody').scrollTop = 0;
}

function openHelpModal(tab) {
  parkSpotifyIfDocked();
  closeMenus();
  closeAIKeyNeededModal(false);
  selectHelpTab(tab === 'quickstart' ? 'quickstart' : 'ai');
  $('helpModal').classList.add('open');
}

function closeHelpModal() {
  closeOverlayDialog('helpModal');
}

// `focusEl`: the input to focus when the dialog closes, as an element or a function that finds it
// as drawn then (see showBigError); the wizard's key input by default.
function openAIKeyNeededModal(focusEl) {
  parkSpotifyIfDocked();
  aiKeyFocusTarget = focusEl || (() => $('wizELApiKey'));
  $('aiKeyNeededModal').classList.add('open');
}

// Closes the key-needed dialog; with focusInput the key input is focused 20 ms later.
function closeAIKeyNeededModal(focusInput) {
  const wasOpen = isOpenDialog($('aiKeyNeededModal'));
  closeOverlayDialog('aiKeyNeededModal');
  const target = aiKeyFocusTarget;
  if (!wasOpen) return;
  aiKeyFocusTarget = null;
  if (focusInput && target) {
    setTimeout(() => {
      const input = fieldAsDrawn(target);
      if (!input) return;
      input.focus();
      if (typeof input.select === 'function') input.select();
    }, 20);
  }
}

// The program opens only addresses it allows; otherwise the page opens the link itself.
async function openExternalLink(url) {
  const reply = await postJSON('/api/open-url', { url }, { silent: true });
  if (!reply) window.open(url, '_blank', 'noopener,noreferrer');
}

function bindHelp() {
  for (const t of document.querySelectorAll('[data-help-tab]')) t.addEventListener('click', () => selectHelpTab(t.dataset.helpTab));
  $('helpCloseX').addEventListener('click', closeHelpModal);
  $('helpCloseBtn').addEventListener('click', closeHelpModal);
  $('helpModal').addEventListener('click', (e) => {
    if (e.target === $('helpModal')) closeHelpModal();
  });
  for (const a of document.querySelectorAll('#helpModal a.ext-link')) {
    a.addEventListener('click', (e) => {
      e.preventDefault();
      openExternalLink(a.getAttribute('href'));
    });
  }
  $('aiKeyEnterBtn').addEventListener('click', () => closeAIKeyNeededModal(true));
  $('aiKeyCloseX').addEventListener('click', () => closeAIKeyNeededModal(true));
  $('aiKeyNeededModal').addEventListener('click', (e) => {
    if (e.target === $('aiKeyNeededModal')) closeAIKeyNeededModal(true);
  });
  $('aiKeyHowToBtn').addEventListener('click', () => openHelpModal('ai'));
}
