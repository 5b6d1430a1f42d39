'use strict';
// The page shell: the one snapshot the page holds, the poll, render, the command sender, and what a
// pointer button is pressed on.
// Everything runs on the page's one script thread.

const POLL_MS = 200;
// How long a flipped toggle stays as the operator left it after its command's reply.
const TOGGLE_HOLD_MS = 300;
const APP_NAME = 'Vowcaster';

// The last snapshot applied; panels read it between polls. The page keeps no other model.
let state = null;
const replyOrder = new ReplyOrder();
let lastQueueNoticeSeq = 0;
let lastAudioErrorShown = '';
let lastRecentProjectsText = '';
// While dropped files upload one by one the status line shows their progress.
let uploadStatusText = '';
let presenceStream = null;

function $(id) {
  return document.getElementById(id);
}

// Sets a text in place only when it changed (a render runs five times a second).
function setText(el, text) {
  if (el && el.textContent !== text) el.textContent = text;
}

function setTitle(el, text) {
  if (el && el.title !== text) el.title = text;
}

// The same for the hidden and disabled flags and for classes: writing an unchanged value still
// counts as a change to the page, which then recomputes its styles.
function setHidden(el, hidden) {
  if (el && el.hidden !== hidden) el.hidden = hidden;
}

function setDisabled(el, disabled) {
  if (el && el.disabled !== disabled) el.disabled = disabled;
}

function setClass(el, name, on) {
  if (el && el.classList.contains(name) !== !!on) el.classList.toggle(name, !!on);
}

function setClassName(el, cls) {
  if (el && el.className !== cls) el.className = cls;
}

// Slider tracks: the fill colour up to the value, the rest colour after it.
function setSliderFill(el, color) {
  if (!el) return;
  const pct = sliderPercent(el.value, el.min || 0, el.max || 100);
  const fill = color + ' ' + pct;
  if (el.dataset.fill === fill) return;
  el.dataset.fill = fill;
  el.style.background = 'linear-gradient(to right, ' + color + ' 0%, ' + color + ' ' + pct + '%, #383e4a ' + pct + '%, #383e4a 100%)';
}

// What a pointer button was pressed on, until its release. A list that rebuilt its rows between
// the press and the release would swallow the click, so lists leave their rows alone meanwhile.
let pressedTarget = null;

function pressedWithin(container) {
  return !!pressedTarget && !!container && container.contains(pressedTarget);
}

function bindPressTracking() {
  window.addEventListener('pointerdown', (e) => { pressedTarget = e.target; }, true);
  const release = () => { pressedTarget = null; };
  window.addEventListener('pointerup', release, true);
  window.addEventListener('pointercancel', release, true);
  window.addEventListener('blur', release);
}

// Applies a snapshot that request `seq` brought back, unless a newer one was applied already.
function applySnapshot(seq, snapshot) {
  if (!snapshot || !Array.isArray(snapshot.sections)) return false;
  if (!replyOrder.accept(seq)) return false;
  render(snapshot);
  return true;
}

async function poll() {
  const seq = replyOrder.next();
  let snapshot;
  try {
    const res = await fetch('/api/state', { cache: 'no-store' });
    if (!res.ok) return;
    snapshot = await res.json();
  } catch (_) {
    return; // silent: the next tick tries again
  }
  applySnapshot(seq, snapshot);
}

// No polls while the page is hidden; the first one on showing it catches up at once.
function startPolling() {
  poll();
  PageLoops.every(POLL_MS, poll);
}

// Sends a command; returns the reply object, or null after a refusal or a failure. Options:
// `silent` (a failure shows nothing) and `focusEl`, the field a refusal names (an element, or a
// function that finds it as drawn; see showBigError).
async function postJSON(route, body, options) {
  const opts = options || {};
  const seq = replyOrder.next();
  let res;
  try {
    res = await fetch(route, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body == null ? '{}' : JSON.stringify(body),
      cache: 'no-store',
    });
  } catch (err) {
    if (!opts.silent) showBigError('Connection error: ' + ((err && err.message) || String(err)), opts.focusEl || null);
    return null;
  }
  let data = null;
  try {
    data = await res.json();
  } catch (_) {
    data = null;
  }
  if (!res.ok) {
    if (!opts.silent) showBigError(refusalMessage(res.status, data), opts.focusEl || null);
    return null;
  }
  if (data && Array.isArray(data.sections)) applySnapshot(seq, data);
  return data;
}

