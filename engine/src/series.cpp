#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "quirkrank/engine.h"

namespace quirkrank {
namespace {

constexpr char kQuote = '"';

bool IsBlank(char c) noexcept {
  const auto code = static_cast<unsigned char>(c);
  return code >= 1 && code <= 32;
}

bool EndsUnquotedItem(char c) noexcept { return static_cast<unsigned char>(c) <= 32 || c == ','; }

// Returns the first position from `pos` on that holds a blank or a comma, or
// text.size(). The text holds no NUL, so "blank" is any code up to 32. Series
// of long items are common enough (a pasted column of numbers) that the scan
// looks at eight bytes at a time.
std::size_t FindItemEnd(std::string_view text, std::size_t pos) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    for (; text.size() - pos >= 8; pos += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + pos, sizeof word);
      // Bytes below 33, and bytes equal to a comma: the lowest flagged byte of
      // each mask is exact, which is all that is needed here.
      const std::uint64_t low = (word - kOnes * 33) & ~word & kHighBits;
      const std::uint64_t commaFree = word ^ (kOnes * ',');
      const std::uint64_t comma = (commaFree - kOnes) & ~commaFree & kHighBits;
      if (const std::uint64_t hits = low | comma; hits != 0)
        return pos + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
    }
  }
  while (pos < text.size() && !EndsUnquotedItem(text[pos])) ++pos;
  return pos;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// Reads the quoted item whose opening quote stands at `pos`. Returns the
// position after its closing quote, or text.size() when it has none.
std::size_t ReadQuotedItem(std::string_view text, std::size_t pos, std::string& item) {
  ++pos;
  while (pos < text.size()) {
    const std::size_t quote = text.find(kQuote, pos);
    if (quote == std::string_view::npos) break;
    item.append(text.substr(pos, quote - pos));
    if (quote + 1 < text.size() && text[quote + 1] == kQuote) {
      item += kQuote;
      pos = quote + 2;
    } else {
      return quote + 1;
    }
  }
  if (pos < text.size()) item.append(text.substr(pos));
  return text.size();
}

}  // namespace

std::string NormalizeSeries(std::string_view text) {
  std::string rewritten(text);
  std::replace(rewritten.begin(), rewritten.end(), ' ', ',');
  return rewritten;
}

std::vector<std::string> SplitSeries(std::string_view text) {
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  std::vector<std::string> items;
  std::size_t pos = SkipBlanks(text, 0);
  while (pos < text.size()) {
    std::string& item = items.emplace_back();
    if (text[pos] == kQuote) {
      pos = ReadQuotedItem(text, pos, item);
    } else {
      const std::size_t end = FindItemEnd(text, pos);
      item.assign(text.substr(pos, end - pos));
      pos = end;
    }
    pos = SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == ',') pos = SkipBlanks(text, pos + 1);
  }
  return items;
}

}  // namespace quirkrank
