// The user's collation on Windows: the system's string comparison for the
// user's default locale, as a std::collate<char> facet. The one place where
// the engine uses more than the standard library.

#include <windows.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "quirkrank/engine.h"

namespace quirkrank {
namespace {

// Windows counts text lengths in an int.
int CountForWindows(std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX))
    throw std::length_error("quirkrank: a text is too long for Windows to compare");
  return static_cast<int>(length);
}

[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

// The UTF-8 text from `lo` to `hi` in UTF-16; a byte that starts no
// well-formed character becomes U+FFFD.
std::wstring Utf16(const char* lo, const char* hi) {
  const int size = CountForWindows(static_cast<std::size_t>(hi - lo));
  if (size == 0) return {};
  const int wide = MultiByteToWideChar(CP_UTF8, 0, lo, size, nullptr, 0);
  if (wide == 0) ThrowLastError("quirkrank: MultiByteToWideChar");
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, lo, size, text.data(), wide) == 0)
    ThrowLastError("quirkrank: MultiByteToWideChar");
  return text;
}

// CompareStringEx with no flags, and LCMapStringEx's sort keys, which order
// bytewise as CompareStringEx orders the texts.
class UserDefaultCollate : public std::collate<char> {
 protected:
  int do_compare(const char* lo1, const char* hi1, const char* lo2,
                 const char* hi2) const override {
    const std::wstring a = Utf16(lo1, hi1);
    const std::wstring b = Utf16(lo2, hi2);
    const int order =
        CompareStringEx(LOCALE_NAME_USER_DEFAULT, 0, a.data(), CountForWindows(a.size()), b.data(),
                        CountForWindows(b.size()), nullptr, nullptr, 0);
    if (order == 0) ThrowLastError("quirkrank: CompareStringEx");
    return order - CSTR_EQUAL;
  }

  std::string do_transform(const char* lo, const char* hi) const override {
    const std::wstring text = Utf16(lo, hi);
    // An empty text has a sort key too; LCMapStringEx takes its length as
    // -1, for a text that ends in a NUL, as it takes no length of 0.
    const wchar_t* source = text.data();
    const int length = text.empty() ? -1 : CountForWindows(text.size());
    const int bytes = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, source, length,
                                    nullptr, 0, nullptr, nullptr, 0);
    if (bytes == 0) ThrowLastError("quirkrank: LCMapStringEx");
    std::string key(static_cast<std::size_t>(bytes), '\0');
    // With LCMAP_SORTKEY the destination is bytes, passed as a wide pointer.
    if (LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, source, length,
                      reinterpret_cast<LPWSTR>(key.data()), bytes, nullptr, nullptr, 0) == 0)
      ThrowLastError("quirkrank: LCMapStringEx");
    // The key ends in a zero byte, which takes no part in the order.
    if (!key.empty() && key.back() == '\0') key.pop_back();
    return key;
  }

  long do_hash(const char* lo, const char* hi) const override {
    const std::string key = do_transform(lo, hi);
    return static_cast<long>(std::hash<std::string>{}(key));
  }
};

}  // namespace

std::locale UserCollation() {
  // Windows keeps the user's default locale itself; the facet asks for it at
  // each comparison, as other programs see it.
  return {std::locale::classic(), new UserDefaultCollate};
}

}  // namespace quirkrank
