// Put after the module's loader by the build, for the worker (worker.js)
// and the npm package (api.js) alike.

// A text of UTF-16 units, lone surrogates included, as the module wrote it.
// A text of Latin-1 letters only (a series of digits, commas and spaces) is
// made unit by unit: so it is a string of one byte a letter, which a text
// box sets and draws much faster than the two-byte string that the decoder
// makes of any text.
const exactDecoder = new TextDecoder('utf-16le', {fatal: true});
function unitByUnit(units) {
  const pieces = [];
  for (let begin = 0; begin < units.length; begin += 8192)
    pieces.push(String.fromCharCode.apply(null, units.subarray(begin, begin + 8192)));
  return pieces.join('');
}
function textOfUnits(units) {
  let latin1 = true;
  for (let i = 0; i < units.length && latin1; ++i) latin1 = units[i] <= 0xff;
  if (latin1) return unitByUnit(units);
  try {
    return exactDecoder.decode(units);
  } catch {
    // Only a text that holds a lone surrogate ends here, which the decoder
    // would replace: such a text is made unit by unit.
    return unitByUnit(units);
  }
}

// createQuirkRank(options) on the {instance, module} that
// `instantiate(imports)` resolves to; rejects as that does, where the
// factory alone would wait for ever.
function startQuirkRank(instantiate, options) {
  let failed;
  const notInstantiated = new Promise((_, reject) => { failed = reject; });
  return Promise.race([notInstantiated, createQuirkRank({
    ...options,
    instantiateWasm(imports, receiveInstance) {
      instantiate(imports).then(({instance, module}) => receiveInstance(instance, module)).catch(failed);
      return {};
    },
  })]);
}
