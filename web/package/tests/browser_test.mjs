// The package imported by a page, in headless Chromium or Firefox ESR
// (puppeteer-core, as the page's tests), by its name through an import map
// as a bundler or a CDN would resolve it, served on 127.0.0.1: the same
// calls in the browser and in Node.js must give the same results, each
// under the collation that the browser chose for its locale.
//
// QUIRKRANK_BROWSER=chromium|firefox QUIRKRANK_PACKAGE=build/web/web/package/quirkrank \
//   node --test browser_test.mjs
import assert from 'node:assert/strict';
import {cpSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import puppeteer from 'puppeteer-core';

import {launchBrowser} from '../../tools/browser.mjs';
import {serve} from '../../tools/serve.mjs';

const browserName = process.env.QUIRKRANK_BROWSER;
const packageFolder = process.env.QUIRKRANK_PACKAGE;
const quirkrank = await import(pathToFileURL(join(packageFolder, 'node.js')).href);

// The calls, run alike in the page and here. `optionsFor(tag)` gives the
// options for a locale (undefined: the runtime's default); every result is
// made plain data, errors included.
function calls(q, optionsFor) {
  const plain = (value) => JSON.parse(JSON.stringify(value, (_, v) =>
    typeof v === 'bigint' ? `${v}n` : v instanceof Int32Array ? [...v] : v));
  const attempt = (call) => {
    try {
      return plain(call());
    } catch (error) {
      return plain({name: error.name, message: error.message, character: error.character, item: error.item,
        index: error.index, isConversionError: error instanceof q.ConversionError, isError: error instanceof Error});
    }
  };
  const digits = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
  const many = [];
  for (let i = 0; i < 100000; ++i) many.push(String((i * 7919) % 100003));
  const results = {};
  for (const tag of [undefined, 'en', 'sq', 'ha']) {
    const options = optionsFor(tag);
    results[tag ?? 'default'] = {
      digits: attempt(() => q.sorted(digits, options)),
      mixed: attempt(() => q.sorted([12n, 3, '7', 0, '10', 1, 9007199254740991], options)),
      argsort: attempt(() => q.argsort(['1', '10', '2', '22', '222'], options)),
      ranks: attempt(() => q.ranks(['5', '43', '4'], options)),
      series: attempt(() => q.series('1 2 3  "007",10 4', options)),
      many: attempt(() => q.argsort(many, options)),
    };
  }
  Object.assign(results, {
    split: attempt(() => q.split(' 5 , "6"" 7" é 😀')),
    conversion: attempt(() => q.sorted(['1', '2b'])),
    seriesConversion: attempt(() => q.series('1 2 x3')),
    notAnItem: attempt(() => q.sorted([1, -1])),
  });
  return results;
}

const site = mkdtempSync(join(tmpdir(), 'quirkrank-package-page-'));
let server;
let browser;

before(async () => {
  cpSync(packageFolder, join(site, 'quirkrank'), {recursive: true});
  writeFileSync(join(site, 'index.html'), `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>quirkrank package</title>
<script type="importmap">{"imports": {"quirkrank": "./quirkrank/index.js"}}</script>
<script type="module">
import * as quirkrank from 'quirkrank';
const calls = ${calls.toString()};
const locale = (tag) => new Intl.Collator(tag).resolvedOptions().locale;
window.outcome = {
  locales: {default: locale(), en: locale('en'), sq: locale('sq'), ha: locale('ha')},
  results: calls(quirkrank, (tag) => tag && {locales: tag}),
};
</script></head><body></body></html>`);
  server = await serve({folder: site});
  browser = await launchBrowser(puppeteer, browserName);
});

after(async () => {
  await browser?.close();
  await server?.close();
  rmSync(site, {recursive: true, force: true});
});

test(`the page's calls in ${browserName} give what they give in Node.js`, async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(server.url);
  await page.waitForFunction(() => window.outcome, {timeout: 30000});
  const {locales, results} = await page.evaluate(() => window.outcome);
  assert.deepEqual(errors, []);
  console.log(`${browserName} collates ${JSON.stringify(locales)}`);
  // Here, each locale as the browser resolved it.
  const wanted = calls(quirkrank, (tag) => ({locales: locales[tag ?? 'default']}));
  assert.deepEqual(results, wanted);
  assert.deepEqual(results.en.digits, [8, 5, 4, 9, 1, 7, 6, 3, 2, 0]);
  assert.equal(results.conversion.isConversionError && results.conversion.isError, true);
  await page.close();
});
