#include "intl_collation.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <stdexcept>

namespace {

// The collators live in a table of the module's, as C++ cannot hold a
// JavaScript object; a facet holds its place there.
// NOLINTBEGIN: the bodies are JavaScript.
EM_JS(int, quirkrank_intl_collator_new,
      (const char* languages, std::size_t length, const char* options, std::size_t optionsLength), {
  var tags = UTF8ToString(languages, length).split(',').filter(function(tag) { return tag; });
  var collator;
  try {
    var settings = optionsLength ? JSON.parse(UTF8ToString(options, optionsLength)) : undefined;
    if (settings !== undefined && (settings === null || typeof settings !== 'object' || Array.isArray(settings)))
      return -1;
    collator = new Intl.Collator(tags, settings);
  } catch (error) {
    return -1;
  }
  var table = Module['quirkrankCollators'] || (Module['quirkrankCollators'] = []);
  var free = table.indexOf(null);
  if (free < 0) free = table.push(null) - 1;
  table[free] = collator;
  return free;
});

EM_JS(std::size_t, quirkrank_intl_collator_language,
      (int collator, char* buffer, std::size_t size), {
  var language = Module['quirkrankCollators'][collator].resolvedOptions().locale;
  return stringToUTF8(language, buffer, size);
});

EM_JS(void, quirkrank_intl_collator_delete, (int collator), {
  Module['quirkrankCollators'][collator] = null;
});

// Keys are short and of ASCII letters; for those, making the strings from
// the bytes directly costs a fraction of a decoder's call. A key at 2 GiB or
// beyond arrives as a negative number, hence the unsigned shifts.
EM_JS(int, quirkrank_intl_compare,
      (int collator, const char* lo1, std::size_t size1, const char* lo2, std::size_t size2), {
  var decoder = Module['quirkrankDecoder'] || (Module['quirkrankDecoder'] = new TextDecoder());
  function text(lo, size) {
    lo >>>= 0;
    size >>>= 0;
    var bytes = HEAPU8.subarray(lo, lo + size);
    if (size <= 64) {
      var ascii = true;
      for (var i = 0; i < size; ++i) if (bytes[i] >= 128) { ascii = false; break; }
      if (ascii) return String.fromCharCode.apply(null, bytes);
    }
    return decoder.decode(bytes);
  }
  return Module['quirkrankCollators'][collator].compare(text(lo1, size1), text(lo2, size2));
});
// NOLINTEND

std::size_t Size(const char* lo, const char* hi) { return static_cast<std::size_t>(hi - lo); }

}  // namespace

namespace quirkrank::web {

IntlCollate::IntlCollate(std::string_view languages, std::string_view options, std::size_t refs)
    : std::collate<char>(refs),
      collator_(quirkrank_intl_collator_new(languages.data(), languages.size(), options.data(),
                                            options.size())) {
  if (collator_ < 0) {
    std::string what = "quirkrank: not a list of language tags: " + std::string(languages);
    if (!options.empty()) what += ", or not a collator's options: " + std::string(options);
    throw std::invalid_argument(what);
  }
  // A language tag is short: BCP 47 asks every implementation to take 35
  // characters, and Intl.Collator resolves to a language it has data for.
  std::array<char, 256> language{};
  const std::size_t length =
      quirkrank_intl_collator_language(collator_, language.data(), language.size());
  language_.assign(language.data(), length);
}

IntlCollate::~IntlCollate() { quirkrank_intl_collator_delete(collator_); }

int IntlCollate::do_compare(const char* lo1, const char* hi1, const char* lo2,
                            const char* hi2) const {
  const int order = quirkrank_intl_compare(collator_, lo1, Size(lo1, hi1), lo2, Size(lo2, hi2));
  return (order > 0) - (order < 0);
}

std::string IntlCollate::do_transform(const char* /*lo*/, const char* /*hi*/) const {
  throw std::logic_error("quirkrank: the browser's collation gives no sort keys");
}

long IntlCollate::do_hash(const char* /*lo*/, const char* /*hi*/) const { return 0; }

std::locale IntlCollation(std::string_view languages, std::string_view options) {
  return {std::locale::classic(), new IntlCollate(languages, options)};
}

}  // namespace quirkrank::web
