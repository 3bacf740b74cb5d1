#include "Utf16.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace quirkrank::windows {
namespace {

// The system counts a text's length in an int.
int SystemLength(std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX)) {
    throw std::length_error("The text is too long for the system");
  }
  return static_cast<int>(length);
}

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = SystemLength(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  // Each UTF-16 unit takes at most three bytes, so a size of 0 means the
  // result does not fit an int.
  if (size <= 0) throw std::length_error("The text is too long for the system");
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::wstring ToUtf16(std::string_view text) {
  if (text.empty()) return {};
  const int length = SystemLength(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) throw std::length_error("The text is too long for the system");
  std::wstring utf16(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, utf16.data(), size);
  return utf16;
}

}  // namespace quirkrank::windows
