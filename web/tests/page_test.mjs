// The page in a real browser, headless Chromium or Firefox ESR, driven by
// puppeteer-core and served on 127.0.0.1: one group of behaviours a run,
// each checked against what the engine's own code makes of the same input
// (expectations.cjs, under node).
//
// node page_test.mjs --browser chromium|firefox --group NAME --site FOLDER
//                    --expectations expectations.cjs
import {createHash} from 'node:crypto';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {launchBrowser} from '../tools/browser.mjs';
import {serve} from '../tools/serve.mjs';
import {loadExpectations} from './expectations.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  if (at < 0) throw new Error(`page_test.mjs: ${name} is missing`);
  return args[at + 1];
};
const browserName = option('--browser');
const group = option('--group');
const site = option('--site');

let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  console.error('page_test.mjs: no puppeteer-core; run `npm ci` in web/');
  process.exit(1);
}

const layout = JSON.parse(readFileSync(join(here, '../../frontend/layout/Form1.json'), 'utf8'));
const control = (name) => layout.controls.find((c) => c.name === name);

// What the engine's own code expects of a click, under node's Intl.Collator.
const expected = await loadExpectations(option('--expectations'));

// Checks: every failure is printed and fails the run at its end.
let failures = 0;
let checks = 0;
function check(what, actual, wanted) {
  ++checks;
  const same = JSON.stringify(actual) === JSON.stringify(wanted);
  if (!same) {
    ++failures;
    const show = (v) => {
      const text = JSON.stringify(v);
      return text && text.length > 300 ? text.slice(0, 300) + `... (${text.length} characters)` : text;
    };
    console.log(`FAILED ${what}\n  got:    ${show(actual)}\n  wanted: ${show(wanted)}`);
  }
  return same;
}

function launch({languages = ['en-US', 'en'], width = 800, height = 600} = {}) {
  return launchBrowser(puppeteer, browserName, {languages, defaultViewport: {width, height}});
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => check(`no error in the page: ${error.message}`, false, true));
  await page.goto(url);
  await page.waitForSelector('html[data-ready]', {timeout: 20000});
  return page;
}

const clicksEnded = (page) => page.evaluate(() => Number(document.documentElement.dataset.clicksEnded || 0));
async function waitForClicks(page, count) {
  await page.waitForFunction((n) => Number(document.documentElement.dataset.clicksEnded || 0) >= n,
      {timeout: 60000, polling: 20}, count);
}
const boxes = (page) => page.evaluate(() => ({
  series: document.getElementById('Edit1').value,
  result: document.getElementById('edit2').value,
  report: document.getElementById('report').open ? document.getElementById('reportText').textContent : '',
}));

async function setSeries(page, text) {
  await page.$eval('#Edit1', (box, value) => {
    box.value = value;
  }, text);
}

async function typeSeries(page, text) {
  await page.click('#Edit1', {clickCount: 3});
  await page.keyboard.press('End');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Home');
  await page.keyboard.up('Shift');
  await page.keyboard.press('Backspace');
  if (text) await page.keyboard.type(text);
}

async function clickAndWait(page) {
  const before = await clicksEnded(page);
  await page.click('#Button1');
  await waitForClicks(page, before + 1);
}

const languagesOf = (page) => page.evaluate(() => [...navigator.languages]);

// The service worker in charge, its files kept.
const kept = (page) => page.evaluate(async () => {
  const worker = (await navigator.serviceWorker.ready).active;
  if (worker.state !== 'activated') {
    await new Promise((done) => worker.addEventListener('statechange', () => {
      if (worker.state === 'activated') done();
    }));
  }
});
const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('quirkrank')));

