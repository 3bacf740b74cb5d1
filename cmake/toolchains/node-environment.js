// A program built for node sees node's environment, as a native program sees
// its own: emscripten otherwise gives it a fixed one of its own making.
if (typeof process === 'object' && typeof process.env === 'object') {
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    Object.assign(ENV, process.env);
  });
}
