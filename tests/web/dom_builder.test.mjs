// The console's one element builder, el(tag, cls, text) in dom.js, has one copy outside the console:
// the colour-guide page is one self-contained document compiled into the server (it loads no
// script), so it carries the builder itself. That copy must stay the console's function.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

const repo = join(import.meta.dirname, '../..');

function builderIn(file) {
  const text = readFileSync(join(repo, file), 'utf8');
  const found = text.match(/^function el\(tag, cls, text\) \{\n[\s\S]*?\n\}$/m);
  assert.ok(found, `${file} defines el(tag, cls, text)`);
  return found[0];
}

test('the colour guide builds its elements with the console\'s el()', () => {
  assert.equal(builderIn('src/server/color_guide_page.cpp'), builderIn('src/web/console/scripts/dom.js'));
});
