// The packed package as a user gets it: `npm install` of the tarball in an
// empty folder, imported by name from Node.js at once, its types checked by
// tsc on a small program, and its module the web page's very file.
//
// QUIRKRANK_TARBALL=build/web/quirkrank-1.0.0.tgz QUIRKRANK_SITE=build/web/web/site \
//   node --test tarball_test.mjs
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const tarball = process.env.QUIRKRANK_TARBALL;
const folder = mkdtempSync(join(tmpdir(), 'quirkrank-install-'));
const installed = join(folder, 'node_modules', 'quirkrank');
function run(command, args) {
  try {
    return execFileSync(command, args, {cwd: folder, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe']});
  } catch (error) {
    throw new Error(`${command} ${args.join(' ')} failed:\n${error.stdout}${error.stderr}`);
  }
}

before(() => {
  // From the tarball alone: --offline, so that nothing else could be fetched.
  run('npm', ['install', '--offline', '--no-audit', '--no-fund', tarball]);
});
after(() => rmSync(folder, {recursive: true, force: true}));

test('installs the package\'s files and nothing else', () => {
  assert.deepEqual(readdirSync(installed).sort(), ['LICENSE', 'README.md', 'api.js', 'engine.js', 'index.d.ts',
    'index.js', 'node.js', 'package.json', 'quirkRank.wasm']);
  const manifest = JSON.parse(readFileSync(join(installed, 'package.json'), 'utf8'));
  assert.equal(manifest.type, 'module');
  assert.equal(manifest.dependencies, undefined);
  assert.equal(`quirkrank-${manifest.version}.tgz`, tarball.split('/').pop());
});

test('the module is the web page\'s own file', () => {
  assert.ok(readFileSync(join(installed, 'quirkRank.wasm')).equals(
      readFileSync(join(process.env.QUIRKRANK_SITE, 'quirkRank.wasm'))));
});

test('node imports it by name and uses it at once', () => {
  const script = "import('quirkrank').then((q) => console.log(JSON.stringify([q.sorted([1, 2, 3]), " +
    "q.series('3  1'), [...q.argsort(['1', '10'])], q.split('\"a\"\"b\" 7')])))";
  assert.equal(run(process.execPath, ['-e', script]).trim(), JSON.stringify([[1, 3, 2], '1  3 ', [1, 0], ['a"b', '7']]));
  const error = "import {sorted} from 'quirkrank'; try { sorted(['12', '3y']); } catch (e) { " +
    'console.log(e.name, e.message, e.character, e.item, e.index); }';
  assert.equal(run(process.execPath, ['--input-type=module', '-e', error]).trim(),
      "ConversionError 'y' is not a valid integer value y 3y 1");
});

test('its types check a typed program', () => {
  for (const file of ['example.mts', 'tsconfig.json']) copyFileSync(join(here, 'typed', file), join(folder, file));
  const tsc = createRequire(import.meta.url).resolve('typescript/bin/tsc');
  run(process.execPath, [tsc, '-p', folder]);
});
