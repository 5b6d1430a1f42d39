'use strict';
// "Custom Mode": par theme, laser pattern, strobe palette and moving-head gobo of the Custom and
// Sound scenes. A choice shows at once and posts all four settings; the program stores them.

const CustomModeDialog = (() => {
  const M = LightModel;
  let shown = Object.assign({}, M.CUSTOM_DEFAULTS);
  const tiles = { parTheme: [], laserPattern: [], strobePalette: [], movingHeadGobo: [] };

  // Small line drawings of the 32 laser patterns, in a box of 60 by 34.
  function drawLaser(ctx, n) {
    const cx = 30;
    const cy = 17;
    const line = (pts) => {
      ctx.beginPath();
      pts.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
      ctx.stroke();
    };
    const circle = (x, y, r) => {
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.stroke();
    };
    const dot = (x, y, r) => {
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.fill();
    };
    const dashed = (pts, dash) => {
      ctx.setLineDash(dash);
      line(pts);
      ctx.setLineDash([]);
    };
    const box = (x, y, w, h) => ctx.strokeRect(x, y, w, h);
    switch (n) {
      case 1: circle(cx, cy, 11); break;
      case 2: circle(cx, cy, 9); box(cx - 13, cy - 13, 26, 26); break;
      case 3: line([[cx, 4], [cx + 13, 29], [cx - 13, 29], [cx, 4]]); break;
      case 4: box(cx - 11, cy - 11, 22, 22); break;
      case 5: ctx.setLineDash([4, 3]); box(cx - 11, cy - 11, 22, 22); ctx.setLineDash([]); break;
      case 6: box(cx - 13, cy - 13, 26, 26); box(cx - 7, cy - 7, 14, 14); break;
      case 7: line([[cx - 13, cy], [cx + 13, cy]]); line([[cx, cy - 13], [cx, cy + 13]]); break;
      case 8: for (let k = 0; k < 8; k++) { const a = (k * Math.PI) / 4; line([[cx, cy], [cx + 13 * Math.cos(a), cy + 13 * Math.sin(a)]]); } break;
      case 9: line([[cx - 10, 5], [cx - 10, 28], [cx + 12, 28]]); break;
      case 10: line([[cx - 14, 6], [cx + 14, 28], [cx + 14, 6], [cx - 14, 28], [cx - 14, 6]]); break;
      case 11: ctx.beginPath(); for (let a = 0; a < 14; a += 0.2) { const r = a; const x = cx + r * Math.cos(a); const y = cy + r * Math.sin(a); if (a === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y); } ctx.stroke(); break;
      case 12: ctx.beginPath(); ctx.arc(cx + 6, cy, 11, Math.PI * 0.6, Math.PI * 1.4); ctx.stroke(); ctx.beginPath(); ctx.arc(cx - 6, cy, 11, Math.PI * 0.6, Math.PI * 1.4); ctx.stroke(); break;
      case 13: ctx.beginPath(); ctx.arc(cx, cy, 10, 0, Math.PI * 1.5); ctx.lineTo(cx + 4, cy - 4); ctx.stroke(); break;
      case 14: ctx.beginPath(); ctx.arc(cx, cy, 11, Math.PI * 0.1, Math.PI * 0.9); ctx.stroke(); ctx.beginPath(); ctx.arc(cx, cy, 11, Math.PI * 1.1, Math.PI * 1.9); ctx.stroke(); break;
      case 15: line([[cx - 16, 27], [cx - 8, 7], [cx, 27], [cx - 16, 27]]); line([[cx, 27], [cx + 8, 7], [cx + 16, 27], [cx, 27]]); break;
      case 16: line([[6, 24], [14, 10], [22, 24], [30, 10], [38, 24], [46, 10], [54, 24]]); break;
      case 17: line([[cx - 13, 7], [cx, 27], [cx + 13, 7]]); break;
      case 18: line([[cx - 16, 27], [cx - 8, 7], [cx, 22], [cx + 8, 7], [cx + 16, 27]]); break;
      case 19: line([[6, 24], [6, 10], [18, 10], [18, 24], [30, 24], [30, 10], [42, 10], [42, 24], [54, 24]]); break;
      case 20: line([[6, cy], [54, cy]]); break;
      case 21: dashed([[6, cy], [54, cy]], [12, 6]); break;
      case 22: ctx.lineWidth = 3; dashed([[6, cy], [54, cy]], [8, 5]); ctx.lineWidth = 1.4; break;
      case 23: line([[8, cy - 5], [52, cy - 5]]); line([[8, cy + 5], [52, cy + 5]]); break;
      case 24: circle(cx, cy, 8); line([[cx - 14, cy], [cx + 14, cy]]); line([[cx, cy - 14], [cx, cy + 14]]); break;
      case 25: line([[8, 26], [20, 26]]); line([[24, 18], [36, 18]]); line([[40, 10], [52, 10]]); break;
      case 26: line([[cx, 3], [cx + 14, cy], [cx, 31], [cx - 14, cy], [cx, 3]]); break;
      case 27: box(cx - 18, cy - 7, 14, 14); box(cx + 4, cy - 7, 14, 14); break;
      case 28: box(cx - 15, 3, 12, 12); box(cx + 3, 3, 12, 12); box(cx - 15, 19, 12, 12); box(cx + 3, 19, 12, 12); break;
      case 29: dot(cx, cy, 3); break;
      case 30: for (let x = 8; x <= 52; x += 6) dot(x, cy, 1.4); break;
      case 31: ctx.setLineDash([4, 3]); ctx.beginPath(); ctx.arc(cx, 6, 18, Math.PI * 0.2, Math.PI * 0.8); ctx.stroke(); ctx.setLineDash([]); break;
      default: for (let k = 0; k < 14; k++) dot(6 + ((k * 37) % 48), 4 + ((k * 23) % 26), 1.2); break;
    }
  }

  // Small drawings of the gobos (auto, open spot, gobos 1 to 9) in a circle of radius 13.
  function drawGobo(ctx, value) {
    const cx = 30;
    const cy = 17;
    ctx.beginPath();
    ctx.arc(cx, cy, 14, 0, Math.PI * 2);
    ctx.stroke();
    const dot = (x, y, r) => {
      ctx.beginPath();
      ctx.arc(x, y, r, 0, Math.PI * 2);
      ctx.fill();
    };
    const ring = (n, rad, r) => {
      for (let k = 0; k < n; k++) dot(cx + rad * Math.cos((k * 2 * Math.PI) / n), cy + rad * Math.sin((k * 2 * Math.PI) / n), r);
    };
    const arcs = (n, rad, span) => {
      for (let k = 0; k < n; k++) {
        const a = (k * 2 * Math.PI) / n;
        ctx.beginPath();
        ctx.arc(cx, cy, rad, a, a + span);
        ctx.stroke();
      }
    };
    switch (value) {
      case 'auto': arcs(3, 9, 1.4); dot(cx, cy, 2); break;
      case 'open': dot(cx, cy, 11); break;
      case 'gobo_1': ring(10, 9, 1.8); break;
      case 'gobo_2': for (let k = 0; k < 6; k++) { const a = (k * Math.PI) / 3; ctx.beginPath(); ctx.moveTo(cx, cy); ctx.arc(cx, cy, 12, a, a + 0.5); ctx.closePath(); ctx.fill(); } break;
      case 'gobo_3': arcs(3, 8, 2.0); break;
      case 'gobo_4': ring(8, 10, 1.5); ring(5, 5, 1.5); dot(cx, cy, 1.5); break;
      case 'gobo_5': ring(4, 6, 3); break;
      case 'gobo_6': ctx.beginPath(); for (let x = -12; x <= 12; x++) { const y = cy + 6 * Math.sin(x / 2); if (x === -12) ctx.moveTo(cx + x, y); else ctx.lineTo(cx + x, y); } ctx.stroke(); break;
      case 'gobo_7': for (const r of [4, 8, 12]) { ctx.beginPath(); ctx.arc(cx, cy, r, 0, Math.PI * 2); ctx.stroke(); } break;
      case 'gobo_8': arcs(4, 10, 1.2); arcs(4, 5, 1.2); break;
      default: for (let k = 0; k < 6; k++) { const a = (k * Math.PI) / 3; ctx.beginPath(); ctx.ellipse(cx + 6 * Math.cos(a), cy + 6 * Math.sin(a), 5, 2.5, a, 0, Math.PI * 2); ctx.stroke(); } dot(cx, cy, 2); break;
    }
  }

  const PAR_SWATCHES = {
    rainbow: 'linear-gradient(90deg,#f43f5e,#f59e0b,#22c55e,#38bdf8,#a855f7)',
    fade: 'linear-gradient(90deg,#1f2937,#f9a8d4,#1f2937)',
    pulse: 'repeating-linear-gradient(90deg,#f9a8d4 0 10px,#1f2937 10px 20px)',
    color: '#f9a8d4',
  };

  function tile(group, value, label, note, title, art) {
    const btn = el('button', 'custom-tile');
    btn.type = 'button';
    if (title) btn.title = title;
    if (art) btn.appendChild(art);
    btn.append(el('span', 'tile-label', label), el('span', 'tile-note', note));
    btn.addEventListener('click', () => choose(group, value));
    tiles[group].push([value, btn]);
    return btn;
  }

  function drawing(draw) {
    const c = el('canvas', 'tile-art');
    c.width = 60;
    c.height = 34;
    const ctx = c.getContext('2d');
    ctx.strokeStyle = '#e9d5ff';
    ctx.fillStyle = '#e9d5ff';
    ctx.lineWidth = 1.4;
    draw(ctx);
    return c;
  }

  function strobeArt(value) {
    const art = el('span', 'strobe-art');
    const lit = { off: '', subtle_accent: '1', all_flash: '1234', alternating_pairs: '12', left_to_right: '1', right_to_left: '4',
      center_out: '23', random_sparkle: '13', double_tap: '24', high_energy_burst: '1234' }[value] || '';
    for (let k = 1; k <= 4; k++) {
      art.appendChild(el('span', 'strobe-cell' + (lit.includes(String(k)) ? ' on' : '')));
    }
    return art;
  }

  function buildTiles() {
    $('customParTiles').append(...M.PAR_THEMES.map((p) => {
      const art = el('span', 'par-art');
      art.style.background = PAR_SWATCHES[p.value];
      return tile('parTheme', p.value, p.label, p.note, p.note, art);
    }));
    $('customLaserTiles').append(...M.LASER_PATTERNS.map((p) =>
      tile('laserPattern', p.value, p.label, p.note, p.title, drawing((ctx) => drawLaser(ctx, p.value)))));
    $('customStrobeTiles').append(...M.STROBE_PALETTES.map((p) =>
      tile('strobePalette', p.value, p.label, p.note, null, strobeArt(p.value))));
    $('customGoboTiles').append(...M.GOBOS.map((g) =>
      tile('movingHeadGobo', g.value, g.label, g.note, null, drawing((ctx) => drawGobo(ctx, g.value)))));
  }

  function markTiles() {
    for (const group of Object.keys(tiles)) {
      for (const [value, btn] of tiles[group]) {
        const on = value === shown[group];
        if (btn.classList.contains('selected') !== on) btn.classList.toggle('selected', on);
      }
    }
  }

  function renderBanner(l) {
    const b = M.customBanner(l || {});
    setText($('customBannerText'), b.text);
    $('customBanner').classList.toggle('live', b.live);
    $('customActivateBtn').hidden = b.live;
  }

  function choose(group, value) {
    shown = Object.assign({}, shown, { [group]: value });
    markTiles();
    renderBanner(LightsPanel.lighting());
    postJSON('/api/dmx/custom', shown);
  }

  function selectTab(name) {
    for (const t of document.querySelectorAll('.custom-tab')) t.classList.toggle('selected', t.dataset.customTab === name);
    for (const p of document.querySelectorAll('.custom-pane')) p.classList.toggle('selected', p.dataset.customPane === name);
  }

  function close() {
    closeOverlayDialog('customModeModal');
  }

  function open() {
    LightsPanel.closeFixtureMenu();
    openOverlayDialog('customModeModal');
    const l = LightsPanel.lighting();
    if (l) render(l);
  }

  function bind() {
    buildTiles();
    markTiles();
    for (const t of document.querySelectorAll('.custom-tab')) t.addEventListener('click', () => selectTab(t.dataset.customTab));
    $('customActivateBtn').addEventListener('click', () => postJSON('/api/dmx/scene', { scene: 'Custom' }));
    $('customResetBtn').addEventListener('click', () => postJSON('/api/dmx/custom/reset'));
    for (const el of document.querySelectorAll('[data-close-custom]')) el.addEventListener('click', close);
    $('customModeModal').addEventListener('click', (e) => {
      if (e.target === $('customModeModal')) close();
    });
  }

  function render(l) {
    shown = M.customSettings(l.customMode);
    markTiles();
    renderBanner(l);
  }

  return { bind, open, close, render };
})();
