// What scripts/bench-javascript.sh prints: the npm package's figures in
// Node.js as a Markdown table, medians over repeats, ratios measured in one
// run.
//
// node package_bench.mjs PACKAGE_FOLDER NATIVE_BENCH
// (the tarball beside the web zip, in the build tree above PACKAGE_FOLDER)
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {gzipSync} from 'node:zlib';

const [folder, nativeBench] = process.argv.slice(2);
const {version} = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
const tarball = join(folder, '../../..', `quirkrank-${version}.tgz`);
const repeats = Number(process.env.QUIRKRANK_BENCH_REPEATS || 11);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;
const entry = pathToFileURL(join(folder, 'node.js')).href;
const rows = [];

// The series of the web page's engine figures: 10^6 numbers of one to six
// digits, and 10^5 of 30, each digit and length at random.
function randomSeries(count, shortest, longest, seed) {
  let state = seed;
  const next = (below) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * below);
  };
  const items = [];
  for (let i = 0; i < count; ++i) {
    let digits = '';
    for (let n = shortest + next(longest - shortest + 1); n > 0; --n) digits += next(10);
    items.push(digits);
  }
  return items;
}

// The import, in a fresh process each time, as a program starts.
const importTimes = [];
for (let i = 0; i < repeats; ++i) {
  const script = `const start = performance.now(); await import(${JSON.stringify(entry)});` +
    'console.log(performance.now() - start);';
  importTimes.push(Number(execFileSync(process.execPath, ['--input-type=module', '-e', script], {encoding: 'utf8'})));
}
rows.push(['import in Node.js (a fresh process each time)', ms(median(importTimes)), '', '']);

let total = 0;
for (const file of readdirSync(folder)) total += gzipSync(readFileSync(join(folder, file)), {level: 9}).length;
rows.push(['The package\'s files, gzip -9 / the tarball', `${(total / 1000).toFixed(1)} KB`,
  `${(statSync(tarball).size / 1000).toFixed(1)} KB`, '']);

// The first call under a collation checks the collation's model once.
const firstCall = [];
for (let i = 0; i < repeats; ++i) {
  const script = `const q = await import(${JSON.stringify(entry)}); const start = performance.now();` +
    "q.sorted(['1', '2']); const first = performance.now() - start; const again = performance.now();" +
    "q.sorted(['1', '2']); console.log(first, performance.now() - again);";
  firstCall.push(execFileSync(process.execPath, ['--input-type=module', '-e', script], {encoding: 'utf8'})
      .trim().split(' ').map(Number));
}
rows.push(['the first call under a collation (its check) / the next', ms(median(firstCall.map((t) => t[0]))),
  ms(median(firstCall.map((t) => t[1]))), '']);

const {sorted, series} = await import(entry);
const timed = (work) => {
  const start = performance.now();
  work();
  return performance.now() - start;
};

// sorted() against Array.prototype.sort() with its default comparison, on
// the same strings, in turns, each after a warm-up.
const strings = randomSeries(1_000_000, 1, 6, 42);
sorted(strings);
[...strings].sort();
const sortedTimes = [];
const arrayTimes = [];
for (let i = 0; i < repeats; ++i) {
  sortedTimes.push(timed(() => sorted(strings)));
  const copy = strings.slice();
  arrayTimes.push(timed(() => copy.sort()));
}
rows.push(['sorted() / Array.prototype.sort(): 10^6 numbers of up to six digits as strings',
  ms(median(sortedTimes)), ms(median(arrayTimes)), (median(sortedTimes) / median(arrayTimes)).toFixed(2)]);

// The package against the native engine on one thread, on the same series.
const scratch = mkdtempSync(join(tmpdir(), 'quirkrank-bench-'));
const cases = [
  {name: '10^6 numbers of up to six digits', items: strings},
  {name: '10^5 numbers of 30 digits', items: randomSeries(100_000, 30, 30, 7)},
];
for (const [i, each] of cases.entries()) {
  each.text = each.items.join(',');
  each.file = join(scratch, `series${i}.txt`);
  writeFileSync(each.file, each.text);
}
// In rounds, the native engine (pinned to one processor, a median of three
// in each round) and then the package, so that both meet the machine in the
// same state.
for (const each of cases) {
  series(each.text);
  sorted(each.items);
  each.times = {series: [], sorted: [], nativeSeries: [], nativeSorted: []};
}
for (let i = 0; i < repeats; ++i) {
  for (const line of execFileSync('taskset', ['-c', '0', nativeBench, '3', ...cases.map((c) => c.file)],
      {encoding: 'utf8'}).trim().split('\n')) {
    const [file, call, time] = line.split(' ');
    const each = cases.find((c) => c.file === file);
    each.times[call === 'series' ? 'nativeSeries' : 'nativeSorted'].push(Number(time));
  }
  for (const each of cases) {
    each.times.series.push(timed(() => series(each.text)));
    each.times.sorted.push(timed(() => sorted(each.items)));
  }
}
rmSync(scratch, {recursive: true, force: true});
for (const each of cases) {
  for (const [call, native] of [['series', 'nativeSeries'], ['sorted', 'nativeSorted']]) {
    const ours = median(each.times[call]);
    const theirs = median(each.times[native]);
    rows.push([`${call}() / the native engine on one thread: ${each.name}`, ms(ours), ms(theirs),
      (ours / theirs).toFixed(2)]);
  }
}

console.log(`| Figure (median of ${repeats}) | Measured | Against | Ratio |`);
console.log('|---|---|---|---|');
for (const row of rows) console.log(`| ${row.join(' | ')} |`);
