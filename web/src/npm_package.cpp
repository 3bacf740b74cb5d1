// The npm package's entries into the module, quirkRank.wasm, beside the
// page's (quirkRank.cpp): the same module serves both, and the package's
// JavaScript (web/package/api.js) calls these.
//
// Every entry hands its outcome to the package through the handlers of
// Module.quirkrankPackage: ordered(places), text(bytes) or items(units, ends),
// or conversionFailed(...), outOfMemory(message) or failed(message) for what
// ended it; and returns whether it could, false only when not even the
// outcome fitted in memory. Nothing that the engine throws unwinds into
// JavaScript. Items come in as UTF-8; a series' text as UTF-8 when it is
// ASCII, which is the same in both, and as UTF-16 otherwise, crossed by the
// same rule as the page's (frontend::Utf16ToUtf8). A result of digits and
// spaces goes out as its bytes, items and the texts of a failure as UTF-16,
// crossed back by that rule, so that an item comes back as it was typed.
#include <emscripten/emscripten.h>

#include <quirkrank/engine.h>
#include <quirkrank/frontend.h>
#include <quirkrank/utf16.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <locale>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "click.h"
#include "intl_collation.h"

namespace {

// NOLINTBEGIN: the bodies are JavaScript. Pointers and sizes of 2 GiB and
// more arrive as negative numbers, hence the unsigned shifts.
EM_JS(void, quirkrank_package_ordered, (const std::size_t* places, std::size_t count), {
  var at = places >>> 2;
  Module['quirkrankPackage'].ordered(HEAP32.subarray(at, at + (count >>> 0)));
});

EM_JS(void, quirkrank_package_text, (const char* text, std::size_t size), {
  var at = text >>> 0;
  Module['quirkrankPackage'].text(HEAPU8.subarray(at, at + (size >>> 0)));
});

EM_JS(void, quirkrank_package_items,
      (const char16_t* units, std::size_t length, const std::uint32_t* ends, std::size_t count), {
  var at = units >>> 1;
  var endsAt = ends >>> 2;
  Module['quirkrankPackage'].items(HEAPU16.subarray(at, at + (length >>> 0)),
                                   HEAPU32.subarray(endsAt, endsAt + (count >>> 0)));
});

// A failure's texts come as UTF-16 units, copied.
EM_JS(void, quirkrank_package_conversion_failed,
      (const char16_t* message, std::size_t messageLength, const char16_t* character,
       std::size_t characterLength, const char16_t* item, std::size_t itemLength, std::size_t index), {
  function units(text, length) { return HEAPU16.slice(text >>> 1, (text >>> 1) + (length >>> 0)); }
  Module['quirkrankPackage'].conversionFailed(units(message, messageLength),
      units(character, characterLength), units(item, itemLength), index >>> 0);
});

EM_JS(void, quirkrank_package_failed,
      (bool outOfMemory, const char16_t* message, std::size_t messageLength), {
  var text = HEAPU16.slice(message >>> 1, (message >>> 1) + (messageLength >>> 0));
  if (outOfMemory) Module['quirkrankPackage'].outOfMemory(text);
  else Module['quirkrankPackage'].failed(text);
});
// NOLINTEND

std::u16string Utf16(std::string_view text) {
  return quirkrank::frontend::Utf8ToUtf16<char16_t>(text);
}

void FailConversion(const quirkrank::EConvertError& error, std::string_view item) {
  const std::u16string message = Utf16(error.what());
  const std::u16string character = Utf16(error.character());
  const std::u16string item16 = Utf16(item);
  quirkrank_package_conversion_failed(message.data(), message.size(), character.data(),
                                      character.size(), item16.data(), item16.size(), error.item());
}

void Fail(bool outOfMemory, std::string_view message) {
  const std::u16string message16 = Utf16(message);
  quirkrank_package_failed(outOfMemory, message16.data(), message16.size());
}

// The failure of a call on a series of `characters` characters that ended
// with `failure`: a conversion error is told apart by the caller, which
// knows the item.
void FailWith(const std::exception_ptr& failure, std::uint64_t characters) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    Fail(true, quirkrank::web::OutOfMemoryMessage(characters));
  } catch (const std::exception& error) {
    Fail(false, error.what());
  } catch (...) {
    Fail(false, quirkrank::frontend::kUnknownFailureMessage);
  }
}

// A text as the package passed it: ASCII as bytes, anything else as UTF-16.
std::string TextOf(const void* text, std::size_t length, bool utf16) {
  if (utf16) {
    return quirkrank::frontend::Utf16ToUtf8(
        std::u16string_view(static_cast<const char16_t*>(text), length));
  }
  return {static_cast<const char*>(text), length};
}

// The collations that the package has asked for, each kept for the rest of
// the module's life, as the check of its model is kept with it.
std::vector<std::locale>& Collations() {
  static std::vector<std::locale> collations;
  return collations;
}

// The collation numbered `number`; throws std::out_of_range for no such number.
const std::locale& CollationNumbered(int number) {
  return Collations().at(static_cast<std::size_t>(number));
}

