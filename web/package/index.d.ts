// The types of the quirkrank package: functions that order whole numbers by
// how their digits read as English words, with the web page's engine.

/**
 * An item: a string, which must hold only the digits 0 to 9 to be ordered;
 * or a number (a safe non-negative integer) or a bigint (non-negative), read
 * as its decimal digits.
 */
export type Item = string | number | bigint;

/** How the spelled words are compared. */
export interface Options {
  /**
   * The locales whose collation compares the words, as `Intl.Collator`
   * takes them (`"sq"`, `["en-GB", "en"]`); the runtime's default without.
   */
  locales?: string | readonly string[];
  /**
   * A collator of one's own, whose `resolvedOptions()` name the collation;
   * not together with `locales`.
   */
  collator?: Intl.Collator;
}

/**
 * Thrown for the first character, in item order, that is not a digit 0 to 9.
 * The message is the engine's: "'x' is not a valid integer value".
 */
export declare class ConversionError extends Error {
  readonly name: 'ConversionError';
  /** The character, as it stands in the item. */
  readonly character: string;
  /** The item that holds it, as it was given. */
  readonly item: string;
  /** The item's place among the items, counted from 0. */
  readonly index: number;
}

/**
 * The items in quirkRank order, the same values as given: each is keyed by a
 * space and the words of its digits ("12" reads " onetwo"), every key is cut
 * to the length of the shortest one (1000 characters at most), and the items
 * are ordered as bubble passes that swap neighbours whose right key is not
 * greater order them; so equal keys change places.
 *
 * @throws {ConversionError} for a character that is not a digit.
 * @throws {TypeError} for a value that cannot be an item.
 * @throws {RangeError} for items too large for the module's memory.
 */
export declare function sorted<T extends Item>(items: Iterable<T> & object, options?: Options): T[];

/**
 * The order of `sorted()` as the items' places: element k is the place of
 * the item that `sorted()` puts k-th. Throws as `sorted()` does.
 */
export declare function argsort(items: Iterable<Item> & object, options?: Options): Int32Array;

/**
 * Each item's place in the order of `sorted()`, counted from 0, the inverse
 * of `argsort()`. Throws as `sorted()` does.
 */
export declare function ranks(items: Iterable<Item> & object, options?: Options): Int32Array;

/**
 * What the result box shows after a click on the series `text`, as the
 * window's series box holds it: every space read as a comma, the text cut
 * into items as `split()` cuts it, and the items in quirkRank order, each
 * followed by a space ("1 2 3" gives "1 3 2 "). Throws as `sorted()` does.
 */
export declare function series(text: string, options?: Options): string;

/**
 * The items that a click cuts from the series `text`: its spaces read as
 * commas, then cut at commas and blanks, a quoted item unquoted.
 *
 * @throws {RangeError} for a text too large for the module's memory.
 */
export declare function split(text: string): string[];
