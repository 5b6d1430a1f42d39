// The Booth TV visuals frame benchmark as it runs inside a page, in headless Chromium or in
// WebKitGTK (the Booth TV window's engine): every preset on the page's 1920x1080 canvas #c with a
// loud synthetic input (level 0.9, a kick every half second), over `frames` frames after a short
// warm-up. Each frame is the preset's draw plus a one-pixel read-back, which makes the canvas
// finish painting inside the measured time. Resolves with the report: p50 / p95 / max per preset
// against the target.
window.tvFrameBench = async function tvFrameBench(frames, targetMs, title) {
  const V = window.BoothTVVisuals;
  const ctx = document.getElementById('c').getContext('2d');
  const all = [...V.dancePresetIds.map((id) => ['dance', id]), ...V.romancePresetIds.map((id) => ['romance', id])];
  const dt = 1 / 60;
  const input = (t) => {
    const kick = t % 0.5 < 0.06;
    return { isPlaying: true, audioActive: true, audioLevel: 0.9, audioPeak: kick ? 0.98 : 0.6, audioBass: kick ? 0.95 : 0.35, reactivity: 100 };
  };
  const pad = (s, n) => String(s).padStart(n);
  const lines = [`${title}, 1920x1080, ${frames} frames each, draw + read-back (ms); target p95 < ${targetMs}`,
    'preset'.padEnd(32) + pad('p50', 8) + pad('p95', 8) + pad('max', 8)];
  let worst = 0;
  for (const [mode, id] of all) {
    const engine = V.createEngine({ compact: false });
    let t = 0;
    const times = [];
    for (let i = 0; i < frames + 30; i++) {
      t += dt;
      const e = mode === 'dance' ? engine.stepAudio(t, dt, input(t)) : engine.stepAudio(t, dt, { calmAmbient: true });
      const start = performance.now();
      engine.draw(ctx, 1920, 1080, mode, id, mode === 'dance' ? t * 1.35 : t, mode === 'dance' ? dt * 1.35 : dt, e);
      ctx.getImageData(0, 0, 1, 1);
      const took = performance.now() - start;
      if (i >= 30) times.push(took);
      if (i % 30 === 0) await new Promise((r) => requestAnimationFrame(r));
    }
    times.sort((a, b) => a - b);
    const q = (p) => times[Math.min(times.length - 1, Math.floor(p * times.length))];
    worst = Math.max(worst, q(0.95));
    const flag = q(0.95) < targetMs ? '' : '  over target';
    const fail = engine.failures ? `  (${engine.failures} frames failed)` : '';
    lines.push(`${mode}/${id}`.padEnd(32) + pad(q(0.5).toFixed(2), 8) + pad(q(0.95).toFixed(2), 8) +
      pad(times[times.length - 1].toFixed(2), 8) + flag + fail);
  }
  lines.push(`worst p95: ${worst.toFixed(2)} ms (target < ${targetMs})`);
  return lines.join('\n');
};
