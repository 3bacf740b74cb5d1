// The package in Node.js: quirkRank.wasm read from beside this file, compiled
// and instantiated once, on import.
import {readFile} from 'node:fs/promises';

import {start} from './api.js';

export {ConversionError} from './api.js';

export const {sorted, argsort, ranks, series, split} =
    await start(readFile(new URL('./quirkRank.wasm', import.meta.url)).then((bytes) => WebAssembly.compile(bytes)));
