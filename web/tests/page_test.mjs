// The page in a real browser, headless Chromium or Firefox ESR, driven by
// puppeteer-core and served on 127.0.0.1: one group of behaviours a run,
// each checked against what the engine's own code makes of the same input
// (expectations.cjs, under node).
//
// node page_test.mjs --browser chromium|firefox --group NAME --site FOLDER
//                    --expectations expectations.cjs
import {createHash} from 'node:crypto';
import {cpSync, mkdtempSync, readFileSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {createRequire} from 'node:module';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

import {serve} from '../tools/serve.mjs';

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
const expectations = await require(option('--expectations'))();
function expected(series, languages, byPasses = true) {
  const withString = (text, use) => {
    const size = expectations.lengthBytesUTF8(text) + 1;
    const pointer = expectations._malloc(size);
    expectations.stringToUTF8(text, pointer, size);
    try {
      return use(pointer);
    } finally {
      expectations._free(pointer);
    }
  };
  const known = withString(series, (s) => withString(languages.join(','),
      (l) => expectations._quirkrank_expect(s, l, byPasses)));
  if (!known) throw new Error(`no expectations for languages ${languages}`);
  return {
    series: expectations.UTF8ToString(expectations._quirkrank_expected_series()),
    result: expectations.UTF8ToString(expectations._quirkrank_expected_result()),
    report: expectations.UTF8ToString(expectations._quirkrank_expected_report()),
  };
}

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

async function launch({languages = ['en-US', 'en'], width = 800, height = 600} = {}) {
  const common = {headless: true, defaultViewport: {width, height}};
  const browser = browserName === 'chromium'
    ? await puppeteer.launch({
      ...common,
      executablePath: process.env.QUIRKRANK_CHROMIUM || '/usr/bin/chromium',
      // As root Chromium runs only without its sandbox.
      args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
        `--lang=${languages[0]}`, `--accept-lang=${languages.join(',')}`],
      env: {...process.env, LANGUAGE: languages[0].replace('-', '_')},
    })
    : await puppeteer.launch({
      ...common,
      browser: 'firefox',
      executablePath: process.env.QUIRKRANK_FIREFOX || '/usr/bin/firefox-esr',
      extraPrefsFirefox: {'intl.accept_languages': languages.join(',')},
    });
  return browser;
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
    // arrives and when the button says it is working.
    await page.evaluateOnNewDocument(() => {
      const PageWorker = window.Worker;
      window.Worker = function (...args) {
        const worker = new PageWorker(...args);
        worker.addEventListener('message', (event) => {
          if (event.data.type === 'failed') window.resultArrived ??= performance.now();
        });
        return worker;
      };
    });
    await page.goto(url);
    await page.waitForSelector('html[data-ready]', {timeout: 20000});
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
      document.getElementById('edit2').addEventListener('input', () => {
        window.typedAt ??= performance.now();
      });
      new MutationObserver(() => {
        if (button.getAttribute('aria-busy') === 'true') window.busySince ??= performance.now();
      }).observe(button, {attributes: true});
      window.clickedAt = performance.now();
      button.click();
    });
    // The result box answers the keyboard meanwhile.
    await page.focus('#edit2');
    await page.keyboard.type('a');
    await page.evaluate(() => new Promise((done) => setTimeout(done, 250 - (performance.now() - window.clickedAt))));
    // A second click while the first runs is queued, not lost.
    await page.evaluate(() => document.getElementById('Button1').click());
    await waitForClicks(page, before + 1);
    const after = await page.evaluate(() => {
      return {
        ran: window.resultArrived - window.clickedAt, busyAfter: window.busySince - window.clickedAt,
        busy: document.getElementById('Button1').getAttribute('aria-busy'),
        typedBeforeResult: window.typedAt < window.resultArrived,
      };
    });
    console.log(`the click ran ${Number(after.ran).toFixed(0)} ms; busy after ${Number(after.busyAfter).toFixed(0)} ms`);
    check('the click ran long enough to show it', after.ran > 300, true);
    // Not before its moment (a timer never fires early), and while the click
    // still ran: the page's own timer fired while the worker worked, so the
    // page kept answering, as the typed key shows too. How much later than
    // 200 ms a loaded machine lets it come is no fault of the page's, so no
    // upper bound is held against it.
    check('the button showed it was working from about 200 ms on, while the click ran',
        after.busyAfter >= 190 && after.busyAfter < after.ran, true);
    check('the result box answered the keyboard while the click ran', after.typedBeforeResult, true);
    check('the button at rest after the click', after.busy, null);
    // The click pressed while the first ran runs once its report is closed.
    await page.click('#reportOk');
    await waitForClicks(page, before + 2);
    await page.waitForSelector('#report[open]');
    const queued = await boxes(page);
    check('the queued click ran, and ended in the same report', [queued.series === series, queued.report],
        [true, "'x' is not a valid integer value."]);
  },

  async narrow(browser, url) {
    const page = await openPage(browser, url);
    await page.setViewport({width: 360, height: 640});
    const shown = await page.evaluate(() => {
      const rects = [...document.getElementById('Form1').children].map((e) => {
        const r = e.getBoundingClientRect();
        return {name: e.id, left: r.left, right: r.right, top: r.top, bottom: r.bottom,
          cut: e.scrollWidth > e.clientWidth + 1};
      });
      return {scrollWidth: document.documentElement.scrollWidth, rects};
    });
    check('nothing to scroll sideways', shown.scrollWidth <= 360, true);
    for (const [i, r] of shown.rects.entries()) {
      check(`${r.name} on the screen and whole`, [r.left >= 0, r.right <= 360, r.cut], [true, true, false]);
      if (i > 0) check(`${r.name} below ${shown.rects[i - 1].name}`, r.top >= shown.rects[i - 1].bottom, true);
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

  // A new version replaces the old one: installed beside it, in charge
  // once no page of the old one is open, the old cache gone.
  async update(browser) {
    const folder = mkdtempSync(join(tmpdir(), 'quirkrank-site-'));
    cpSync(site, folder, {recursive: true});
    const server = await serve({folder, base: '/apps/quirkrank/'});
    const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('quirkrank-')));
    try {
      let page = await openPage(browser, server.url);
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
      });
      // Loaded again, so that the old version has a page of its own open.
      await page.reload();
      await page.waitForSelector('html[data-ready]', {timeout: 20000});
      check('the page under its service worker', await page.evaluate(() => !!navigator.serviceWorker.controller), true);
      const old = await cacheNames(page);
      check('one version kept', old.length, 1);
      // The next build: another page.css, and so another cache.
      const worker = join(folder, 'service-worker.js');
      writeFileSync(worker, readFileSync(worker, 'utf8').replace(/quirkrank-[0-9a-f]+/, 'quirkrank-0000000000000001'));
      writeFileSync(join(folder, 'page.css'), readFileSync(join(folder, 'page.css'), 'utf8') + '\n/* next */\n');
      await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
        const installing = registration.installing || registration.waiting;
        if (installing && installing.state !== 'installed') {
          await new Promise((done) => installing.addEventListener('statechange', () => {
            if (installing.state === 'installed' || installing.state === 'activated') done();
          }));
        }
      });
      check('the old version still serves its open page', (await cacheNames(page)).sort(), [...old, 'quirkrank-0000000000000001'].sort());
      // The browser lets the new version take charge only once the old one's
      // last page is gone, which it may tell a little after the page closed:
      // a page opened before then is the old version's again, and keeps it
      // in charge. So the page is closed and opened anew until it is not.
      let inCharge = false;
      for (let attempt = 0; attempt < 20 && !inCharge; ++attempt) {
        await page.close();
        await new Promise((done) => setTimeout(done, 250));
        page = await openPage(browser, server.url);
        inCharge = await page.waitForFunction(async () => {
          const names = (await caches.keys()).filter((n) => n.startsWith('quirkrank-'));
          return names.length === 1 && names[0] === 'quirkrank-0000000000000001';
        }, {timeout: 2000, polling: 100}).then(() => true, () => false);
      }
      check('the new version in charge once the old one has no page open', inCharge, true);
      await page.reload();
      await page.waitForSelector('html[data-ready]', {timeout: 20000});
      check('the new page.css served', await page.evaluate(async () => (await (await fetch('page.css')).text()).endsWith('/* next */\n')), true);
      await setSeries(page, '1 2 3');
      await clickAndWait(page);
      check('the new version clicks', await boxes(page), {series: '1,2,3', result: '1 3 2 ', report: ''});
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
