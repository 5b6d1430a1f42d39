'use strict';
// The Dance Crossfade Duration dialog.

const CrossfadeDialog = (() => {
  const CROSSFADE_FILL = '#1db954';
  let crossfadeDragging = false;

  function showCrossfadeValue(seconds) {
    setText($('crossfadeValue'), seconds + 's');
    setSliderFill($('crossfadeSlider'), CROSSFADE_FILL);
  }

  function renderCrossfadeDialog(s) {
    if (crossfadeDragging) return;
    const slider = $('crossfadeSlider');
    const xf = crossfadeSecondsOf(s);
    if (Number(slider.value) !== xf) slider.value = String(xf);
    showCrossfadeValue(Number(slider.value));
  }

  function openCrossfadeDialog() {
    if (state) renderCrossfadeDialog(state);
    openModal('crossfadeModal');
  }

  function postCrossfade(seconds) {
    return postJSON('/api/settings/crossfade', { seconds: Math.round(seconds) });
  }

  function bind() {
    const slider = $('crossfadeSlider');
    slider.addEventListener('pointerdown', () => {
      crossfadeDragging = true;
    });
    slider.addEventListener('input', () => {
      showCrossfadeValue(Number(slider.value));
      postCrossfade(Number(slider.value));
    });
    slider.addEventListener('change', () => {
      crossfadeDragging = false;
      postCrossfade(Number(slider.value));
    });
    slider.addEventListener('lostpointercapture', () => {
      crossfadeDragging = false;
    });
    $('crossfadeResetBtn').addEventListener('click', () => {
      slider.value = '6';
      showCrossfadeValue(6);
      postCrossfade(6);
    });
    setSliderFill(slider, CROSSFADE_FILL);
  }

  return { bind, renderCrossfadeDialog, openCrossfadeDialog };
})();
