// Loads a page script the way node sees it: as a CommonJS module exporting its helpers; and the
// Booth TV visual engine as the program serves it, for loading into a browser page.
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const repo = join(import.meta.dirname, '../..');
const web = join(repo, 'src/web');

// A console page script (src/web/console/scripts/).
export function pageScript(name) {
  return require(join(web, 'console/scripts', name));
}

// A Booth TV page script (src/web/tv/), or a part of the visual engine (visuals/<name>).
export function tvScript(name) {
  return require(join(web, 'tv', name));
}

// The visual engine's one served script, joined from its parts by the build's own CMake script, so
// a browser page runs exactly what the program embeds.
export function tvVisualsScript() {
  const dir = mkdtempSync(join(tmpdir(), 'vc-visuals-'));
  try {
    const out = join(dir, 'tv_visuals.js');
    const r = spawnSync('cmake', [`-DVC_TV_VISUALS_OUT=${out}`, '-P', join(repo, 'cmake/TvAssets.cmake')], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`joining the visual engine failed: ${r.stderr}`);
    return readFileSync(out, 'utf8');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
