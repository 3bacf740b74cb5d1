#include "quirkrank/platform/locale_compare.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quirkrank::platform {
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

// The UTF-8 `text` in UTF-16; a byte that starts no well-formed character
// becomes U+FFFD.
std::wstring Utf16(std::string_view text) {
  const int size = CountForWindows(text.size());
  if (size == 0) return {};
  const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (wide == 0) ThrowLastError("quirkrank: MultiByteToWideChar");
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, text.data(), size, utf16.data(), wide) == 0)
    ThrowLastError("quirkrank: MultiByteToWideChar");
  return utf16;
}

}  // namespace

int CompareInUserLocale(std::string_view a, std::string_view b) {
  const std::wstring x = Utf16(a);
  const std::wstring y = Utf16(b);
  const int order =
      CompareStringEx(LOCALE_NAME_USER_DEFAULT, 0, x.data(), CountForWindows(x.size()), y.data(),
                      CountForWindows(y.size()), nullptr, nullptr, 0);
  if (order == 0) ThrowLastError("quirkrank: CompareStringEx");
  return order - CSTR_EQUAL;
}

std::string UserLocaleSortKey(std::string_view text) {
  const std::wstring utf16 = Utf16(text);
  // An empty text has a sort key too; LCMapStringEx takes its length as
  // -1, for a text that ends in a NUL, as it takes no length of 0.
  const wchar_t* source = utf16.data();
  const int length = utf16.empty() ? -1 : CountForWindows(utf16.size());
  const int bytes = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_SORTKEY, source, length, nullptr,
                                  0, nullptr, nullptr, 0);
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

}  // namespace quirkrank::platform
