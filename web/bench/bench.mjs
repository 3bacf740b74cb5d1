// What scripts/bench-web.sh prints: see there.
import {readdirSync, readFileSync, writeFileSync, mkdtempSync, copyFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {gzipSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';

import {launchBrowser} from '../tools/browser.mjs';
import {serve} from '../tools/serve.mjs';

const [site, engineBench, nativeTimes] = process.argv.slice(2);
const repeats = Number(process.env.QUIRKRANK_BENCH_REPEATS || 31);
// Every time taken, by figure, as JSON into this file, for a look at the
// spread of the figures behind their medians.
const samplesFile = process.env.QUIRKRANK_BENCH_SAMPLES;
const samples = {};
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

// A bare page: the page's five controls and its style, no script, as the
// index.html of a copy of the page's folder, served from a site of its own
// and kept by the same service worker, so that it comes from the browser's
// cache as the page does.
const bare = mkdtempSync(join(tmpdir(), 'quirkrank-bare-'));
for (const file of readdirSync(site)) copyFileSync(join(site, file), join(bare, file));
const index = readFileSync(join(site, 'index.html'), 'utf8');
const bareIndex = index.replace(/<script>[^]*?<\/script>\n/, '')
    .replace(/<link rel="(manifest|preload)"[^>]*>\n/g, '');
if (/<script|rel="preload"/.test(bareIndex) || bareIndex === index) throw new Error('bench.mjs: no bare page made of index.html');
writeFileSync(join(bare, 'index.html'), bareIndex);

// The same page with an empty module (the 8 bytes of a valid one, which
// exports nothing): what the browser takes anyway to fetch and compile a
// module and to start a worker, the page's own engine aside. It is ready
// when it has compiled that module; its worker then stops, as it finds no
// engine in it.
const empty = mkdtempSync(join(tmpdir(), 'quirkrank-empty-'));
for (const file of readdirSync(site)) copyFileSync(join(site, file), join(empty, file));
writeFileSync(join(empty, 'quirkRank.wasm'), Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00));

const server = await serve({folder: site});
const bareServer = await serve({folder: bare});
const emptyServer = await serve({folder: empty});

const rows = [];
let total = 0;
for (const file of readdirSync(site)) total += gzipSync(readFileSync(join(site, file)), {level: 9}).length;
rows.push(['All files, gzip -9', `${(total / 1000).toFixed(1)} KB`, '', '']);

for (const name of ['chromium', 'firefox']) {
  const browser = await launchBrowser(puppeteer, name);
  const page = await browser.newPage();
  // Ready: the module compiled and the form answering (a click is served),
  // and the page loaded, whichever comes later, from the browser's cache
  // after a first visit; the same with the worker's answer, the moment at
  // which a click's work can start; the bare page: its load event, also
  // from the service worker's cache. The moments the page marks are taken
  // as they happen, by an observer there from before the page's own
  // script, not when the driver next looks.
  const ready = [];
  const engineReady = [];
  const bareLoad = [];
  const emptyReady = [];
  await page.evaluateOnNewDocument(() => {
    const marks = {ready: 'readyAt', engineReady: 'engineReadyAt'};
    new MutationObserver((_, observer) => {
      const dataset = document.documentElement?.dataset ?? {};
      for (const [mark, at] of Object.entries(marks)) {
        if (dataset[mark] !== undefined && window[at] === undefined) window[at] = performance.now();
      }
      if (window.engineReadyAt !== undefined) observer.disconnect();
    }).observe(document, {attributes: true, subtree: true, attributeFilter: ['data-ready', 'data-engine-ready']});
  });
  const loaded = () => page.waitForFunction(() => performance.getEntriesByType('navigation')[0]?.loadEventEnd > 0);
  await page.goto(bareServer.url);
  await page.evaluate(async () => {
    await navigator.serviceWorker.register('service-worker.js');
    await navigator.serviceWorker.ready;
  });
  for (const url of [emptyServer.url, server.url]) {
    await page.goto(url);
    await page.waitForSelector('html[data-ready]');
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
  }
  const readyOrLoaded = () => page.evaluate(() => Math.max(window.readyAt,
      performance.getEntriesByType('navigation')[0].loadEventEnd));
  for (let i = 0; i < repeats; ++i) {
    await page.goto(bareServer.url);
    await loaded();
    if (!await page.evaluate(() => !!navigator.serviceWorker.controller)) throw new Error('bench.mjs: the bare page not from its cache');
    bareLoad.push(await page.evaluate(() => performance.getEntriesByType('navigation')[0].loadEventEnd));
    await page.goto(emptyServer.url);
    await page.waitForSelector('html[data-ready]');
    await loaded();
    if (!await page.evaluate(() => !!navigator.serviceWorker.controller)) throw new Error('bench.mjs: the empty module\'s page not from its cache');
    emptyReady.push(await readyOrLoaded());
    await page.goto(server.url);
    await page.waitForSelector('html[data-engine-ready]');
    await loaded();
    const [readyAt, engineReadyAt, load] = await page.evaluate(() => [window.readyAt, window.engineReadyAt,
      performance.getEntriesByType('navigation')[0].loadEventEnd]);
    ready.push(Math.max(readyAt, load));
    engineReady.push(Math.max(engineReadyAt, load));
  }
  Object.assign(samples, {[`${name} ready`]: ready, [`${name} empty module ready`]: emptyReady,
    [`${name} bare page loaded`]: bareLoad, [`${name} worker answered`]: engineReady});
  rows.push([`${name}: page ready (compiled, a click served) / the same with an empty module`, ms(median(ready)),
    ms(median(emptyReady)), (median(ready) / median(emptyReady)).toFixed(2)]);
  rows.push([`${name}: page ready (compiled, a click served) / bare page loaded`, ms(median(ready)),
    ms(median(bareLoad)), (median(ready) / median(bareLoad)).toFixed(2)]);
  rows.push([`${name}: page ready, the worker answered / bare page loaded`, ms(median(engineReady)),
    ms(median(bareLoad)), (median(engineReady) / median(bareLoad)).toFixed(2)]);

  // A key press in a box of a MiB: from the key to the next frame drawn, in
  // the page and in the bare page, whose box is the same and which runs no
  // script of its own: what the browser itself takes for the key.
  let series = '';
  for (let i = 0; series.length < 1 << 20; ++i) series += String((i * 7919) % 1000000) + ' ';
  series = series.slice(0, 1 << 20);
  const keyPress = async (url) => {
    await page.goto(url);
    await loaded();
    await page.$eval('#Edit1', (box, text) => { box.value = text; }, series);
    await page.focus('#Edit1');
    await page.keyboard.press('End');
    await page.evaluate(() => {
      window.keyTimes = [];
      document.getElementById('Edit1').addEventListener('keydown', (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => window.keyTimes.push(performance.now() - start)));
      });
    });
    for (let i = 0; i < repeats; ++i) {
      await page.keyboard.press('5');
      await new Promise((done) => setTimeout(done, 200));
    }
    return page.evaluate(() => window.keyTimes);
  };
  const bareKeys = await keyPress(bareServer.url);
  const pageKeys = await keyPress(server.url);
  Object.assign(samples, {[`${name} key press`]: pageKeys, [`${name} bare page key press`]: bareKeys});
  const bareKey = median(bareKeys);
  const pageKey = median(pageKeys);
  rows.push([`${name}: key press in a box of a MiB / the same in the bare page`, ms(pageKey), ms(bareKey),
    (pageKey / bareKey).toFixed(2)]);
  await page.waitForSelector('html[data-engine-ready]');

  // The click on a MiB, to the frame that shows its result, against setting
  // both boxes' texts to the same texts, to the next frame.
  await page.$eval('#Edit1', (box, text) => { box.value = text; }, series);
  const clicks = [];
  const sets = [];
  for (let i = 0; i < repeats; ++i) {
    await page.$eval('#Edit1', (box, text) => { box.value = text; }, series);
    clicks.push(await page.evaluate(() => new Promise((done) => {
      const root = document.documentElement;
      const before = Number(root.dataset.clicksEnded || 0);
      const start = performance.now();
      new MutationObserver((_, observer) => {
        if (Number(root.dataset.clicksEnded) > before) {
          observer.disconnect();
          requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
        }
      }).observe(root, {attributes: true});
      document.getElementById('Button1').click();
    })));
    const [rewritten, result] = await page.evaluate(() => [Edit1.value, edit2.value]);
    await page.$eval('#Edit1', (box, text) => { box.value = text; }, series);
    await page.$eval('#edit2', (box) => { box.value = ''; });
    sets.push(await page.evaluate((a, b) => new Promise((done) => {
      const start = performance.now();
      document.getElementById('Edit1').value = a;
      document.getElementById('edit2').value = b;
      requestAnimationFrame(() => setTimeout(() => done(performance.now() - start)));
    }), rewritten, result));
  }
  Object.assign(samples, {[`${name} click`]: clicks, [`${name} setting both boxes`]: sets});
  rows.push([`${name}: click on a MiB / setting both boxes`, ms(median(clicks)), ms(median(sets)),
    (median(clicks) / median(sets)).toFixed(2)]);
  await browser.close();
}
await server.close();
await bareServer.close();
await emptyServer.close();

