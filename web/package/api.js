// quirkRank's order for JavaScript: the web page's module, quirkRank.wasm,
// behind functions on arrays and texts. The entries (node.js for Node.js,
// index.js for browsers and bundlers) compile the module, each in its own
// way, and start() instantiates it once; every function is synchronous from
// then on.
//
// Items cross into the module's memory as their texts in UTF-8 one after
// the other, behind the offsets of their ends; numbers and bigints as their
// decimal digits. A series' text crosses as bytes when it is ASCII, which a
// series of digits is, and as UTF-16 units otherwise, which the module
// crosses into UTF-8 by the page's own rule, so that a lone surrogate in an
// item comes back from split() unchanged, and a failure names it. (An item
// that holds one can only fail; the encoder makes it U+FFFD, and the failure
// names the character as the item holds it.)
import {startQuirkRank, textOfUnits} from './engine.js';

/** An item character that is not a digit 0 to 9, as the engine reports it. */
export class ConversionError extends Error {
  constructor(message, character, item, index) {
    super(message);
    this.name = 'ConversionError';
    this.character = character;
    this.item = item;
    this.index = index;
  }
}

// From this length on, a text is written into the module's memory by the
// encoder, which costs a call but then less per character than a loop.
const kLongText = 256;

// How many strings of locales are kept with their collations at the most.
const kLocalesKept = 64;

const encoder = new TextEncoder();
const utf8 = new TextDecoder();

function describe(value) {
  switch (typeof value) {
    case 'number': return `the number ${value}`;
    case 'bigint': return `the bigint ${value}n`;
    case 'object': return value === null ? 'null' : 'an object';
    default: return typeof value === 'undefined' ? 'undefined' : `a ${typeof value}`;
  }
}

// How many digits a safe non-negative integer has.
function digitCount(number) {
  let count = 1;
  for (let power = 10; power <= number; power *= 10) ++count;
  return count;
}

function notAnItem(value, index) {
  return new TypeError(`quirkrank: item ${index} is ${describe(value)}, ` +
      'not a string, a safe non-negative integer or a non-negative bigint');
}

// The items as given, the sum of their lengths as texts (a number's and a
// bigint's that of its decimal digits), and the digits of the bigints.
function itemsOf(items) {
  if (typeof items === 'string')
    throw new TypeError('quirkrank: the items are an array or an iterable, not a text (series() takes a text)');
  if (items === null || typeof items !== 'object' || typeof items[Symbol.iterator] !== 'function')
    throw new TypeError(`quirkrank: the items are an array or an iterable, not ${describe(items)}`);
  const values = Array.isArray(items) ? items : Array.from(items);
  const bigints = new Map();
  let units = 0;
  for (let i = 0; i < values.length; ++i) {
    const value = values[i];
    if (typeof value === 'string') {
      units += value.length;
    } else if (typeof value === 'number') {
      if (!Number.isSafeInteger(value) || value < 0) throw notAnItem(value, i);
      units += digitCount(value);
    } else if (typeof value === 'bigint') {
      if (value < 0n) throw notAnItem(value, i);
      const digits = value.toString();
      bigints.set(i, digits);
      units += digits.length;
    } else {
      throw notAnItem(value, i);
    }
  }
  return {values, units, bigints};
}

// Gives a conversion failure of the order the item as given, and names its
// first character that is not a digit as the item holds it: the encoder
// that wrote the item makes a lone surrogate U+FFFD, which the engine names.
function namingWhatTheItemHolds(error, item) {
  error.item = item;
  for (const character of item) {
    if (character >= '0' && character <= '9') continue;
    if (character !== error.character) {
      error.message = error.message.replace(`'${error.character}'`, `'${character}'`);
      error.character = character;
    }
    return;
  }
}

function checkOptions(options) {
  if (options !== undefined && (options === null || typeof options !== 'object'))
    throw new TypeError(`quirkrank: the options are an object, not ${describe(options)}`);
  return options ?? {};
}

/**
 * Starts the module from `compiled`, a promise of quirkRank.wasm compiled,
 * and resolves to the package's functions.
 */