const kLaterVersion = '0000000000000001';
// A copy of the page's folder; with `later`, as the next build makes it:
// another page.css (which sets --build on the root), and so another version
// of the service worker.
function copyOfSite({later = false} = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'quirkrank-site-'));
  cpSync(site, folder, {recursive: true});
  if (later) {
    const worker = join(folder, 'service-worker.js');
    writeFileSync(worker, readFileSync(worker, 'utf8').replace(/[0-9a-f]{16}(?=')/, kLaterVersion));
    writeFileSync(join(folder, 'page.css'), readFileSync(join(folder, 'page.css'), 'utf8') + '\n:root { --build: later; }\n');
  }
  return folder;
}

const groups = {
  async start(browser, url) {
    const page = await openPage(browser, url);
    check('the title', await page.title(), layout.form.caption);
    check('the start state', await boxes(page), {series: '4', result: '', report: ''});
    const controls = await page.evaluate(() => {
      const form = document.getElementById('Form1').getBoundingClientRect();
      return [...document.getElementById('Form1').children].map((element) => {
        const r = element.getBoundingClientRect();
        return {
          name: element.id, tag: element.tagName.toLowerCase(), text: element.textContent,
          value: element.value, for: element.htmlFor,
          left: Math.round(r.left - form.left), top: Math.round(r.top - form.top),
          width: Math.round(r.width), height: Math.round(r.height),
          cut: element.scrollWidth > element.clientWidth + 1,
        };
      });
    });
    check('the controls, labels before their boxes', controls.map((c) => c.name),
        ['Label1', 'Edit1', 'Button1', 'Label2', 'edit2']);
    for (const c of controls) {
      const designed = control(c.name);
      check(`${c.name} at its designed place`, [c.left, c.top], [designed.left, designed.top]);
      check(`${c.name} of its designed height`, c.height, designed.height);
      if (designed.kind === 'edit') {
        check(`${c.name} of its designed width`, c.width, designed.width);
        check(`${c.name} starts as designed`, c.value, designed.text);
      } else {
        check(`${c.name} at least its designed width`, c.width >= designed.width, true);
        check(`${c.name}'s caption`, c.text, designed.text);
        check(`${c.name}'s caption whole`, c.cut, false);
      }
      if (designed.kind === 'label') check(`${c.name} names its box`, c.for, designed.labelFor);
    }
    // The page's one script is inside it, allowed by the hash of its text
    // and by nothing that would allow another.
    const scripts = await page.$$eval('script', (all) => all.map((s) => ({src: s.src, text: s.textContent})));
    check('one script, inside the page', scripts.map((s) => [s.src, s.text.length > 0]), [['', true]]);
    const hash = createHash('sha256').update(scripts[0]?.text ?? '', 'utf8').digest('base64');
    check('a Content-Security-Policy of its own files, its script and wasm', await page.$eval(
        'meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content),
    `default-src 'self'; script-src 'self' 'sha256-${hash}' 'wasm-unsafe-eval'; style-src 'self'; ` +
        "img-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'");
  },

  // Ready means a click is served: one pressed before the worker has
  // answered waits for it, and is not lost.
  async early(browser, url) {
    const page = await browser.newPage();
    page.on('pageerror', (error) => check(`no error in the page: ${error.message}`, false, true));
    // The worker's messages held back until the test lets them through.
    await page.evaluateOnNewDocument(() => {
      const PageWorker = window.Worker;
      const held = [];
      window.workerHeld = true;
      window.releaseWorker = () => {
        window.workerHeld = false;
        for (const deliver of held.splice(0)) deliver();
      };
      window.Worker = class extends PageWorker {
        set onmessage(handler) {
          super.onmessage = (event) => {
            if (window.workerHeld) held.push(() => handler(event));
            else handler(event);
          };
        }
      };
    });
    await page.goto(url);
    await page.waitForSelector('html[data-ready]', {timeout: 20000});
    check('ready before the worker has answered', await page.evaluate(
        () => 'engineReady' in document.documentElement.dataset), false);
    await typeSeries(page, '1 2 3');
    await page.click('#Button1');
    await new Promise((done) => setTimeout(done, 300));
    check('the early click waits for the worker', [await boxes(page), await clicksEnded(page)],
        [{series: '1 2 3', result: '', report: ''}, 0]);
    await page.evaluate(() => window.releaseWorker());
    await waitForClicks(page, 1);
    check('the early click served once the worker answered', [await boxes(page), await clicksEnded(page)],
        [{series: '1,2,3', result: '1 3 2 ', report: ''}, 1]);
  },

  async clicks(browser, url) {
    const page = await openPage(browser, url);
    const languages = await languagesOf(page);
    // The window's own examples, literally, so that the expectations are
    // checked too.
    const literal = {
      '4': {series: '4', result: '4 ', report: ''},
      '1 2 3': {series: '1,2,3', result: '1 3 2 ', report: ''},
      '3  1': {series: '3,,1', result: '1  3 ', report: ''},
      '1 2 x': {series: '1,2,x', result: '', report: "'x' is not a valid integer value."},
      '': {series: '', result: '', report: ''},
    };
    const rows = [
      {name: 'none typed', typed: null},
      {name: 'spaces', typed: '1 2 3'},
      {name: 'two spaces', typed: '3  1'},
      {name: 'empty', typed: ''},
      {name: 'blanks', typed: '   '},
      {name: 'commas', typed: '12,3,,7,'},
      {name: 'empty items', typed: ',5 , 6 '},
      {name: 'a quoted item', typed: '"12",3 "007"'},
      {name: 'a quoted blank', typed: '"1 2"'},
      {name: 'a tab', typed: '1\t2', set: true},
      {name: 'ties', typed: '2 22 222 10 1'},
      {name: 'a bad character', typed: '1 2 x'},
      {name: 'a minus', typed: '5 -5'},
      {name: 'outside ASCII', typed: '7 é'},
      // Beyond Latin-1, the worker makes the texts in another way.
      {name: 'beyond Latin-1', typed: '7 €'},
    ];
    for (const row of rows) {
      const typed = row.typed ?? '4';
      if (row.typed !== null) {
        if (row.set) await setSeries(page, typed);
        else await typeSeries(page, typed);
      }
      const wanted = expected(typed, languages);
      if (typed in literal) check(`${row.name}: what the engine makes of it`, wanted, literal[typed]);
      for (const click of [1, 2]) {
        await clickAndWait(page);
        const got = await boxes(page);
        check(`${row.name}, click ${click}`, got, {series: wanted.series, result: wanted.report ? '' : wanted.result,
          report: wanted.report});
        if (got.report) await page.click('#reportOk');
      }
    }
  },

  async report(browser, url) {
    const page = await openPage(browser, url);
    await typeSeries(page, '1 2 x');
    const text = "'x' is not a valid integer value.";
    for (const close of ['OK', 'Enter', 'Escape']) {
      // Pressed from the keyboard, so that the focus starts on the button.
      await page.focus('#Button1');
      const before = await clicksEnded(page);
      await page.keyboard.press('Enter');
      await waitForClicks(page, before + 1);
      const shown = await page.evaluate(() => {
        const dialog = document.getElementById('report');
        const byId = (id) => document.getElementById(id)?.textContent;
        return {
          open: dialog.open, modal: dialog.matches(':modal'), role: dialog.getAttribute('role'),
          name: byId(dialog.getAttribute('aria-labelledby')),
          description: byId(dialog.getAttribute('aria-describedby')),
          icon: dialog.querySelector('[role="img"]')?.getAttribute('aria-label'),
          buttons: [...dialog.querySelectorAll('button')].map((b) => b.textContent),
          focused: document.activeElement.id,
          series: document.getElementById('Edit1').value,
          result: document.getElementById('edit2').value,
        };
      });
      check(`the report (closed by ${close})`, shown, {open: true, modal: true, role: 'alertdialog',
        name: 'quirkrank', description: text, icon: 'Error', buttons: ['OK'], focused: 'reportOk',
        series: '1,2,x', result: ''});
      if (browserName === 'chromium') {
        const tree = await page.accessibility.snapshot({root: await page.$('#report')});
        check('the report as screen readers meet it', [tree?.role, tree?.name], ['alertdialog', 'quirkrank']);
      }
      if (close === 'OK') await page.click('#reportOk');
      else await page.keyboard.press(close);
      check(`${close} closes the report, the focus back on the button`, await page.evaluate(() => [
        document.getElementById('report').open, document.activeElement.id]), [false, 'Button1']);
    }
    // Ctrl+C copies caption and text as Windows' message boxes do.
    await clickAndWait(page);
    await page.evaluate(() => {
      window.copied = null;
      window.addEventListener('copy', (event) => {
        window.copied = event.clipboardData.getData('text/plain');
      });
    });
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    const rule = '---------------------------';
    check('Ctrl+C copies the report', await page.evaluate(() => window.copied),
        [rule, 'quirkrank', rule, text, rule, 'OK   ', rule, ''].join('\n'));
    await page.keyboard.press('Escape');

    // A lone surrogate, which both boxes keep as it is, is named as the
    // series holds it, in the report and in its copy.
    await page.evaluate(() => {
      document.getElementById('Edit1').value = '1 \ud800';
    });
    await clickAndWait(page);
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    const named = "'\\ud800' is not a valid integer value.";
    // Every code unit beyond ASCII written as \uXXXX, so that a lone
    // surrogate comes out of the page as it stands there.
    check('a lone surrogate named in the report and its copy', await page.evaluate(() => [
      document.getElementById('Edit1').value, document.getElementById('reportText').textContent, window.copied,
    ].map((text) => text.replace(/[^\n\x20-\x7e]/g, (unit) => `\\u${unit.charCodeAt(0).toString(16).padStart(4, '0')}`))),
    ['1,\\ud800', named, [rule, 'quirkrank', rule, named, rule, 'OK   ', rule, ''].join('\n')]);
    await page.keyboard.press('Escape');

    // The page's own report, that its engine could not start, under the
    // caption of every other.
    const broken = copyOfSite();
    rmSync(join(broken, 'quirkRank.wasm'));
    const brokenServer = await serve({folder: broken});
    try {
      const brokenPage = await browser.newPage();
      await brokenPage.goto(brokenServer.url);
      await brokenPage.waitForSelector('#report[open]', {timeout: 20000});
      check('the report that the engine stopped, under the one caption', await brokenPage.evaluate(() => [
        document.getElementById('reportCaption').textContent,
        document.getElementById('reportText').textContent.startsWith("quirkRank's engine stopped")]),
      ['quirkrank', true]);
    } finally {
      await brokenServer.close();
    }
  },

  async keyboard(browser, url) {
    const page = await openPage(browser, url);
    const focused = () => page.evaluate(() => document.activeElement.id);
    await page.evaluate(() => document.activeElement?.blur());
    const order = [];
    for (let i = 0; i < 3; ++i) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    check('Tab goes series box, button, result box', order, ['Edit1', 'Button1', 'edit2']);
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    const back = [await focused()];
    await page.keyboard.press('Tab');
    back.push(await focused());
    await page.keyboard.up('Shift');
    check('Shift+Tab goes back', back, ['Button1', 'Edit1']);

    await page.evaluate(() => {
      window.stillThisPage = true;
    });
    await typeSeries(page, '1 2 3');
    await page.keyboard.press('Enter');
    await new Promise((done) => setTimeout(done, 300));
    check('Enter in the series box does nothing', [await boxes(page), await clicksEnded(page),
      await page.evaluate(() => window.stillThisPage)],
    [{series: '1 2 3', result: '', report: ''}, 0, true]);
    for (const key of [' ', 'Enter']) {
      await setSeries(page, '1 2 3');
      await page.focus('#Button1');
      const before = await clicksEnded(page);
      await page.keyboard.press(key);
      await waitForClicks(page, before + 1);
      check(`${key === ' ' ? 'Space' : key} on the button presses it`, await boxes(page),
          {series: '1,2,3', result: '1 3 2 ', report: ''});
    }
  },

  async long(browser, url) {
    const page = await openPage(browser, url);
    const languages = await languagesOf(page);
    // A MiB of numbers of up to six digits, pasted whole.
    let series = '';
    for (let i = 0; series.length < 1 << 20; ++i) series += String((i * 7919) % 1000000) + ' ';
    series = series.slice(0, 1 << 20);
    await page.focus('#Edit1');
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.evaluate((text) => document.execCommand('insertText', false, text), series);
    check('the pasted MiB, whole', await page.$eval('#Edit1', (box, text) => box.value === text, series), true);
    const wanted = expected(series, languages, false);
    for (const click of [1, 2]) {
      await clickAndWait(page);
      const got = await boxes(page);
      check(`the click on a MiB, click ${click}`, [got.series === wanted.series, got.result === wanted.result,
        got.result.length, got.report], [true, true, wanted.result.length, '']);
    }
  },

  async busy(browser, url) {
    const page = await browser.newPage();
    // Watches, from before the page's own script, when the worker's result
    // arrives; and holds it back from the page, while window.holdResult, so
    // that a key typed during the click is seen before the page has it,
    // however long the browser takes to hand the key over (Firefox paints
    // a page whose series box holds 24 MB for some 200 ms a frame).
    await page.evaluateOnNewDocument(() => {
      const PageWorker = window.Worker;
      window.Worker = class extends PageWorker {
        constructor(...args) {
          super(...args);
          this.addEventListener('message', (event) => {
            if (event.data.type === 'failed') window.resultArrived ??= performance.now();
          });
        }
        set onmessage(handler) {
          super.onmessage = (event) => {
            if (event.data.type === 'failed' && window.holdResult) window.heldResult = () => handler(event);
            else handler(event);
          };
        }
      };
    });
    await page.goto(url);
    await page.waitForSelector('html[data-ready]', {timeout: 20000});
    // A result in the result box, which the long click's first step clears.
    await setSeries(page, '1 2 3');
    await clickAndWait(page);
    // Long enough that the click takes well over the moment after which
    // the button shows it is working; commas, so that the series box keeps
    // its text, and a bad character at its very end, so that no long result
    // comes back: moving a text of this length into a box costs the page
    // itself longer than the click. The watch ends with the report.
    const series = '98765,'.repeat(4_000_000) + 'x';
    await setSeries(page, series);
    // The series box drawn with its text before the watch begins.
    await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn))));
    const before = await clicksEnded(page);
    await page.evaluate(() => {
      const button = document.getElementById('Button1');
      const resultBox = document.getElementById('edit2');
      resultBox.addEventListener('input', () => {
        window.typedAt ??= performance.now();
      });
      // When the page empties the result box: a watch on the box itself, as
      // the test's own timers may not run while the worker works.
      const value = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
      Object.defineProperty(resultBox, 'value', {
        get() {
          return value.get.call(this);
        },
        set(text) {
          if (text === '') window.emptiedAt ??= performance.now();
          value.set.call(this, text);
        },
      });
      new MutationObserver(() => {
        if (button.getAttribute('aria-busy') === 'true') window.busySince ??= performance.now();
      }).observe(button, {attributes: true});
      window.holdResult = true;
      window.clickedAt = performance.now();
      button.click();
    });
    // The result box answers the keyboard meanwhile: the key is seen before
    // the page has the click's result.
    await page.focus('#edit2');
    await page.keyboard.type('a');
    const typed = await page.waitForFunction(() => window.typedAt !== undefined, {timeout: 20000})
        .then(() => true, () => false);
    await page.evaluate(() => new Promise((done) => setTimeout(done, 250 - (performance.now() - window.clickedAt))));
    // A second click while the first runs is queued, not lost.
    await page.evaluate(() => document.getElementById('Button1').click());
    await page.evaluate(() => {
      window.releasedAt = performance.now();
      window.holdResult = false;
      window.heldResult?.();
    });
    await waitForClicks(page, before + 1);
    const after = await page.evaluate(() => {
      return {
        ran: window.resultArrived - window.clickedAt, busyAfter: window.busySince - window.clickedAt,
        released: window.releasedAt - window.clickedAt,
        emptied: window.emptiedAt - window.clickedAt, typed: window.typedAt - window.clickedAt,
        busy: document.getElementById('Button1').getAttribute('aria-busy'),
        emptiedBeforeResult: window.emptiedAt < window.resultArrived,
      };
    });
    const at = (ms) => `${Number(ms).toFixed(0)} ms`;
    console.log(`the click ran ${at(after.ran)}; busy after ${at(after.busyAfter)}; the result box emptied after ` +
        `${at(after.emptied)}; a key typed after ${at(after.typed)}`);
    check('the click ran long enough to show it', after.ran > 300, true);
    // Not before its moment (a timer never fires early), and before the page
    // had the click's result, which the watch held back. On a loaded machine
    // the page's own thread may be held up (drawing the series box) until
    // the worker has already answered, so the timer may fire as late as
    // that answer: how much later than 200 ms it comes is no fault of the
    // page's, so no bound but the result's coming is held against it.
    check('the button showed it was working from about 200 ms on, before the result came',
        after.busyAfter >= 190 && after.busyAfter < after.released, true);
    check('the result box answered the keyboard while the click ran', typed, true);
    // The click's first step shows as it happens, not with the click's end.
    check('the result box emptied while the click ran', after.emptiedBeforeResult, true);
    check('the button at rest after the click', after.busy, null);
    // The click pressed while the first ran runs once its report is closed.
    await page.click('#reportOk');
    await waitForClicks(page, before + 2);
    await page.waitForSelector('#report[open]');
    const queued = await boxes(page);
    check('the queued click ran, and ended in the same report', [queued.series === series, queued.report],
        [true, "'x' is not a valid integer value."]);
  },

  // A phone, and the same phone at 200% zoom: the form in one column, its
  // text at the platform's usual size, and the report, each whole on the
  // screen and usable.
  async narrow(browser, url) {
    const page = await openPage(browser, url);
    for (const width of [360, 180]) {
      await page.setViewport({width, height: 640});
      const shown = await page.evaluate(() => {
        const rects = [...document.getElementById('Form1').children].map((e) => {
          const r = e.getBoundingClientRect();
          return {name: e.id, left: r.left, right: r.right, top: r.top, bottom: r.bottom,
            cut: e.scrollWidth > e.clientWidth + 1, size: getComputedStyle(e).fontSize};
        });
        const probe = document.createElement('div');
        probe.style.font = 'medium sans-serif';
        document.body.append(probe);
        const usual = getComputedStyle(probe).fontSize;
        probe.remove();
        return {scrollWidth: document.documentElement.scrollWidth, rects, usual};
      });
      check(`${width} px: nothing to scroll sideways`, shown.scrollWidth <= width, true);
      for (const [i, r] of shown.rects.entries()) {
        check(`${width} px: ${r.name} on the screen and whole`, [r.left >= 0, r.right <= width, r.cut],
            [true, true, false]);
        check(`${width} px: ${r.name} in the platform's usual size`, r.size, shown.usual);
        if (i > 0) check(`${width} px: ${r.name} below ${shown.rects[i - 1].name}`, r.top >= shown.rects[i - 1].bottom, true);
      }

      await setSeries(page, 'x');
      await clickAndWait(page);
      const report = await page.evaluate(() => {
        const whole = (id) => {
          const e = document.getElementById(id);
          const r = e.getBoundingClientRect();
          return r.left >= 0 && r.right <= innerWidth && r.top >= 0 && r.bottom <= innerHeight &&
            e.scrollWidth <= e.clientWidth;
        };
        const ok = document.getElementById('reportOk').getBoundingClientRect();
        return {
          whole: ['report', 'reportCaption', 'reportText', 'reportOk'].filter((id) => !whole(id)),
          okAtItsMiddle: document.elementFromPoint(ok.left + ok.width / 2, ok.top + ok.height / 2)?.id,
          scrolls: document.documentElement.scrollWidth > innerWidth,
        };
      });
      check(`${width} px: the report whole on the screen, its OK button where it shows`, report,
          {whole: [], okAtItsMiddle: 'reportOk', scrolls: false});
      await page.click('#reportOk');
      check(`${width} px: OK closes the report`, await page.evaluate(() => document.getElementById('report').open), false);
    }
  },

  async accessibility(browser, url) {
    const page = await openPage(browser, url);
    const axe = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
    await page.evaluate(axe);
    const violations = async () => (await page.evaluate(async () => (await window.axe.run()).violations))
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    check('no violation in the window', await violations(), []);
    await typeSeries(page, 'x');
    await clickAndWait(page);
    check('no violation with the report up', await violations(), []);
    await page.setViewport({width: 360, height: 640});
    await page.keyboard.press('Escape');
    check('no violation on a narrow screen', await violations(), []);
  },

  async collation(browser, url) {
    await browser.close();
    let random = 12345;
    const next = () => (random = (random * 1103515245 + 12345) % 2147483648);
    const items = ['0 1 2 3 4 5 6 7 8 9'];
    for (let i = 0; i < 60; ++i) items.push(String(next() % 100000));
    const series = items.join(' ');
    for (const languages of [['en'], ['sq'], ['et'], ['ha']]) {
      const languageBrowser = await launch({languages});
      try {
        const page = await openPage(languageBrowser, url);
        const pageLanguages = await languagesOf(page);
        check(`the page's languages are ${languages}`, pageLanguages[0].split('-')[0], languages[0]);
        await setSeries(page, series);
        await clickAndWait(page);
        // The browser's collator may lack a language's data and fall back
        // to another's (Chromium's to en-US for Albanian and Hausa): what
        // it chose is what the page must order by.
        const chosen = await page.evaluate(() => new Intl.Collator(navigator.languages).resolvedOptions().locale);
        console.log(`${browserName} collates ${languages} as ${chosen}`);
        check(`ordered in ${languages}`, (await boxes(page)).result, expected(series, [chosen]).result);
      } finally {
        await languageBrowser.close();
      }
    }
  },

  async offline(browser, url, server) {
    const page = await openPage(browser, url);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    await server.close();
    await page.reload();
    await page.waitForSelector('html[data-ready]', {timeout: 20000});
    await setSeries(page, '1 2 3');
    await clickAndWait(page);
    check('reloaded without a network, and clicked', await boxes(page),
        {series: '1,2,3', result: '1 3 2 ', report: ''});
  },

  // Copies of the page in folders of one origin, as a host may serve them:
  // one build and a later one side by side, and folders whose names a URL
  // holds as they are (a bare '%', '+', parentheses) or escapes (spaces).
  // Each works, and goes on working without a network, whichever came last.
  async hosts(browser) {
    const folders = {
      '/apps/qr/': site,
      '/apps/qr-beta/': copyOfSite({later: true}),
      '/apps/100%/': site,
      '/apps/quirk rank (2)+/': site,
    };
    const server = await serve({folders});
    const urlOf = (base) => server.origin + base.replaceAll(' ', '%20');
    const clickIn = async (page, what) => {
      await page.waitForSelector('html[data-engine-ready], #report[open]', {timeout: 20000});
      if (!check(`${what}: the engine started`, (await boxes(page)).report, '')) return;
      await setSeries(page, '1 2 3');
      await clickAndWait(page);
      check(what, await boxes(page), {series: '1,2,3', result: '1 3 2 ', report: ''});
    };
    try {
      for (const base of Object.keys(folders)) {
        const page = await openPage(browser, urlOf(base));
        await clickIn(page, `${base}: served, and clicked`);
        await kept(page);
        await page.close();
      }
      await server.close();
      for (const base of Object.keys(folders)) {
        const page = await openPage(browser, urlOf(base)).catch((error) => {
          check(`${base}: loaded without a network`, error.message, null);
        });
        if (!page) continue;
        await clickIn(page, `${base}: loaded without a network, and clicked`);
        await page.close();
      }
    } finally {
      await server.close();
    }
  },

  // A new version replaces the old one as soon as it is installed: the open
  // page of the old one goes on working, a reload shows the new one, and
  // the old cache is gone.
  async update(browser) {
    const folder = copyOfSite();
    const server = await serve({folder, base: '/apps/quirkrank/'});
    try {
      const page = await openPage(browser, server.url);
      await kept(page);
      // Loaded again, so that the old version has a page of its own open.
      await page.reload();
      await page.waitForSelector('html[data-ready]', {timeout: 20000});
      check('the page under its service worker', await page.evaluate(() => !!navigator.serviceWorker.controller), true);
      check('one version kept', (await cacheNames(page)).length, 1);
      // The next build.
      cpSync(copyOfSite({later: true}), folder, {recursive: true});
      check('the new version in charge once installed', await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
        const worker = registration.installing || registration.waiting || registration.active;
        return Promise.race([
          new Promise((done) => {
            if (worker.state === 'activated') done(true);
            worker.addEventListener('statechange', () => worker.state === 'activated' && done(true));
          }),
          new Promise((done) => setTimeout(() => done(false), 10000)),
        ]);
      }), true);
      await setSeries(page, '1 2 3');
      await clickAndWait(page);
      check('the old page goes on clicking', await boxes(page), {series: '1,2,3', result: '1 3 2 ', report: ''});
      await page.reload();
      await page.waitForSelector('html[data-ready]', {timeout: 20000});
      check('a reload shows the new version', await page.evaluate(() =>
        getComputedStyle(document.documentElement).getPropertyValue('--build').trim()), 'later');
      const names = await cacheNames(page);
      check('the old version\'s cache gone', [names.length, names[0]?.endsWith(kLaterVersion)], [1, true]);
      await setSeries(page, '3  1');
      await clickAndWait(page);
      check('the new version clicks', await boxes(page), {series: '3,,1', result: '1  3 ', report: ''});
    } finally {
      await server.close();
    }
  },

  async installable(browser, url) {
    const page = await openPage(browser, url);
    await page.evaluate(async () => {
      await navigator.serviceWorker.ready;
    });
    const session = await page.createCDPSession();
    const {errors} = await session.send('Page.getAppManifest');
    check('the manifest parses', errors, []);
    const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
    check('Chromium would install it', installabilityErrors, []);
  },
};

if (!(group in groups)) throw new Error(`page_test.mjs: no group ${group}`);
// The offline and the install groups serve the page under a sub-path, as a
// static host may.
const base = group === 'offline' || group === 'installable' ? '/apps/quirkrank/' : '/';
const server = await serve({folder: site, base});
const browser = await launch();
try {
  await groups[group](browser, server.url, server);
} catch (error) {
  ++failures;
  console.log(`FAILED ${group}: ${error.stack || error}`);
} finally {
  await browser.close().catch(() => {});
  await server.close();
}
console.log(`${browserName} ${group}: ${checks} checks, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
