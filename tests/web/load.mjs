// Loads a console page script the way node sees it: as a CommonJS module exporting its helpers.
import { createRequire } from 'node:module';
import { join } from 'node:path';

const require = createRequire(import.meta.url);
const scripts = join(import.meta.dirname, '../../src/web/console/scripts');

export function pageScript(name) {
  return require(join(scripts, name));
}
