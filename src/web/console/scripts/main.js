'use strict';
// Start-up of the page, in order: presence, panel handlers, the lighting stream and preview,
// initial slider fills, keys, the poll.

function startConsolePage() {
  openPresence();
  bindPressTracking();
  bindErrorOverlay();
  bindModals();
  bindMenus();
  bindHelp();
  bindQueuePanel();
  bindQueueDrag();
  bindQueueScrollbar();
  bindQueueDrop();
  bindConfirmations();
  bindDeck();
  bindCrossfade();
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
  setSliderFill($('seekSlider'), SEEK_FILL);
  setSliderFill($('crossfadeSlider'), CROSSFADE_FILL);
  bindKeyboard();
  startPolling();
}

startConsolePage();
