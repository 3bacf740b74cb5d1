// Texts between UTF-8, as the engine and the front-end rules hold them, and
// UTF-16, as Windows' wide functions and other toolkits do, without losing
// anything a UTF-16 text can hold.
//
// A UTF-16 text may hold a lone surrogate, which no well-formed UTF-8 text can.
// So that such a text comes back unchanged, Utf16ToUtf8() writes a lone
// surrogate in the three bytes that UTF-8's pattern gives its value (the
// generalized form of UTF-8 that WTF-8 names), and Utf8ToUtf16() reads those
// bytes back into it. The engine sees the three bytes as three characters that
// are no digit, so a series holding one is reported, not ordered.
#ifndef QUIRKRANK_UTF16_H_
#define QUIRKRANK_UTF16_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "quirkrank/characters.h"

namespace quirkrank::frontend {

/// A character type of 16 bits: char16_t, or wchar_t on Windows.
template <typename Char>
concept Utf16Unit = sizeof(Char) == 2;

/// Whether the UTF-8 text `text` holds at `pos` the three bytes of a surrogate,
/// as Utf16ToUtf8() writes a lone one. Never throws.
[[nodiscard]] constexpr bool IsSurrogateAt(std::string_view text, std::size_t pos) noexcept {
  const auto byte = [&](std::size_t at) {
    return pos + at < text.size() ? static_cast<unsigned char>(text[pos + at]) : 0;
  };
  return byte(0) == 0xED && byte(1) >= 0xA0 && byte(1) <= 0xBF && byte(2) >= 0x80 &&
         byte(2) <= 0xBF;
}

/// Takes a UTF-16 text; returns it in UTF-8, each lone surrogate in its three
/// bytes. Never throws but std::bad_alloc and std::length_error.
template <Utf16Unit Char>
[[nodiscard]] std::string Utf16ToUtf8(std::basic_string_view<Char> text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = static_cast<char16_t>(text[i]);
    if (unit < 0x80) {
      utf8 += static_cast<char>(unit);
    } else if (unit < 0x800) {
      utf8 += static_cast<char>(0xC0 | (unit >> 6));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
               static_cast<char16_t>(text[i + 1]) >= 0xDC00 &&
               static_cast<char16_t>(text[i + 1]) <= 0xDFFF) {
      const char32_t point =
          0x10000 + ((unit - 0xD800) << 10) + (static_cast<char16_t>(text[++i]) - 0xDC00);
      utf8 += static_cast<char>(0xF0 | (point >> 18));
      utf8 += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else {  // the rest of the BMP, and lone surrogates
      utf8 += static_cast<char>(0xE0 | (unit >> 12));
      utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return utf8;
}

/// Takes a UTF-8 text; returns it in UTF-16. Characters are those the engine
/// counts (quirkrank::CharacterLength()), and also the three bytes of a
/// surrogate, which become that surrogate; every byte that starts neither
/// becomes U+FFFD, as the engine counts each such byte as a character of its
/// own. Never throws but std::bad_alloc and std::length_error.
template <Utf16Unit Char>
[[nodiscard]] std::basic_string<Char> Utf8ToUtf16(std::string_view text) {
  std::basic_string<Char> utf16;
  utf16.reserve(text.size());
  const auto byte = [&](std::size_t i) -> char32_t { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const char32_t lead = byte(i);
    if (lead < 0x80) {
      utf16 += static_cast<Char>(lead);
      ++i;
      continue;
    }
    const std::size_t length = IsSurrogateAt(text, i) ? 3 : CharacterLength(text, i);
    char32_t point = 0xFFFD;
    if (length == 2) {
      point = ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    } else if (length == 3) {
      point = ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    } else if (length == 4) {
      point = ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
              (byte(i + 3) & 0x3F);
    }
    if (point >= 0x10000) {
      utf16 += static_cast<Char>(0xD800 + ((point - 0x10000) >> 10));
      utf16 += static_cast<Char>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      utf16 += static_cast<Char>(point);
    }
    i += length;
  }
  return utf16;
}

}  // namespace quirkrank::frontend

#endif  // QUIRKRANK_UTF16_H_
