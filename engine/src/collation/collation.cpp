#include "collation/collation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quirkrank/engine.h"

namespace quirkrank::detail {
namespace {

// glibc's C.UTF-8 (from 2.35 on) defines its collation with the single
// keyword codepoint_collation, which makes strcoll compare as strcmp does;
// and UTF-8 keeps code points in byte order.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 35))
constexpr bool kCUtf8CollatesByCodePoint = true;
#else
constexpr bool kCUtf8CollatesByCodePoint = false;
#endif

bool IsCUtf8(std::string_view name) {
  // glibc takes the codeset's name in any case, with or without its hyphen.
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "c.utf-8" || lower == "c.utf8";
}

// Whether `collation` orders every pair of the characters that keys are made
// of as their bytes: a check that the locale is the one its name promises.
bool OrdersKeyCharactersByBytes(const std::locale& collation) {
  std::string alphabet = " ";
  for (const std::string_view word : DigitWords)
    for (const char letter : word)
      if (alphabet.find(letter) == std::string::npos) alphabet += letter;
  const auto& collate = std::use_facet<std::collate<char>>(collation);
  for (const char a : alphabet) {
    for (const char b : alphabet) {
      const int order = collate.compare(&a, &a + 1, &b, &b + 1);
      if ((order < 0) != (a < b) || (order == 0) != (a == b)) return false;
    }
  }
  return true;
}

}  // namespace

std::string CollationName(const std::locale& collation) {
  // A locale's name is either one name for every category or a list of
  // "LC_CATEGORY=name" entries separated by semicolons. A locale with a
  // facet of its own is named "*".
  const std::string name = collation.name();
  constexpr std::string_view kEntry = "LC_COLLATE=";
  if (const auto entry = name.find(kEntry); entry != std::string::npos) {
    const auto begin = entry + kEntry.size();
    return name.substr(begin, name.find(';', begin) - begin);
  }
  if (name.find('=') != std::string::npos) return {};
  return name;
}

bool CollatesByBytes(const std::locale& collation) {
  const std::string collateName = CollationName(collation);
  if (collateName == "C" || collateName == "POSIX") return true;
  if (kCUtf8CollatesByCodePoint && IsCUtf8(collateName)) {
    // Every C.UTF-8 is the same collation, so one check serves them all.
    static const bool ordersByBytes = OrdersKeyCharactersByBytes(collation);
    return ordersByBytes;
  }
  return false;
}

}  // namespace quirkrank::detail
