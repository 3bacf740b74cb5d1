// quirkRank.wasm's loader, the same that the web page's worker runs, made an
// ES module by the build: this line, the loader, what the package shares
// with the worker (web/src/module_start.js), and an export of that. The
// loader is built for a Web Worker, whose `self` it reads for the folder
// the module lies in; here that is this file's own, wherever it runs. The
// package instantiates the module itself (instantiateWasm), so the loader
// fetches nothing.
const self = {location: {href: import.meta.url}};
