// The package in Node.js, as a program imports it: its functions against
// the engine's own code under the same collation (expectations.cjs, the
// literal bubble passes), against the passes written out here, and against
// each other; its errors; and its memory.
//
// QUIRKRANK_PACKAGE=build/web/web/package/quirkrank \
// QUIRKRANK_EXPECTATIONS=build/web/web/tests/expectations.cjs node --test package_test.mjs
import assert from 'node:assert/strict';
import {join} from 'node:path';
import {describe, test} from 'node:test';
import {pathToFileURL} from 'node:url';

import {loadExpectations} from '../../tests/expectations.mjs';

const quirkrank = await import(pathToFileURL(join(process.env.QUIRKRANK_PACKAGE, 'node.js')).href);
const {sorted, argsort, ranks, series, split, ConversionError} = quirkrank;

// What the engine's code makes of a click under node's Intl.Collator for
// `languages`, by the literal bubble passes.
const expected = await loadExpectations(process.env.QUIRKRANK_EXPECTATIONS);

// The order as its rule says, pass by pass, for items of digits.
const kWords = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
function byPasses(items, compare) {
  const slots = items.map((item) => ({item, key: ' ' + [...String(item)].map((d) => kWords[d]).join('')}));
  const length = Math.min(1000, ...slots.map((slot) => slot.key.length));
  for (const slot of slots) slot.key = slot.key.slice(0, length);
  for (let pass = 0; pass < slots.length - 1; ++pass) {
    for (let j = 0; j < slots.length - 1 - pass; ++j) {
      if (compare(slots[j + 1].key, slots[j].key) <= 0) [slots[j], slots[j + 1]] = [slots[j + 1], slots[j]];
    }
  }
  return slots.map((slot) => slot.item);
}

// A random series of numbers of one to `longest` digits, some repeated.
function randomItems(count, longest, seed) {
  let state = seed;
  const next = (below) => (state = (state * 1103515245 + 12345) % 2147483648) % below;
  const items = [];
  for (let i = 0; i < count; ++i) {
    if (i > 0 && next(5) === 0) {
      items.push(items[next(i)]);
      continue;
    }
    let digits = '';
    for (let n = 1 + next(longest); n > 0; --n) digits += next(10);
    items.push(digits);
  }
  return items;
}

const collatorNamed = (tag) => new Intl.Collator(tag);
const runtimeHas = (tag) => collatorNamed(tag).resolvedOptions().locale.split('-')[0] === tag;
const defaultLanguage = new Intl.Collator().resolvedOptions().locale;

describe('series()', () => {
  // The window's click on what is typed, checked against the engine's
  // literal passes; the window's own examples also literally.
  const literal = {'4': '4 ', '1 2 3': '1 3 2 ', '3  1': '1  3 ', '': ''};
  const typed = ['4', '1 2 3', '3  1', '', '   ', '12,3,,7,', ',5 , 6 ', '"12",3 "007"', '"1 2"', '1\t2',
    '2 22 222 10 1', '1 2 x', '5 -5', '7 é', '7 €', '1 😀', '0 1 2 3 4 5 6 7 8 9'];
  for (const text of typed) {
    test(JSON.stringify(text), () => {
      const wanted = expected(text, defaultLanguage);
      if (text in literal) assert.equal(wanted.result, literal[text]);
      if (wanted.report) {
        assert.throws(() => series(text), (error) => error instanceof ConversionError &&
            `${error.message}.` === wanted.report);
      } else {
        assert.equal(series(text), wanted.result);
        // The items that split() gives, ordered, are the same text.
        assert.equal(sorted(split(text)).map((item) => item + ' ').join(''), wanted.result);
      }
    });
  }

  test('a long text, and the other functions on its items', () => {
    const items = randomItems(150000, 6, 7);
    const text = items.join(' ');
    assert.equal(series(text), sorted(items).map((item) => item + ' ').join(''));
    assert.deepEqual(split(text), items);
  });

  test('takes only a text', () => {
    for (const value of [undefined, 12, ['1']]) {
      assert.throws(() => series(value), TypeError);
      assert.throws(() => split(value), TypeError);
    }
  });
});

