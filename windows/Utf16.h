// The one crossing between the system's UTF-16 texts and the UTF-8 texts of
// the engine and the front-end rules.

#ifndef QUIRKRANK_WINDOWS_UTF16_H_
#define QUIRKRANK_WINDOWS_UTF16_H_

#include <string>
#include <string_view>

namespace quirkrank::windows {

/// Takes a UTF-16 text as the system's wide functions give it; returns it in
/// UTF-8. A lone surrogate, which no UTF-8 text can hold, becomes U+FFFD.
/// Throws std::length_error for a text beyond the system's int lengths, else
/// only std::bad_alloc.
[[nodiscard]] std::string ToUtf8(std::wstring_view text);

/// Takes a UTF-8 text; returns it in UTF-16 for the system's wide functions.
/// A byte that starts no well-formed character becomes U+FFFD. Throws
/// std::length_error for a text beyond the system's int lengths, else only
/// std::bad_alloc.
[[nodiscard]] std::wstring ToUtf16(std::string_view text);

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_UTF16_H_
