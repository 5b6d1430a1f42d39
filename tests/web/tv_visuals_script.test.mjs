// The Booth TV visual engine as the program serves it: its parts joined by cmake/TvAssets.cmake
// into one classic script, which must publish `BoothTVVisuals` without node's module loader and
// paint exactly what the parts paint when node loads them as modules.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import vm from 'node:vm';
import { tvScript, tvVisualsScript } from './load.mjs';
import { recordingContext, seeded } from './recording_canvas.mjs';

const repo = join(import.meta.dirname, '../..');
const haveCmake = spawnSync('cmake', ['--version']).status === 0;

// What one engine paints over `frames` frames of music with a kick every half second.
function paint(V, mode, id, { compact, w, h, layers }, frames = 40) {
  const engine = V.createEngine({ random: seeded(9), compact });
  const rec = recordingContext(w, h, { document: layers });
  let t = 0;
  for (let i = 0; i < frames; i++) {
    t += 1 / 60;
    const kick = t % 0.5 < 0.06;
    const input = mode === 'dance'
      ? { isPlaying: true, audioLevel: 0.8, audioPeak: kick ? 0.98 : 0.5, audioBass: kick ? 0.95 : 0.3 }
      : { calmAmbient: true };
    engine.draw(rec.ctx, w, h, mode, id, t, 1 / 60, engine.stepAudio(t, 1 / 60, input));
  }
  assert.equal(engine.failures, 0, `${mode} ${id}: ${engine.lastError}`);
  return [rec, ...rec.layers.map((l) => l.recording).filter(Boolean)].map((r) => r.trace()).join('\n');
}

test('the served script runs without a module loader and paints what the modules paint', { skip: !haveCmake && 'cmake missing' }, () => {
  const page = vm.createContext({});
  vm.runInContext(tvVisualsScript(), page, { filename: 'tv_visuals.js' });
  const served = page.BoothTVVisuals;
  const modules = tvScript('tv_visuals.js');
  assert.ok(served, 'BoothTVVisuals is published');
  assert.deepEqual([...served.dancePresetIds], modules.dancePresetIds);
  assert.deepEqual([...served.romancePresetIds], modules.romancePresetIds);
  const sizes = [
    { name: 'thumbnail', compact: true, w: 160, h: 90 },
    { name: 'page', compact: false, w: 1920, h: 1080, layers: true },
  ];
  const all = [...modules.dancePresetIds.map((id) => ['dance', id]), ...modules.romancePresetIds.map((id) => ['romance', id])];
  for (const [mode, id] of all) {
    for (const size of sizes) {
      const got = paint(served, mode, id, size);
      assert.ok(got.length > 0);
      assert.equal(got, paint(modules, mode, id, size), `${mode} ${id} (${size.name})`);
    }
  }
});

test('a visuals part that is missing or not named fails the join', { skip: !haveCmake && 'cmake missing' }, (t) => {
  const listed = readdirSync(join(repo, 'src/web/tv/visuals'));
  const cases = [
    [listed.filter((f) => f !== 'pools.js'), /visuals part missing: visuals\/pools.js/],
    [[...listed, 'sparkles.js'], /visuals part sparkles.js is not named in TvAssets.cmake/],
  ];
  for (const [parts, why] of cases) {
    const src = mkdtempSync(join(tmpdir(), 'vc-visuals-src-'));
    t.after(() => rmSync(src, { recursive: true, force: true }));
    mkdirSync(join(src, 'visuals'));
    for (const f of parts) writeFileSync(join(src, 'visuals', f), '');
    writeFileSync(join(src, 'tv_visuals.js'), '');
    const r = spawnSync('cmake', [`-DVC_TV_SRC=${src}`, `-DVC_TV_VISUALS_OUT=${join(src, 'out.js')}`, '-P', join(repo, 'cmake/TvAssets.cmake')], { encoding: 'utf8' });
    assert.notEqual(r.status, 0, parts.join(' '));
    assert.match(r.stderr, why);
  }
});