// Runs a click on `text` whose items `order` orders, and hands the package
// the result box's text when `handResult`, or fails as the click fails,
// naming the item of a conversion error. Frees `text`, a block from malloc,
// once read.
template <typename Order>
bool Click(void* text, std::size_t length, bool utf16, bool handResult, Order order) noexcept {
  try {
    try {
      quirkrank::frontend::TextBoxes boxes(TextOf(text, length, utf16));
      std::free(text);
      text = nullptr;
      std::optional<std::string> failedItem;
      try {
        quirkrank::frontend::ApplyQuirkRank(boxes, [&](std::span<const std::string> items) {
          try {
            return order(items);
          } catch (const quirkrank::EConvertError& error) {
            failedItem = items[error.item()];
            throw;
          }
        });
      } catch (const quirkrank::EConvertError& error) {
        FailConversion(error, failedItem.value_or(std::string()));
        return true;
      }
      if (handResult) quirkrank_package_text(boxes.ResultText().data(), boxes.ResultText().size());
    } catch (...) {
      std::free(text);
      FailWith(std::current_exception(), length);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// A count of characters as JavaScript's numbers hold it, which may be more
// than a std::size_t of the module holds.
std::uint64_t Characters(double characters) noexcept {
  return characters > 0 ? static_cast<std::uint64_t>(characters) : 0;
}

}  // namespace

extern "C" {

/// Makes the collation of Intl.Collator for `languages`, comma-separated
/// language tags, with `options`, a JSON object of a collator's options, and
/// returns its number for the calls below; -1 when these are no tags and
/// options, or when out of memory. The collation stays for the module's life.
EMSCRIPTEN_KEEPALIVE int quirkrank_package_collation(const char* languages,
                                                     const char* options) noexcept {
  try {
    std::vector<std::locale>& collations = Collations();
    collations.push_back(quirkrank::web::IntlCollation(languages, options));
    return static_cast<int>(collations.size() - 1);
  } catch (...) {
    return -1;
  }
}

/// Orders `count` items by the collation numbered `collation`, and hands
/// the package their places in that order. `block`, from malloc, holds the
/// items' ends (the offset in bytes of each one's end) and then their texts
/// in UTF-8, one after the other; it is freed once read. `characters` is the
/// items' length with a separator each, for the report of a series too
/// large for the memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_package_order(std::uint32_t* block, std::size_t count,
                                                  int collation, double characters) noexcept {
  try {
    std::vector<std::string> items;
    try {
      items.reserve(count);
      const char* texts = reinterpret_cast<const char*>(block + count);
      for (std::size_t i = 0, begin = 0; i < count; begin = block[i++])
        items.emplace_back(texts + begin, block[i] - begin);
      std::free(block);
      block = nullptr;
      const std::vector<std::size_t> places =
          quirkrank::web::PlacesByBrowserCollation(items, CollationNumbered(collation));
      quirkrank_package_ordered(places.data(), places.size());
    } catch (const quirkrank::EConvertError& error) {
      // The package names the item as it was given.
      FailConversion(error, {});
    } catch (...) {
      std::free(block);
      items = {};
      FailWith(std::current_exception(), Characters(characters));
    }
    return true;
  } catch (...) {
    return false;
  }
}

/// What the result box shows after a click on the series `text` of `length`
/// bytes of ASCII, or UTF-16 units when `utf16`, under the collation
/// numbered `collation`: hands the package that text, or the failure that
/// the click reports. `text`, from malloc, is freed once read.
EMSCRIPTEN_KEEPALIVE bool quirkrank_package_series(void* text, std::size_t length, bool utf16,
                                                   int collation) noexcept {
  return Click(text, length, utf16, true, [collation](std::span<const std::string> items) {
    return quirkrank::web::OrderByBrowserCollation(items, CollationNumbered(collation));
  });
}

/// The items that a click cuts from the series `text` (given as to
/// quirkrank_package_series()): hands the package their texts in UTF-16, one
/// after the other, and each one's end.
EMSCRIPTEN_KEEPALIVE bool quirkrank_package_split(void* text, std::size_t length,
                                                  bool utf16) noexcept {
  return Click(text, length, utf16, false, [](std::span<const std::string> items) {
    std::u16string units;
    std::vector<std::uint32_t> ends;
    ends.reserve(items.size());
    for (const std::string& item : items) {
      units += Utf16(item);
      ends.push_back(static_cast<std::uint32_t>(units.size()));
    }
    quirkrank_package_items(units.data(), units.size(), ends.data(), ends.size());
    return std::string();
  });
}

/// Hands the package the failure of a series of `characters` characters
/// that it found no memory to pass in. Returns false when out of memory.
EMSCRIPTEN_KEEPALIVE bool quirkrank_package_out_of_memory(double characters) noexcept {
  try {
    Fail(true, quirkrank::web::OutOfMemoryMessage(Characters(characters)));
    return true;
  } catch (...) {
    return false;
  }
}

}  // extern "C"
