// Internal: the system's own comparison of texts for the user's default
// locale, where the system has one to offer: Windows. Elsewhere the engine
// takes the collation of the locale that the environment names, through the
// standard library (std::locale), and needs nothing of the system here.

#ifndef QUIRKRANK_PLATFORM_LOCALE_COMPARE_H_
#define QUIRKRANK_PLATFORM_LOCALE_COMPARE_H_

#if defined(_WIN32)

#include <string>
#include <string_view>

namespace quirkrank::platform {

/// Compares UTF-8 texts `a` and `b` as Windows orders them for the user's
/// default locale: CompareStringEx(LOCALE_NAME_USER_DEFAULT) with no flags,
/// on the texts in UTF-16 (MultiByteToWideChar, which turns a byte that
/// starts no well-formed character into U+FFFD). The locale is asked for at
/// each call, as other programs see it. Returns a negative, zero or positive
/// order. Throws std::length_error for a text of 2^31 bytes or more,
/// std::system_error when the system fails, and std::bad_alloc.
[[nodiscard]] int CompareInUserLocale(std::string_view a, std::string_view b);

/// The sort key of UTF-8 `text` for the user's default locale, whose bytes
/// order as CompareInUserLocale() orders the texts: LCMapStringEx's
/// LCMAP_SORTKEY of the text in UTF-16, without the zero byte that ends it.
/// Throws as CompareInUserLocale() does.
[[nodiscard]] std::string UserLocaleSortKey(std::string_view text);

}  // namespace quirkrank::platform

#endif  // _WIN32

#endif  // QUIRKRANK_PLATFORM_LOCALE_COMPARE_H_