export async function start(compiled) {
  const wasm = await compiled;
  let outcome;
  // What the order's places, as they lie in the module's memory, are made
  // into for the caller.
  let finishOrder;
  // The module calls these with its outcome. What they throw is kept for the
  // caller, not thrown through the module's frames, which would skip the
  // engine's cleanup there.
  const handlers = Object.fromEntries(Object.entries({
    ordered(places) {
      outcome = {result: finishOrder(places)};
    },
    text(bytes) {
      outcome = {text: utf8.decode(bytes)};
    },
    items(units, ends) {
      const text = textOfUnits(units);
      const items = new Array(ends.length);
      for (let i = 0, begin = 0; i < ends.length; begin = ends[i++]) items[i] = text.slice(begin, ends[i]);
      outcome = {items};
    },
    conversionFailed(message, character, item, index) {
      outcome = {error: new ConversionError(textOfUnits(message), textOfUnits(character),
          textOfUnits(item), index)};
    },
    outOfMemory(message) {
      outcome = {error: new RangeError(textOfUnits(message))};
    },
    failed(message) {
      outcome = {error: new Error(textOfUnits(message))};
    },
  }).map(([name, handle]) => [name, (...args) => {
    try {
      handle(...args);
    } catch (error) {
      outcome = {error};
    }
  }]));
  const engine = await startQuirkRank((imports) =>
    WebAssembly.instantiate(wasm, imports).then((instance) => ({instance, module: wasm})),
  {quirkrankPackage: handlers});

  // What the call of an entry handed back; its failure thrown.
  function outcomeOf(called) {
    outcome = undefined;
    if (!called()) throw new RangeError('quirkrank: not enough memory even to report the failure');
    const {error, ...result} = outcome;
    outcome = undefined;
    if (error) throw error;
    return result;
  }

  // A block of `size` bytes from the module's malloc; a RangeError for a
  // series of `characters` characters when there is none.
  function allocate(size, characters) {
    const pointer = size < 2 ** 32 ? engine._malloc(Math.max(size, 1)) >>> 0 : 0;
    if (!pointer) outcomeOf(() => engine._quirkrank_package_out_of_memory(characters));
    return pointer;
  }

  // Writes the items' texts in UTF-8 after their ends at `block`, each end
  // the offset of its item's end from the first item's start. With `ascii`,
  // returns false as soon as a text is not ASCII. ASCII texts are written
  // unit by unit, which costs less than the encoder's call, numbers digit
  // by digit, without a string for each.
  function writeItems(block, {values, bigints}, ascii) {
    const count = values.length;
    const ends = engine.HEAPU32;
    const bytes = engine.HEAPU8;
    const first = block + 4 * count;
    let at = first;
    for (let i = 0; i < count; ++i) {
      let value = values[i];
      if (typeof value === 'number') {
        const length = digitCount(value);
        for (let place = at + length - 1; place >= at; --place) {
          const digit = value % 10;
          bytes[place] = 48 + digit;
          value = (value - digit) / 10;
        }
        at += length;
      } else {
        if (typeof value === 'bigint') value = bigints.get(i);
        if (!ascii || value.length > kLongText) {
          const room = ascii ? value.length : 3 * value.length;
          const {read, written} = encoder.encodeInto(value, bytes.subarray(at, at + room));
          if (ascii && (read !== value.length || written !== value.length)) return false;
          at += written;
        } else {
          for (let j = 0; j < value.length; ++j) {
            const code = value.charCodeAt(j);
            if (code > 0x7f) return false;
            bytes[at + j] = code;
          }
          at += value.length;
        }
      }
      ends[(block >>> 2) + i] = at - first;
    }
    return true;
  }

  // A text written as a block from malloc for `call(block, length, utf16)`,
  // which frees it.
  function withText(text, call) {
    let block = allocate(text.length, text.length);
    const {read, written} = encoder.encodeInto(text, engine.HEAPU8.subarray(block, block + text.length));
    if (read === text.length && written === text.length) return call(block, text.length, false);
    engine._free(block);
    block = allocate(2 * text.length, text.length);
    const units = engine.HEAPU16;
    for (let i = 0, base = block >>> 1; i < text.length; ++i) units[base + i] = text.charCodeAt(i);
    return call(block, text.length, true);
  }

  function withStrings(strings, use) {
    const blocks = [];
    try {
      for (const text of strings) {
        const size = encoder.encode(text).length + 1;
        const block = allocate(size, size);
        blocks.push(block);
        encoder.encodeInto(text + '\0', engine.HEAPU8.subarray(block, block + size));
      }
      return use(...blocks);
    } finally {
      for (const block of blocks) engine._free(block);
    }
  }

  // The collations asked for, by what a collator's resolvedOptions() say,
  // which tell all that it orders by; and, so that a call need not make a
  // collator to learn that, the last locales given as a string.
  const collations = new Map();
  const byLocales = new Map();
  let defaultCollation;
  function collationFor(collator) {
    const {locale, ...settings} = collator.resolvedOptions();
    const key = JSON.stringify([locale, settings]);
    let number = collations.get(key);
    if (number === undefined) {
      number = withStrings([locale, JSON.stringify(settings)],
          (languages, options) => engine._quirkrank_package_collation(languages, options));
      if (number < 0) throw new RangeError(`quirkrank: no collation could be made for ${key}`);
      collations.set(key, number);
    }
    return number;
  }
  function collationOf(options) {
    const {locales, collator} = checkOptions(options);
    if (collator !== undefined) {
      if (locales !== undefined) throw new TypeError('quirkrank: options.locales and options.collator, of which one is given');
      try {
        Intl.Collator.prototype.resolvedOptions.call(collator);
      } catch {
        throw new TypeError(`quirkrank: options.collator is an Intl.Collator, not ${describe(collator)}`);
      }
      return collationFor(collator);
    }
    if (locales === undefined) return defaultCollation ??= collationFor(new Intl.Collator());
    if (typeof locales !== 'string') return collationFor(new Intl.Collator(locales));
    let number = byLocales.get(locales);
    if (number === undefined) {
      // A program that names its locales names a few; one that passes on
      // what its users send may name any number of ways to say the same.
      if (byLocales.size >= kLocalesKept) byLocales.clear();
      byLocales.set(locales, number = collationFor(new Intl.Collator(locales)));
    }
    return number;
  }

  // What `finish(places, values)` makes of the items' places in quirkRank
  // order, and of the items as given.
  function order(items, options, finish) {
    const given = itemsOf(items);
    const {values, units} = given;
    const collation = collationOf(options);
    const count = values.length;
    const characters = units + count;
    // A text other than ASCII takes up to three bytes a unit in UTF-8.
    let block = allocate(4 * count + units, characters);
    if (!writeItems(block, given, true)) {
      engine._free(block);
      block = allocate(4 * count + 3 * units, characters);
      writeItems(block, given, false);
    }
    finishOrder = (places) => finish(places, values);
    try {
      return outcomeOf(() => engine._quirkrank_package_order(block, count, collation, characters)).result;
    } catch (error) {
      if (error instanceof ConversionError) namingWhatTheItemHolds(error, values[error.index]);
      throw error;
    } finally {
      finishOrder = undefined;
    }
  }

  return {
    sorted(items, options) {
      return order(items, options, (places, values) => {
        const result = new Array(places.length);
        for (let k = 0; k < places.length; ++k) result[k] = values[places[k]];
        return result;
      });
    },
    argsort(items, options) {
      return order(items, options, (places) => new Int32Array(places));
    },
    ranks(items, options) {
      return order(items, options, (places) => {
        const result = new Int32Array(places.length);
        for (let k = 0; k < places.length; ++k) result[places[k]] = k;
        return result;
      });
    },
    series(text, options) {
      if (typeof text !== 'string') throw new TypeError(`quirkrank: series() takes a text, not ${describe(text)}`);
      const collation = collationOf(options);
      return outcomeOf(() => withText(text, (block, length, utf16) =>
        engine._quirkrank_package_series(block, length, utf16, collation))).text;
    },
    split(text) {
      if (typeof text !== 'string') throw new TypeError(`quirkrank: split() takes a text, not ${describe(text)}`);
      return outcomeOf(() => withText(text, (block, length, utf16) =>
        engine._quirkrank_package_split(block, length, utf16))).items;
    },
  };
}