describe('split()', () => {
  // What the click cuts: the text after its spaces became commas.
  const cases = [
    ['', []], ['4', ['4']], ['1,2,3,', ['1', '2', '3']], [',1', ['', '1']], [' 5 , 6 ', ['', '5', '', '', '6']],
    ['1\t2', ['1', '2']], ['"12",3', ['12', '3']], ['"a""b",""', ['a"b', '']], ['"1 2"', ['1,2']],
    ['7 é,€', ['7', 'é', '€']], ['😀 \uD800', ['😀', '\uD800']],
  ];
  for (const [text, items] of cases) test(JSON.stringify(text), () => assert.deepEqual(split(text), items));
});

describe('sorted(), argsort(), ranks()', () => {
  test('the order of the passes, ties swapped', () => {
    const english = new Intl.Collator('en').compare;
    for (const items of [[], ['4'], ['1', '2', '3'], ['1', '10'], ['10', '1'], ['2', '22', '222'], ['3', '', '1'],
      ['007', '7'], ['4', '4', '8', '4'], ...[2, 9, 40, 150].map((count) => randomItems(count, 12, count))]) {
      const places = argsort(items, {locales: 'en'});
      assert.deepEqual(sorted(items, {locales: 'en'}), byPasses(items, english), JSON.stringify(items));
      assert.deepEqual([...places].map((place) => items[place]), byPasses(items, english));
      const rank = ranks(items, {locales: 'en'});
      assert.deepEqual([...places].map((place) => rank[place]), items.map((_, k) => k));
    }
  });

  test('strings, numbers and bigints mixed, the same values as given', () => {
    const items = [12n, 3, '7', 0, '10', 1, 9007199254740991, 123456789012345678901234567890n, -0, ''];
    const asText = items.map(String);
    assert.deepEqual(argsort(items), argsort(asText));
    const result = sorted(items);
    assert.deepEqual(result.map(String), sorted(asText));
    for (const value of items) assert.equal(result.filter((v) => Object.is(v, value)).length, 1);
    assert.deepEqual(sorted([0, 1, 2, 3, 4, 5, 6, 7, 8, 9], {locales: 'en'}), [8, 5, 4, 9, 1, 7, 6, 3, 2, 0]);
  });

  test('any iterable of items', () => {
    const wanted = sorted(['5', '43', '4']);
    assert.deepEqual(sorted(new Set(['5', '43', '4'])), wanted);
    assert.deepEqual(sorted((function* items() {
      yield* ['5', '43', '4'];
    })()), wanted);
    assert.deepEqual(sorted(Uint8Array.of(5, 43, 4)), wanted.map(Number));
  });

  test('a value that cannot be an item is a TypeError', () => {
    for (const value of [-1, -0.5, 1.5, 2 ** 53, NaN, Infinity, -1n, null, undefined, true, {}, Symbol('s')]) {
      assert.throws(() => sorted(['1', value]), (error) => error instanceof TypeError &&
          error.message.startsWith('quirkrank: item 1 is '), String(typeof value === 'symbol' ? 'a symbol' : value));
    }
    for (const items of ['1 2', 12, null, undefined, {length: 1, 0: '1'}]) assert.throws(() => argsort(items), TypeError);
    assert.throws(() => ranks(['1'], 'en'), TypeError);
    assert.throws(() => sorted(['1'], {locales: 'en', collator: new Intl.Collator('en')}), TypeError);
    assert.throws(() => sorted(['1'], {collator: {compare: (a, b) => a < b}}), TypeError);
  });

  test('10^6 items', () => {
    const items = [];
    for (let i = 0; i < 1_000_000; ++i) items.push((i * 7919) % 1_000_003);
    const places = argsort(items);
    assert.equal(places.length, items.length);
    assert.equal(new Set(places).size, items.length);
    const result = sorted(items);
    assert.equal(result.map((item) => item + ' ').join(''), series(items.join(',')));
    const rank = ranks(items);
    for (let k = 0; k < places.length; k += 997) assert.equal(rank[places[k]], k);
  });
});

