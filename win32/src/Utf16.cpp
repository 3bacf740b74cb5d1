/*
 * Converts text between UTF-16 and UTF-8 by forwarding to the front end's shared conversions.
 */
#include "Utf16.h"

#include <quirkrank/utf16.h>

namespace quirkrank::windows {

std::string ToUtf8(std::wstring_view text) { return frontend::Utf16ToUtf8(text); }

std::wstring ToUtf16(std::string_view text) { return frontend::Utf8ToUtf16<wchar_t>(text); }

}  // namespace quirkrank::windows
