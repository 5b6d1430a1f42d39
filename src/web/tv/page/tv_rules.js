// The Booth TV page's decisions as pure functions: what to show for a state, the dimmer, the keys
// that tell when an image or a graphic must be redrawn. Exported for node's test runner.
const TVRules = (() => {
  const DEFAULT_TV = {
    enabled: false, mode: 'graphic', fitMode: 'contain',
    dancePreset: 'neon_spectrum', romancePreset: 'drifting_rose_petals',
    romanceShowNames: true, visualSpeed: 1.0, reactivity: 100, brightness: 100,
    screenOverride: '', graphicStyle: 'petalgrace', useCustomGraphic: false, originalFlowers: false,
    showWeddingDate: true, nameSizePercent: 100, fontStyle: 'classic_script', nameLayout: 'stacked',
    connector: '&', graphicPath: '', slideshowCount: 0, slideSeconds: 6,
    coupleText: 'Corwin & Liesel', weddingDate: '', primaryColor: '#F5C2D1', secondaryColor: '#9AC2EA',
    mediaRevision: 0,
  };

  function defaultLiveState() {
    return { tv: { ...DEFAULT_TV }, isPlaying: false, audioActive: false, audioLevel: 0, audioPeak: 0, audioBass: 0 };
  }

  // What the page shows: "image" (custom graphic), "generated" (wedding graphic), "slideshow",
  // "visuals", or "none" (a slideshow without photos).
  function chooseContent(mode, tv) {
    const t = tv || {};
    if (mode === 'graphic' && t.useCustomGraphic && t.graphicPath) return 'image';
    if (mode === 'floral' || mode === 'graphic') return 'generated';
    if (mode === 'slideshow') return (t.slideshowCount || 0) > 0 ? 'slideshow' : 'none';
    if (mode === 'dance' || mode === 'romance') return 'visuals';
    return 'none';
  }

  function effectiveMode(forceMode, tv) {
    if (forceMode) return forceMode;
    return (tv && tv.mode) || 'graphic';
  }

  function overrideClass(forceMode, tv) {
    if (forceMode) return '';
    const o = tv && tv.screenOverride;
    return o === 'blackout' || o === 'whiteout' ? o : '';
  }

  // The dimmer's opacity as the page writes it (three decimals); none while an override covers all.
  function dimmerOpacity(forceMode, tv) {
    if (forceMode || overrideClass(forceMode, tv)) return '0.000';
    let b = Number(tv && tv.brightness);
    b = b > 0 ? Math.min(100, Math.max(20, b)) : 100;
    return (1 - b / 100).toFixed(3);
  }

  function graphicOptionsFromState(tv) {
    const t = tv || {};
    return {
      graphicStyle: t.graphicStyle || 'petalgrace',
      coupleText: t.coupleText,
      weddingDate: t.weddingDate,
      showWeddingDate: t.showWeddingDate,
      nameSizePercent: t.nameSizePercent,
      fontStyle: t.fontStyle || 'classic_script',
      nameLayout: t.nameLayout || 'stacked',
      connector: t.connector || '&',
      primaryColor: t.primaryColor,
      secondaryColor: t.secondaryColor,
      originalFlowers: t.originalFlowers,
    };
  }

  // The options of a generated graphic as one key: equal keys draw the same picture.
  function graphicKey(o) {
    return JSON.stringify([
      o.graphicStyle, o.coupleText, o.weddingDate, o.showWeddingDate !== false,
      o.nameSizePercent === undefined || o.nameSizePercent === null ? 100 : o.nameSizePercent,
      o.fontStyle || 'classic_script', o.nameLayout || 'stacked', o.connector || '&',
      o.primaryColor, o.secondaryColor, !!o.originalFlowers,
    ]);
  }

  function slideshowKey(tv) {
    return [tv.slideshowDir, tv.slideshowCount, tv.mediaRevision, tv.slideSeconds].join('|');
  }

  function slidePeriodMs(seconds) {
    const s = Number(seconds) > 0 ? Number(seconds) : 6;
    return Math.max(2000, s * 1000);
  }

  function visualSpeed(tv) {
    const v = Number(tv && tv.visualSpeed);
    return v > 0 ? Math.min(4, Math.max(0.25, v)) : 1.0;
  }

  // The romance overlay's texts, or null when it is hidden.
  function romanceOverlay(mode, tv, P) {
    const t = tv || {};
    if (mode !== 'romance' || t.romanceShowNames === false) return null;
    const couple = String(t.coupleText || '').trim();
    const names = couple && P ? P.splitCoupleNames(couple, t.connector).oneLine : couple;
    const rawDate = t.showWeddingDate === false ? '' : String(t.weddingDate || '').trim();
    const date = rawDate && P ? P.formatDateTitleCase(rawDate) : rawDate;
    if (!names && !date) return null;
    return { names, date };
  }

  return {
    DEFAULT_TV, defaultLiveState, chooseContent, effectiveMode, overrideClass, dimmerOpacity,
    graphicOptionsFromState, graphicKey, slideshowKey, slidePeriodMs, visualSpeed, romanceOverlay,
  };
})();
if (typeof module !== 'undefined' && module.exports) module.exports = TVRules;
