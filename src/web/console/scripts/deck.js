'use strict';
// The bottom deck: now playing, mode badge, transport, the double-press Stop, seek and times.

const Deck = (() => {
  const SEEK_FILL = '#1db954';
  const stopGuard = new StopGuard();
  let stopDisarmTimer = 0;
  let seekDragging = false;
  // The section whose mode the badge shows, as its click names it.
  let badgeCycles = '';

  function renderDeck(s) {
    const xf = crossfadeSecondsOf(s);
    setText($('toolsCrossfadeHint'), xf + 's');
    setText($('viewCrossfadeHint'), 'Pause / 1s / ' + xf + 's');

    const d = deckState(s);
    const sp = s.spotify || {};
    setHidden($('npSpotifyPill'), !d.spotifyDeck);
    setHidden($('prevBtn'), !d.spotifyDeck);
    setHidden($('npDuckPill'), !(d.spotifyDeck && sp.isDucked));
    const title = nowPlayingTitle(s, d);
    setText($('npTitle'), title);
    setTitle($('npTitle'), title);
    const sec = deckSection(s, d);
    setText($('npSection'), sec.name);

    const badge = $('modeBadge');
    setHidden(badge, d.spotifyDeck);
    badgeCycles = sec.cycle;
    const mb = modeBadge(s, d);
    setText(badge, mb.text);
    setTitle(badge, mb.tooltip);
    setClassName(badge, 'mode-badge kind-' + mb.kind);

    const play = $('playPauseBtn');
    play.classList.toggle('is-playing', d.playing);
    play.classList.toggle('is-paused', !d.playing && d.paused);

    const skip = skipButton(s, d);
    setDisabled($('skipBtn'), !skip.enabled);
    setTitle($('skipBtn'), skip.tooltip);

    const fade = fadeButton(s, d);
    setDisabled($('fadeBtn'), !fade.enabled);
    setText($('fadeBtn'), fade.text);
    setTitle($('fadeBtn'), fade.tooltip);

    const stopOn = stopEnabled(s, d);
    setDisabled($('stopBtn'), !stopOn);
    if (!stopOn) disarmStop();

    renderSeek(s);
  }

  function renderSeek(s) {
    if (seekDragging) return;
    const v = seekView(s);
    const slider = $('seekSlider');
    if (Number(slider.max) !== v.max) slider.max = String(v.max);
    if (Number(slider.value) !== v.value) slider.value = String(v.value);
    setSliderFill(slider, SEEK_FILL);
    setText($('elapsedTime'), fmtTime(v.elapsed));
    setText($('remainingTime'), '-' + fmtTime(v.remaining));
    const rem = $('remainingTime');
    rem.classList.toggle('warn-amber', v.warn === 'amber');
    rem.classList.toggle('warn-red', v.warn === 'red');
  }

  function disarmStop() {
    stopGuard.disarm();
    clearTimeout(stopDisarmTimer);
    setClass($('stopBtn'), 'armed', false);
  }

  function pressStop() {
    if ($('stopBtn').disabled) return;
    if (stopGuard.press(performance.now())) {
      disarmStop();
      postJSON('/api/stop');
      return;
    }
    $('stopBtn').classList.add('armed');
    clearTimeout(stopDisarmTimer);
    stopDisarmTimer = setTimeout(disarmStop, STOP_ARM_MS);
  }

  function onTheSpotifyDeck() {
    return !!state && deckState(state).spotifyDeck;
  }

  function bind() {
    $('playPauseBtn').addEventListener('click', () => postJSON('/api/toggle'));
    $('skipBtn').addEventListener('click', () => postJSON(onTheSpotifyDeck() ? '/api/spotify/next' : '/api/next'));
    $('prevBtn').addEventListener('click', () => postJSON('/api/spotify/prev'));
    $('fadeBtn').addEventListener('click', () => postJSON('/api/fadeout', { seconds: 7.0 }));
    $('stopBtn').addEventListener('click', pressStop);
    $('modeBadge').addEventListener('click', () => postJSON('/api/transition-cycle', { section: badgeCycles }));

    const seek = $('seekSlider');
    seek.addEventListener('pointerdown', () => {
      seekDragging = true;
    });
    seek.addEventListener('input', () => {
      const value = Number(seek.value);
      setText($('elapsedTime'), fmtTime(value));
      setText($('remainingTime'), '-' + fmtTime(Number(seek.max) - value));
      setSliderFill(seek, SEEK_FILL);
    });
    seek.addEventListener('change', () => {
      seekDragging = false;
      postJSON('/api/seek', { seconds: Number(seek.value) });
    });
    seek.addEventListener('pointercancel', () => {
      seekDragging = false;
    });
    // A press that changes nothing sends no change event; the capture ends after any change, so the
    // slider follows the snapshot again instead of staying held.
    seek.addEventListener('lostpointercapture', () => {
      seekDragging = false;
    });
    setSliderFill(seek, SEEK_FILL);
  }

  return { bind, renderDeck };
})();
