// cmake/WebAssets.cmake: the console page becomes one self-contained document in a fixed order.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const repo = join(import.meta.dirname, '../..');
const script = join(repo, 'cmake/WebAssets.cmake');
const haveCmake = spawnSync('cmake', ['--version']).status === 0;

function assemble(src, out) {
  const args = [`-DVC_WEB_OUT=${out}`];
  if (src) args.push(`-DVC_WEB_SRC=${src}`);
  return spawnSync('cmake', [...args, '-P', script], { encoding: 'utf8' });
}

function scratch(t) {
  const dir = mkdtempSync(join(tmpdir(), 'vc-assets-'));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

test('the console page assembles with every part inlined once, external scripts first', { skip: !haveCmake && 'cmake missing' }, (t) => {
  const dir = scratch(t);
  const out = join(dir, 'index.html');
  const r = assemble(null, out);
  assert.equal(r.status, 0, r.stderr);
  const page = readFileSync(out, 'utf8');
  assert.doesNotMatch(page, /<!-- @/, 'no marker left behind');
  const scripts = readdirSync(join(repo, 'src/web/console/scripts'));
  for (const f of scripts) {
    const tag = `/* scripts/${f} */`;
    assert.equal(page.split(tag).length - 1, 1, `${f} inlined once`);
  }
  const external = [page.indexOf('<script src="/assets/petalgrace.js"></script>'), page.indexOf('<script src="/assets/tv_visuals.js"></script>')];
  assert.ok(external[0] > 0 && external[1] > external[0]);
  assert.ok(page.indexOf('/* scripts/format.js */') > external[1], 'the page script runs after the two asset scripts');
  assert.ok(page.indexOf('/* scripts/main.js */') > page.indexOf('/* scripts/keyboard.js */'), 'start-up runs last');
  assert.equal((page.match(/<script src=/g) || []).length, 2, 'nothing else is loaded from outside');
  assert.doesNotMatch(page, /<link[^>]+stylesheet/);
});

test('a part that is missing, unnamed or would end its element early fails the assembly', { skip: !haveCmake && 'cmake missing' }, (t) => {
  const cases = [
    [{ 'index.html': '<!-- @script scripts/a.js -->' }, /part missing: scripts\/a.js/],
    [{ 'index.html': '<!-- @script scripts/a.js -->', 'scripts/a.js': 'x', 'scripts/b.js': 'y' }, /scripts\/b.js is not named/],
    [{ 'index.html': '<!-- @script scripts/a.js -->', 'scripts/a.js': 'const s = "</SCRIPT>";' }, /would end its element early/],
    [{ 'index.html': '<!-- @style styles/a.css -->', 'styles/a.css': 'a{} </style>' }, /would end its element early/],
  ];
  for (const [files, why] of cases) {
    const src = scratch(t);
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(join(src, name, '..'), { recursive: true });
      writeFileSync(join(src, name), text);
    }
    const r = assemble(src, join(src, 'out.html'));
    assert.notEqual(r.status, 0, JSON.stringify(files));
    assert.match(r.stderr, why);
  }
});

test('markup, styles and scripts land where their markers stood', { skip: !haveCmake && 'cmake missing' }, (t) => {
  const src = scratch(t);
  mkdirSync(join(src, 'markup'));
  mkdirSync(join(src, 'styles'));
  mkdirSync(join(src, 'scripts'));
  writeFileSync(join(src, 'index.html'), 'A\n<!-- @style styles/s.css -->\nB\n<!-- @include markup/m.html -->\nC\n<!-- @script scripts/x.js -->\nD\n');
  writeFileSync(join(src, 'styles/s.css'), 'p{color:red}\n');
  writeFileSync(join(src, 'markup/m.html'), '<p id="m">${NOT_A_VAR} ; @x@</p>\n');
  writeFileSync(join(src, 'scripts/x.js'), 'let a = "a;b";\n');
  const out = join(src, 'out.html');
  const r = assemble(src, out);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(readFileSync(out, 'utf8'),
    'A\n<style>\n/* styles/s.css */\np{color:red}\n</style>\nB\n<p id="m">${NOT_A_VAR} ; @x@</p>\n\nC\n<script>\n/* scripts/x.js */\nlet a = "a;b";\n</script>\nD\n');
});
