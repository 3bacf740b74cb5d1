// A small program on the package's types, which tsc checks as a user's
// TypeScript would be checked; the lines marked @ts-expect-error must not
// compile.
import {argsort, ConversionError, type Item, type Options, ranks, series, sorted, split} from 'quirkrank';

const numbers: number[] = sorted([12, 3, 7]);
const mixed: (string | bigint)[] = sorted(new Set<string | bigint>(['12', 3n]));
const albanian: Options = {locales: ['sq', 'en']};
const own: Options = {collator: new Intl.Collator('et', {sensitivity: 'base'})};
const places: Int32Array = argsort(['1', '10'], albanian);
const rank: Int32Array = ranks([1n, 10n], own);
const result: string = series('1 2 3');
const items: string[] = split('1,2,3');
const anyItems: Item[] = [...numbers, ...mixed, ...items];

try {
  sorted(['1', 'x']);
} catch (error) {
  if (error instanceof ConversionError) {
    const where: [string, string, number] = [error.character, error.item, error.index];
    console.log(error.message, where);
  }
}

// @ts-expect-error: a text is no collection of items; series() takes it.
sorted('1 2 3');
// @ts-expect-error: an object is no item.
argsort([{}]);
// @ts-expect-error: locales are tags.
ranks([1], {locales: 12});
// @ts-expect-error: a collator is an Intl.Collator.
sorted([1], {collator: (a: string, b: string) => a.localeCompare(b)});
// @ts-expect-error: the order of strings is strings.
const wrong: number[] = sorted(['1', '2']);

console.log(places, rank, result, anyItems, wrong);
