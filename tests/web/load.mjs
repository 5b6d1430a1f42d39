// Loads a page script the way node sees it: as a CommonJS module exporting its helpers.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const web = join(import.meta.dirname, '../../src/web');

// A console page script (src/web/console/scripts/).
export function pageScript(name) {
  return require(join(web, 'console/scripts', name));
}

// A Booth TV page script (src/web/tv/).
export function tvScript(name) {
  return require(join(web, 'tv', name));
}
