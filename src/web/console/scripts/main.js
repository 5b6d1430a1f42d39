'use strict';
// Start-up of the page, in order: presence, panel handlers (with their sliders' first fills), the
// lighting stream and preview, keys, the poll.

function startConsolePage() {
  openPresence();
  bindPressTracking();
  bindErrorOverlay();
  bindModals();
  bindMenus();
  bindHelp();
  QueuePane.bind();
  QueueDrag.bind();
  QueueScrollbar.bind();
  QueueDrop.bind();
  Confirmations.bind();
  Deck.bind();
  CrossfadeDialog.bind();
  MasterAudio.bind();
  $('sfxSetupBtn').addEventListener('click', () => WeddingWizard.openWeddingWizard('edit', 5));
  BoothTVPanel.bind();
  LightsPanel.bind();
  WeddingWizard.bind();
  MCIntroPanel.bind();
  IntroLineupStep.bind();
  BarPreview.start();
  SpotifyPanel.bind();
  renderRecentProjects([]);
  bindKeyboard();
  startPolling();
}

startConsolePage();