describe('errors', () => {
  test('a character that is not a digit', () => {
    const cases = [
      [['1', '2b', 'c'], {character: 'b', item: '2b', index: 1}],
      [[5, 7n, 'x'], {character: 'x', item: 'x', index: 2}],
      [['-5'], {character: '-', item: '-5', index: 0}],
      [['1', '7é'], {character: 'é', item: '7é', index: 1}],
      [['😀1'], {character: '😀', item: '😀1', index: 0}],
      [['1'.repeat(5000) + 'z', 'y'], {character: 'z', item: '1'.repeat(5000) + 'z', index: 0}],
      [[7, '1'.repeat(300) + 'é'], {character: 'é', item: '1'.repeat(300) + 'é', index: 1}],
      // A lone surrogate, named as the item holds it.
      [['1', '2\ud800'], {character: '\ud800', item: '2\ud800', index: 1}],
      [['\udfff3'], {character: '\udfff', item: '\udfff3', index: 0}],
    ];
    for (const [items, fields] of cases) {
      for (const call of [sorted, argsort, ranks]) {
        assert.throws(() => call(items), (error) => {
          assert.ok(error instanceof ConversionError && error instanceof Error);
          assert.equal(error.name, 'ConversionError');
          assert.equal(error.message, `'${fields.character}' is not a valid integer value`);
          assert.deepEqual({character: error.character, item: error.item, index: error.index}, fields);
          return true;
        });
      }
    }
    assert.throws(() => series('1 2 x3'), {name: 'ConversionError', character: 'x', item: 'x3', index: 2});
    assert.throws(() => series('1 \ud8003'), {name: 'ConversionError', character: '\ud800',
      item: '\ud8003', index: 1, message: "'\ud800' is not a valid integer value"});
  });

  test('a series too large for the memory, and then a normal call', () => {
    // Too large to be written into the memory at all, and large enough that
    // the engine runs out of it on the way.
    const text = 'x'.repeat(2 ** 29 - 24);
    assert.throws(() => sorted(Array(9).fill(text)), {name: 'RangeError',
      message: 'Not enough memory for a series of 4832 MB'});
    assert.throws(() => series('1,'.repeat(2 ** 28 - 12)), {name: 'RangeError',
      message: 'Not enough memory for a series of 537 MB'});
    assert.equal(series('1 2 3'), '1 3 2 ');
    assert.deepEqual(sorted([3, 1, 2]), [1, 3, 2]);
  });
});

describe('collations', () => {
  const digits = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];
  // Albanian's "th" comes after every other "t": "three" after "two".
  test('Albanian, which disagrees with byte order', {skip: !runtimeHas('sq') && 'this runtime has no Albanian collation'},
      () => {
        assert.deepEqual(sorted(digits, {locales: 'sq'}), [8, 5, 4, 9, 1, 7, 6, 2, 3, 0]);
        assert.deepEqual(sorted(digits, {locales: ['sq-AL']}), sorted(digits, {locales: 'sq'}));
        const items = randomItems(300, 4, 11);
        assert.deepEqual(sorted(items, {locales: 'sq'}), byPasses(items, collatorNamed('sq').compare));
        assert.equal(series(digits.join(' '), {locales: 'sq'}), expected(digits.join(' '), 'sq').result);
      });

  // Hausa's "ts" spans the words of 8 and 6, which the model cannot hold:
  // its collator is asked.
  test('Hausa, which the engine asks', {skip: !runtimeHas('ha') && 'this runtime has no Hausa collation'}, () => {
    const items = randomItems(300, 4, 13);
    assert.deepEqual(sorted(items, {locales: 'ha'}), byPasses(items, collatorNamed('ha').compare));
  });

  test('a collator of the caller\'s own', {skip: !runtimeHas('et') && 'this runtime has no Estonian collation'}, () => {
    // Estonian's "z" comes right after "s".
    const estonian = new Intl.Collator('et', {sensitivity: 'base'});
    assert.deepEqual(sorted(digits, {collator: estonian}), [8, 5, 4, 9, 1, 7, 6, 0, 3, 2]);
    const items = randomItems(300, 4, 17);
    assert.deepEqual(argsort(items, {collator: estonian}), argsort(items, {locales: 'et'}));
    assert.deepEqual(sorted(items, {collator: estonian}), byPasses(items, estonian.compare));
  });

  test('the runtime\'s default locale without options', () => {
    const items = randomItems(200, 5, 19);
    assert.deepEqual(sorted(items), sorted(items, {locales: defaultLanguage}));
    assert.deepEqual(sorted(items), byPasses(items, new Intl.Collator().compare));
  });

  test('a locale that is no tag is Intl\'s own error', () => {
    assert.throws(() => sorted(['1'], {locales: 'not a tag'}), RangeError);
  });
});
