// The Booth TV visuals frame benchmark as it runs inside a page, in headless Chromium or in
// WebKitGTK (the Booth TV window's engine): every preset on the page's 1920x1080 canvas #c with a
// loud synthetic input (level 0.9, a kick every half second), over `frames` frames after a short
// warm-up. Each frame is the preset's draw plus a one-pixel read-back, which makes the canvas
// finish painting inside the measured time. The presets are measured in `rounds` rounds, one
// after the other in each, so that a stretch of time in which the machine runs slower is shared
// by all presets instead of falling on one; a preset's p95 is the median of its rounds' p95s, which
// are listed beside it. Resolves with the report: p50 / p95 / max per preset against the target.
window.tvFrameBench = async function tvFrameBench(frames, targetMs, title, rounds = 1) {
  const V = window.BoothTVVisuals;
  const ctx = document.getElementById('c').getContext('2d');
  const all = [...V.dancePresetIds.map((id) => ['dance', id]), ...V.romancePresetIds.map((id) => ['romance', id])];
  const dt = 1 / 60;
  const input = (t) => {
    const kick = t % 0.5 < 0.06;
    return { isPlaying: true, audioActive: true, audioLevel: 0.9, audioPeak: kick ? 0.98 : 0.6, audioBass: kick ? 0.95 : 0.35, reactivity: 100 };
  };
  const pad = (s, n) => String(s).padStart(n);
  const quantile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  const byPreset = all.map(() => ({ times: [], p95s: [], failures: 0 }));
  for (let round = 0; round < rounds; round++) {
    for (const [k, [mode, id]] of all.entries()) {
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
      byPreset[k].p95s.push(quantile(times, 0.95));
      byPreset[k].times.push(...times);
      byPreset[k].failures += engine.failures;
    }
  }
  const lines = [`${title}, 1920x1080, ${frames} frames each in ${rounds} round(s), draw + read-back (ms); target p95 < ${targetMs}`,
    'preset'.padEnd(32) + pad('p50', 8) + pad('p95', 8) + pad('max', 8) + (rounds > 1 ? '   p95 of the rounds' : '')];
  let worst = 0;
  for (const [k, [mode, id]] of all.entries()) {
    const { times, p95s, failures } = byPreset[k];
    times.sort((a, b) => a - b);
    const sortedP95 = [...p95s].sort((a, b) => a - b);
    const p95 = sortedP95[(sortedP95.length - 1) >> 1];
    worst = Math.max(worst, p95);
    const range = rounds > 1 ? `   ${p95s.map((v) => v.toFixed(1)).join(' ')}` : '';
    const flag = p95 < targetMs ? '' : '  over target';
    const fail = failures ? `  (${failures} frames failed)` : '';
    lines.push(`${mode}/${id}`.padEnd(32) + pad(quantile(times, 0.5).toFixed(2), 8) + pad(p95.toFixed(2), 8) +
      pad(times[times.length - 1].toFixed(2), 8) + range + flag + fail);
  }
  lines.push(`worst p95: ${worst.toFixed(2)} ms (target < ${targetMs})`);
  return lines.join('\n');
};
