// The page's engine, in a Web Worker so that a long click never holds up
// the page: quirkRank.wasm takes the series box's text, and hands back the
// texts that the click sets, step by step, or the report of its failure.
//
// Messages in: {type: 'start', languages, button, lineEnd} and
// {type: 'module', module}, quirkRank.wasm as the page compiled it (null:
// the worker loads it itself), then
// {type: 'languages', languages}, {type: 'click', series} and
// {type: 'report', text}, for a report of the page's own.
// Messages out: {type: 'ready', title}, and for each click the texts that
// it sets, each as it sets it, so that the page shows each step as it
// happens: {type: 'step', box: 'series', text} (text null: as it was sent)
// and {type: 'step', box: 'result', text}; then {type: 'done'}, or
// {type: 'failed', text, copy} with the report.
//
// The build puts before this script, in the worker.js that the page serves,
// kDelivery, the kinds of what the module hands it (worker-names.js), the
// module's loader, quirkRank.js, and module_start.js, so that the worker
// needs no second script.
'use strict';

let moduleUrl = '';
let report = null;

function onDelivery(kind, units) {
  switch (kind) {
    case kDelivery.seriesText: postMessage({type: 'step', box: 'series', text: textOfUnits(units)}); break;
    case kDelivery.seriesUnchanged: postMessage({type: 'step', box: 'series', text: null}); break;
    case kDelivery.resultText: postMessage({type: 'step', box: 'result', text: textOfUnits(units)}); break;
    case kDelivery.report: report = {type: 'failed', text: textOfUnits(units)}; break;
    case kDelivery.reportCopy: report.copy = textOfUnits(units); break;
  }
}

// The name of the file at `url`: its path's last segment, decoded where it
// decodes (a folder's name may hold a '%' that no escape follows, as in
// "/apps/100%/", which a URL keeps as it is).
function fileName(url) {
  const path = new URL(url).pathname;
  const name = path.slice(path.lastIndexOf('/') + 1);
  try {
    return decodeURIComponent(name);
  } catch {
    return name;
  }
}

// The module loaded here, when the page could not compile it: from its
// bytes, which works also where a host serves it with a type other than
// application/wasm, which compiling a stream refuses.
async function loadModule(imports) {
  const response = await fetch(moduleUrl, {credentials: 'same-origin'});
  if (!response.ok) throw new Error(`could not load ${moduleUrl} (${response.status})`);
  return WebAssembly.instantiate(await response.arrayBuffer(), imports);
}

// The compiled module, from the page.
let moduleArrived;
const pageModule = new Promise((arrived) => { moduleArrived = arrived; });
const started = startQuirkRank((imports) => pageModule.then((module) => module
  ? WebAssembly.instantiate(module, imports).then((instance) => ({instance, module}))
  : loadModule(imports)), {
  locateFile(path, prefix) {
    const url = new URL(path, prefix || self.location.href).href;
    if (path.endsWith('.wasm')) moduleUrl = url;
    return url;
  },
  onDelivery,
});

function withString(module, text, use) {
  const size = module.lengthBytesUTF8(text) + 1;
  const pointer = module._malloc(size);
  if (!pointer) throw new RangeError('out of memory');
  try {
    module.stringToUTF8(text, pointer, size);
    return use(pointer);
  } finally {
    module._free(pointer);
  }
}

function setLanguages(module, languages) {
  withString(module, languages.join(','), (pointer) => module._quirkrank_set_languages(pointer));
}

function click(module, series) {
  report = null;
  const pointer = series.length > 0x3fffffff ? 0 : module._malloc(series.length * 2 || 2);
  let delivered;
  if (!pointer) {
    delivered = module._quirkrank_report_out_of_memory(series.length);
  } else {
    const units = module.HEAPU16.subarray(pointer >> 1, (pointer >> 1) + series.length);
    for (let i = 0; i < series.length; ++i) units[i] = series.charCodeAt(i);
    delivered = module._quirkrank_click(pointer, series.length);
  }
  if (!delivered) throw new RangeError('out of memory');
  postMessage(report || {type: 'done'});
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'module') {
    moduleArrived(message.module);
    return;
  }
  try {
    await handle(await started, message);
  } catch (error) {
    // The module could not load, or not even a report fitted in memory:
    // the page reports that the engine stopped, and starts another.
    postMessage({type: 'stopped', message: String(error && error.message || error)});
  }
};

async function handle(module, message) {
  switch (message.type) {
    case 'start': {
      withString(module, message.button, (button) => withString(module, message.lineEnd,
          (lineEnd) => module._quirkrank_set_report_format(button, lineEnd)));
      const title = withString(module, fileName(moduleUrl),
          (pointer) => module.UTF8ToString(module._quirkrank_set_title(pointer)));
      postMessage({type: 'ready', title});
      // The user's collation and its check, once, after the page is ready
      // and before the first click, which waits for them: a click's message
      // is handled only after this one.
      setLanguages(module, message.languages);
      module._quirkrank_prepare_collation();
      break;
    }
    case 'languages':
      setLanguages(module, message.languages);
      module._quirkrank_prepare_collation();
      break;
    case 'click':
      click(module, message.series);
      break;
    case 'report':
      report = null;
      withString(module, message.text, (pointer) => module._quirkrank_report(pointer));
      if (report) postMessage(report);
      break;
  }
}