// A plain command whose reply the caller reads, or ignores with its failures; no overlay and no
// snapshot applied. Returns the fetch's promise.
function postPlain(route, body) {
  return fetch(route, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body == null ? {} : body),
    cache: 'no-store',
  });
}

// Fire-and-forget: the Spotify window lies above the page while docked and would cover menus and
// dialogs, so it is parked before anything opens over the page.
function parkSpotifyIfDocked() {
  if (state && state.spotify && state.spotify.docked) {
    fetch('/api/spotify/park', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' }).catch(() => {});
  }
}

// One panel's failure must not stop the others from following the snapshot.
function renderStep(fn, snapshot) {
  try {
    fn(snapshot);
  } catch (err) {
    console.error(err);
  }
}

function render(snapshot) {
  state = snapshot;
  const title = snapshot.windowTitle || APP_NAME;
  if (document.title !== title) document.title = title;
  renderStep(renderTopBar, snapshot);
  renderStep(Timeline.renderTimeline, snapshot);
  renderStep(SfxPads.renderSFXStrip, snapshot);
  renderStep(MCIntroPanel.renderMCIntroPanel, snapshot);
  renderStep(WeddingWizard.renderLive, snapshot);
  if (snapshot.lighting) renderStep((s) => LightsPanel.updateDMXPanelUI(s.lighting), snapshot);
  renderStep(QueuePane.renderAutoRemove, snapshot);
  renderStep(renderPopups, snapshot);
  renderStep(QueuePane.renderQueuePane, snapshot);
  renderStep(SpotifyPanel.renderSpotifyModalStatus, snapshot);
  renderStep(Deck.renderDeck, snapshot);
  renderStep(CrossfadeDialog.renderCrossfadeDialog, snapshot);
  renderStep(MasterAudio.sync, snapshot);
  if (snapshot.boothTV) renderStep(BoothTVPanel.render, snapshot);
}

// Project pill, status line and the Recent Weddings submenu.
function renderTopBar(s) {
  const status = uploadStatusText || s.statusMessage || 'Ready';
  setText($('topStatus'), status);
  setTitle($('topStatus'), status);
  const pill = $('projectTitle');
  const p = s.project || {};
  if (p.active) {
    setText(pill, p.name || '');
    setTitle(pill, p.rootDir || '');
    setClass(pill, 'unsaved', false);
  } else {
    setText(pill, 'Unsaved Session');
    setTitle(pill, 'Use File -> Create Wedding Project');
    setClass(pill, 'unsaved', true);
  }
  renderRecentProjects(s.recentProjects);
}

function renderRecentProjects(list) {
  const text = JSON.stringify(list || []);
  if (text === lastRecentProjectsText) return;
  lastRecentProjectsText = text;
  const menu = $('recentSubmenu');
  menu.replaceChildren();
  if (!list || list.length === 0) {
    const none = el('button', 'menu-item', 'No recent weddings');
    none.type = 'button';
    none.disabled = true;
    menu.appendChild(none);
    return;
  }
  for (const entry of list) {
    const item = el('button', 'menu-item recent-item', entry.name || '');
    item.type = 'button';
    item.title = entry.path || '';
    item.addEventListener('click', (e) => {
      e.stopPropagation();
      closeMenus();
      postJSON('/api/project/open', { path: entry.path || '' });
    });
    menu.appendChild(item);
  }
}

// Queue notices and audio errors pop up once (the reply order keeps late replies from repeating them).
function renderPopups(s) {
  const notice = queueNoticeToShow(s, lastQueueNoticeSeq);
  if (notice) {
    lastQueueNoticeSeq = notice.seq;
    showBigError(notice.text, null);
  }
  const step = audioErrorStep(s.audio && s.audio.audioError, lastAudioErrorShown);
  lastAudioErrorShown = step.remember;
  if (step.show) showBigError(step.show, null);
}

// Presence: an open event stream counts this page as connected; the beacon on page-hide lets the
// program start its grace time at once.
function openPresence() {
  try {
    presenceStream = new EventSource('/api/events');
  } catch (_) {
    presenceStream = null;
  }
  window.addEventListener('pagehide', () => {
    if (presenceStream) presenceStream.close();
    if (navigator.sendBeacon) navigator.sendBeacon('/api/closing');
  });
}
