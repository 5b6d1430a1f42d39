'use strict';
// The Wedding Timeline rail: nine sections with their transition tags.

const Timeline = (() => {
  const SPOTIFY_DOCK_DELAY_MS = 180;

  function buildTimelineRow(index) {
    const row = el('div', 'tl-row kind-pause');
    const main = el('div', 'tl-main');
    const meta = el('div', 'tl-meta');
    const badge = el('span', 'tl-spotify', 'SPOTIFY');
    badge.hidden = true;
    meta.append(el('span', 'tl-count'), badge);
    main.append(el('div', 'tl-name'), meta);
    const tag = el('button', 'tl-tag');
    tag.type = 'button';
    tag.title = 'Click to cycle Transition Mode';
    row.append(el('span', 'tl-step', String(index + 1)), main, tag);
    tag.addEventListener('click', (e) => {
      e.stopPropagation();
      postJSON('/api/transition-cycle', { section: row.dataset.section || '' });
    });
    row.addEventListener('click', () => switchToSection(row.dataset.section || ''));
    return row;
  }

  async function switchToSection(name) {
    const before = state ? state.activeSection : '';
    const reply = await postJSON('/api/section', { section: name });
    if (!reply || name === before || !Array.isArray(reply.sections)) return;
    const active = reply.sections.find((x) => x.name === reply.activeSection);
    if (!active || active.sourceMode !== 'spotify') return;
    SpotifyPanel.forgetSpotifySubPlaylist();
    if (reply.spotify && reply.spotify.running) setTimeout(SpotifyPanel.dockSpotifyIntoSlot, SPOTIFY_DOCK_DELAY_MS);
  }

  function renderTimeline(s) {
    const list = $('timelineList');
    const sections = s.sections || [];
    if (list.children.length !== sections.length) {
      list.replaceChildren(...sections.map((_, i) => buildTimelineRow(i)));
    }
    sections.forEach((sec, i) => {
      const row = list.children[i];
      if (row.dataset.section !== sec.name) row.dataset.section = sec.name;
      const kind = 'kind-' + transitionKind(sec.transitionMode);
      setClassName(row, 'tl-row ' + kind + (sec.name === s.activeSection ? ' active' : ''));
      setText(row.querySelector('.tl-name'), sec.name);
      setTitle(row.querySelector('.tl-name'), sec.name);
      const spotify = sec.sourceMode === 'spotify';
      const tag = row.querySelector('.tl-tag');
      const count = row.querySelector('.tl-count');
      setHidden(tag, spotify);
      setText(tag, compactTransition(sec.transitionMode));
      setHidden(row.querySelector('.tl-spotify'), !spotify);
      const n = sec.trackCount | 0;
      setHidden(count, spotify || n <= 0);
      setText(count, trackCountText(n));
    });
  }

  return { renderTimeline };
})();
