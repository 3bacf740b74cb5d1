// The package in a browser and through bundlers: quirkRank.wasm fetched from
// beside this file (bundlers copy it along, as they do every
// `new URL('...', import.meta.url)`), compiled and instantiated once, on
// import.
import {start} from './api.js';

export {ConversionError} from './api.js';

const wasmUrl = new URL('./quirkRank.wasm', import.meta.url);

async function compile() {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`quirkrank: could not load ${wasmUrl} (${response.status})`);
  // Compiling the stream needs the type application/wasm, which not every
  // host gives a .wasm; from its bytes any type will do.
  if (response.headers.get('Content-Type')?.startsWith('application/wasm'))
    return WebAssembly.compileStreaming(response);
  return WebAssembly.compile(await response.arrayBuffer());
}

export const {sorted, argsort, ranks, series, split} = await start(compile());
