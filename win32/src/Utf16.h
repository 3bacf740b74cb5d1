// The one crossing between the system's UTF-16 texts and the UTF-8 texts of
// the engine and the front-end rules.

#ifndef QUIRKRANK_WINDOWS_UTF16_H_
#define QUIRKRANK_WINDOWS_UTF16_H_

#include <string>
#include <string_view>

namespace quirkrank::windows {

/// Takes a UTF-16 text as the system's wide functions give it; returns it in
/// UTF-8, a lone surrogate (which a box may hold) in the three bytes that come
/// back into it (frontend::Utf16ToUtf8()). Never throws but std::bad_alloc
/// and std::length_error.
[[nodiscard]] std::string ToUtf8(std::wstring_view text);

/// Takes a UTF-8 text; returns it in UTF-16 for the system's wide functions.
/// A byte that starts no character becomes U+FFFD (frontend::Utf8ToUtf16()).
/// Never throws but std::bad_alloc and std::length_error.
[[nodiscard]] std::wstring ToUtf16(std::string_view text);

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_UTF16_H_
