'use strict';
// The menu bar: File, Edit, View, Tools, Help, the "? Help" button and the project pill.

function openMenuEl() {
  return document.querySelector('#menus .menu.open');
}

function closeMenus() {
  for (const m of document.querySelectorAll('#menus .menu.open')) m.classList.remove('open');
}

function openMenu(menu) {
  parkSpotifyIfDocked();
  closeMenus();
  menu.classList.add('open');
}

function projectIsOpen() {
  return !!(state && state.project && state.project.active);
}

// Every set-up opener leads into the one wizard, at the step it names.
const menuCommands = {
  createWedding: () => WeddingWizard.openWeddingWizard('create', 1),
  editWedding: () => WeddingWizard.openWeddingWizard(projectIsOpen() ? 'edit' : 'create', 1),
  openWedding: () => postJSON('/api/project/browse-open'),
  saveProject: () => postJSON('/api/project/save'),
  exit: () => postJSON('/api/exit'),
  openSectionFolder: () => postJSON('/api/project/open-folder', { section: '' }),
  linkSectionFolder: () => postJSON('/api/project/link-folder', { section: '' }),
  addAudio: () => postJSON('/api/add-tracks'),
  clearQueue: () => postJSON('/api/clear-queue'),
  cycleTransition: () => postJSON('/api/transition-cycle', { section: '' }),
  tvHdmi: () => postJSON('/api/tv/hdmi'),
  crossfade: () => CrossfadeDialog.openCrossfadeDialog(),
  wizardIntros: () => WeddingWizard.openWeddingWizard('edit', 4),
  wizardSfx: () => WeddingWizard.openWeddingWizard('edit', 5),
  spotifyCompanion: () => SpotifyPanel.openSpotifyModal(),
  openColors: () => postJSON('/api/tools/open-colors'),
  resetCurrent: () => Confirmations.openResetConfirm('current'),
  resetAll: () => Confirmations.openResetConfirm('all'),
  rescan: () => postJSON('/api/project/rescan'),
  audioInfo: () => openModal('audioInfoModal'),
  lightSetup: () => LightSetup.open(),
  helpAI: () => openHelpModal('ai'),
  helpQuickstart: () => openHelpModal('quickstart'),
  guide: () => openModal('guideModal'),
  shortcuts: () => openModal('shortcutsModal'),
  about: () => openModal('aboutModal'),
};

function bindMenus() {
  for (const menu of document.querySelectorAll('#menus .menu')) {
    const title = menu.querySelector('.menu-title');
    title.addEventListener('click', () => {
      if (menu.classList.contains('open')) closeMenus();
      else openMenu(menu);
    });
    title.addEventListener('mouseenter', () => {
      const open = openMenuEl();
      if (open && open !== menu) {
        closeMenus();
        menu.classList.add('open');
      }
    });
  }
  for (const item of document.querySelectorAll('#menus .menu-item[data-cmd]')) {
    item.addEventListener('click', () => {
      closeMenus();
      menuCommands[item.dataset.cmd]();
    });
  }
  document.addEventListener('click', (e) => {
    if (!e.target.closest || !e.target.closest('#menus')) closeMenus();
  });
  $('helpBtn').addEventListener('click', () => openHelpModal('ai'));
  $('projectTitle').addEventListener('click', () => WeddingWizard.openWeddingWizard(projectIsOpen() ? 'edit' : 'create', 1));
}
