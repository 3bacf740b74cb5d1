// What the engine's own code makes of a click under node's Intl.Collator
// (expectations.cjs, built from expectations.cpp), for the page's tests and
// the package's alike.
import {createRequire} from 'node:module';

/**
 * Loads the expectations module at `path` and resolves to
 * `expected(series, languages, byPasses = true)`: the series box, the result
 * box and the report after a click on `series` under the collator of
 * `languages` (an array of tags, or one tag), by the literal bubble passes
 * or, with `byPasses` false, by the engine's fast order. Throws for
 * languages the module has no collator for.
 */
export async function loadExpectations(path) {
  const expectations = await createRequire(import.meta.url)(path)();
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
  return function expected(series, languages, byPasses = true) {
    const tags = [languages].flat().join(',');
    const known = withString(series, (s) => withString(tags,
        (l) => expectations._quirkrank_expect(s, l, byPasses)));
    if (!known) throw new Error(`no expectations for languages ${tags}`);
    return {
      series: expectations.UTF8ToString(expectations._quirkrank_expected_series()),
      result: expectations.UTF8ToString(expectations._quirkrank_expected_result()),
      report: expectations.UTF8ToString(expectations._quirkrank_expected_report()),
    };
  };
}