// The engine's program in Chromium against its native build on one processor.
{
  const folder = mkdtempSync(join(tmpdir(), 'quirkrank-engine-'));
  for (const file of ['engine_bench.js', 'engine_bench.wasm']) copyFileSync(join(engineBench, file), join(folder, file));
  writeFileSync(join(folder, 'index.html'), '<!DOCTYPE html><title>engine</title><script src="lines.js"></script>' +
      '<script src="engine_bench.js"></script>');
  writeFileSync(join(folder, 'lines.js'), 'var Module = {print(line) { (window.lines = window.lines || []).push(line); }};');
  const engineServer = await serve({folder});
  const browser = await launchBrowser(puppeteer, 'chromium');
  const page = await browser.newPage();
  await page.goto(engineServer.url);
  await page.waitForFunction(() => (window.lines || []).length >= 2, {timeout: 120000, polling: 100});
  const wasm = Object.fromEntries((await page.evaluate(() => window.lines)).map((l) => l.split(' ')));
  const native = Object.fromEntries(nativeTimes.trim().split('\n').map((l) => l.split(' ')));
  const names = {'1e6x6': '10^6 numbers of up to six digits', '1e5x30': '10^5 numbers of 30 digits'};
  for (const key of Object.keys(names)) {
    rows.unshift([`engine, wasm in Chromium / native on one thread: ${names[key]}`, ms(Number(wasm[key])),
      ms(Number(native[key])), (Number(wasm[key]) / Number(native[key])).toFixed(2)]);
  }
  await browser.close();
  await engineServer.close();
}

if (samplesFile) writeFileSync(samplesFile, JSON.stringify(samples));
console.log(`| Figure (median of ${repeats}) | Measured | Against | Ratio |`);
console.log('|---|---|---|---|');
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
