// quirkRank's one rule for what a character of a UTF-8 text is, which the
// engine's messages and every front end's texts follow alike.

#ifndef QUIRKRANK_CHARACTERS_H_
#define QUIRKRANK_CHARACTERS_H_

#include <cstddef>
#include <string_view>

namespace quirkrank {

/// The length in bytes of the character that starts at `pos` of the UTF-8
/// text `text`: the length of the well-formed sequence that starts there,
/// or 1 for a byte that starts none, which counts as a character of its own.
///
/// Well-formed sequences are those of the Unicode standard's table 3-7: the
/// second byte's range depends on the first, which rules out overlong forms,
/// surrogates and code points beyond U+10FFFF, and a sequence cut short by
/// the end of the text or by a byte that does not continue it is none.
/// `pos` must be below text.size(). Never throws.
[[nodiscard]] constexpr std::size_t CharacterLength(std::string_view text,
                                                    std::size_t pos) noexcept {
  const auto byteIn = [&](std::size_t at, unsigned char lo, unsigned char hi) {
    if (pos + at >= text.size()) return false;
    const auto c = static_cast<unsigned char>(text[pos + at]);
    return c >= lo && c <= hi;
  };
  const auto continues = [&](std::size_t at) { return byteIn(at, 0x80, 0xBF); };
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1) ? 2 : 1;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    const unsigned char hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    return byteIn(1, lo, hi) && continues(2) ? 3 : 1;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
    const unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing beyond U+10FFFF
    return byteIn(1, lo, hi) && continues(2) && continues(3) ? 4 : 1;
  }
  return 1;
}

}  // namespace quirkrank

#endif  // QUIRKRANK_CHARACTERS_H_
