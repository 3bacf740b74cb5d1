#include "module_interface.h"

#include <emscripten/emscripten.h>

#include <quirkrank/frontend.h>

#include <cstddef>

namespace quirkrank::web {
namespace {

// Writes the lower-cased text into `out` when it fits in `capacity` bytes
// with its terminating NUL; returns its length in bytes either way.
// NOLINTBEGIN: the body is JavaScript.
EM_JS(std::size_t, quirkrank_lower_case,
      (const char* text, std::size_t size, char* out, std::size_t capacity), {
  var lower = UTF8ToString(text, size).toLowerCase();
  var bytes = lengthBytesUTF8(lower);
  if (bytes < capacity) stringToUTF8(lower, out, capacity);
  return bytes;
});
// NOLINTEND

std::string LowerCase(std::string_view text) {
  // Lower-casing may lengthen a text ("\u0130" gives "i\u0307"): a second
  // call then writes it into the room that the first one asked for.
  std::string lower(text.size(), '\0');
  for (;;) {
    const std::size_t bytes =
        quirkrank_lower_case(text.data(), text.size(), lower.data(), lower.size() + 1);
    const bool fitted = bytes <= lower.size();
    lower.resize(bytes);
    if (fitted) return lower;
  }
}

}  // namespace

std::string ReportCaption(std::string_view modulePath) {
  return frontend::DefaultTitle(modulePath, frontend::PathStyle::kPosix, LowerCase);
}

}  // namespace quirkrank::web
