#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "buffer.h"
#include "parallel.h"
#include "quirkrank/engine.h"
#include "series_cut.h"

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

// Returns how many bytes of `text` are blanks, commas or quotes. The text
// holds no NUL. Texts of millions of items are counted eight bytes at a time.
std::size_t CountSeparators(std::string_view text) noexcept {
  const auto isSeparator = [](char c) { return EndsUnquotedItem(c) || c == kQuote; };
  std::size_t count = 0;
  std::size_t pos = 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101U;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FU;
  constexpr std::uint64_t kHighBits = 0x8080808080808080U;
  // The high bit of every byte that equals `c`, exactly.
  const auto bytesEqual = [](std::uint64_t word, char c) {
    const std::uint64_t diff = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((diff & kLow7) + kLow7) | diff) & kHighBits;
  };
  for (; text.size() - pos >= 8; pos += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + pos, sizeof word);
    // Bytes below 33: high bit clear, and the low seven bits below 33.
    const std::uint64_t low = ~(((word & kLow7) + kOnes * (0x80 - 33)) | word) & kHighBits;
    const std::uint64_t flags = low | bytesEqual(word, ',') | bytesEqual(word, kQuote);
    // One bit a byte; the multiplication sums the eight bytes into the top one.
    count += static_cast<std::size_t>(((flags >> 7) * kOnes) >> 56);
  }
  for (; pos < text.size(); ++pos) count += static_cast<std::size_t>(isSeparator(text[pos]));
  return count;
}

std::size_t SkipBlanks(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

// Reads the quoted item whose opening quote stands at `pos`, handing its
// unquoted text to `append` piece by piece. Returns the position after its
// closing quote, or text.size() when it has none.
template <typename Append>
std::size_t ReadQuotedItem(std::string_view text, std::size_t pos, Append append) {
  ++pos;
  while (pos < text.size()) {
    const std::size_t quote = text.find(kQuote, pos);
    if (quote == std::string_view::npos) break;
    append(text.substr(pos, quote - pos));
    if (quote + 1 < text.size() && text[quote + 1] == kQuote) {
      append(text.substr(quote, 1));
      pos = quote + 2;
    } else {
      return quote + 1;
    }
  }
  if (pos < text.size()) append(text.substr(pos));
  return text.size();
}

// The text up to its first NUL, which ends it for the split.
std::string_view UpToNul(std::string_view text) noexcept {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

// The comma-text split of `text`, which holds no NUL, from `from` on as if
// the text began there; written once for every form of its result. Hands
// every unquoted item to `sink.Plain(item)`, a view into `text`, and every
// quoted one to `sink.BeginQuoted(quotePosition)` followed by
// `sink.AppendQuoted(piece)` for the pieces of its unquoted text.
template <typename Sink>
void CutSeries(std::string_view text, std::size_t from, Sink& sink) {
  std::size_t pos = SkipBlanks(text, from);
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      sink.BeginQuoted(pos);
      pos =
          ReadQuotedItem(text, pos, [&sink](std::string_view piece) { sink.AppendQuoted(piece); });
    } else {
      const std::size_t end = FindItemEnd(text, pos);
      sink.Plain(text.substr(pos, end - pos));
      pos = end;
    }
    pos = SkipBlanks(text, pos);
    if (pos < text.size() && text[pos] == ',') pos = SkipBlanks(text, pos + 1);
  }
}

}  // namespace

bool detail::SeriesCut::IsPieceStart(std::string_view text, std::size_t pos) noexcept {
  if (pos == 0 || pos == text.size() || text[pos - 1] == ',') return true;
  return IsBlank(text[pos - 1]) && !EndsUnquotedItem(text[pos]);
}

std::size_t detail::SeriesCut::NextPieceStart(std::string_view text, std::size_t pos) noexcept {
  while (pos < text.size() && !IsPieceStart(text, pos)) {
    if (EndsUnquotedItem(text[pos - 1])) {
      ++pos;
    } else {
      // Inside an item the next candidate is right after its end.
      pos = FindItemEnd(text, pos);
      if (pos < text.size()) ++pos;
    }
  }
  return pos;
}

std::string NormalizeSeries(std::string_view text) {
  std::string rewritten(text);
  NormalizeSeriesInPlace(rewritten);
  return rewritten;
}

void NormalizeSeriesInPlace(std::span<char> text) {
  constexpr std::size_t kPieceBytes = std::size_t{4} << 20;
  detail::ForEachPiece(text.size(), kPieceBytes, [text](std::size_t begin, std::size_t end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101U;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FU;
    constexpr std::uint64_t kHighBits = 0x8080808080808080U;
    char* const bytes = text.data();
    std::size_t pos = begin;
    for (; end - pos >= 8; pos += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes + pos, sizeof word);
      // The high bit of every byte that is a space, exactly; such a byte
      // turns into a comma by an exclusive or.
      const std::uint64_t diff = word ^ (kOnes * ' ');
      const std::uint64_t spaces = ~(((diff & kLow7) + kLow7) | diff) & kHighBits;
      // A text without spaces, such as a mapped file, is left untouched.
      if (spaces == 0) continue;
      word ^= (spaces >> 7) * static_cast<unsigned char>(' ' ^ ',');
      std::memcpy(bytes + pos, &word, sizeof word);
    }
    for (; pos < end; ++pos)
      if (bytes[pos] == ' ') bytes[pos] = ',';
  });
}

std::vector<std::string> SplitSeries(std::string_view text) {
  struct StringSink {
    std::vector<std::string> items;
    void Plain(std::string_view item) { items.emplace_back(item); }
    void BeginQuoted(std::size_t /*quotePosition*/) { items.emplace_back(); }
    void AppendQuoted(std::string_view piece) { items.back().append(piece); }
  } sink;
  CutSeries(UpToNul(text), 0, sink);
  return std::move(sink.items);
}

SeriesItems::SeriesItems(std::string_view text)
    : SeriesItems(text, std::min(detail::UsableProcessors(),
                                 text.size() / detail::SeriesCut::kPieceBytes)) {}

SeriesItems::SeriesItems(std::string_view text, std::size_t pieces) : text_(text) {
  const std::string_view series = UpToNul(text);
  // A quoted item may hold commas and blanks, so where it ends depends on
  // where it began: the text is only cut in pieces before its first quote.
  std::size_t inPieces = 0;
  if (pieces >= 2) {
    inPieces = series.find(kQuote);
    if (inPieces == std::string_view::npos) inPieces = series.size();
    while (!detail::SeriesCut::IsPieceStart(series, inPieces)) --inPieces;
    CutInPieces(series.substr(0, inPieces), pieces);
  }
  CutRest(series, inPieces);
}

void SeriesItems::CutInPieces(std::string_view series, std::size_t pieces) {
  // Each piece starts where the split may start afresh, at or after its
  // share of the text.
  std::vector<std::size_t> starts{0};
  starts.reserve(pieces + 1);
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    starts.push_back(detail::SeriesCut::NextPieceStart(
        series, std::max(starts.back(), series.size() * piece / pieces)));
  }
  starts.push_back(series.size());
  // First every piece counts its items, then writes their views at its place.
  struct CountSink {
    std::size_t count = 0;
    void Plain(std::string_view /*item*/) { ++count; }
    void BeginQuoted(std::size_t /*quotePosition*/) { ++count; }
    void AppendQuoted(std::string_view /*piece*/) {}
  };
  struct PieceSink {
    std::string_view* next;
    void Plain(std::string_view item) { *next++ = item; }
    // A piece holds no quote; this keeps the count right all the same.
    void BeginQuoted(std::size_t /*quotePosition*/) { *next++ = {}; }
    void AppendQuoted(std::string_view /*piece*/) {}
  };
  std::vector<std::size_t> firstItems(pieces + 1, 0);
  const auto eachPiece = [&](auto cut) {
    detail::ForEachPiece(pieces, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t piece = begin; piece < end; ++piece)
        cut(piece, series.substr(0, starts[piece + 1]), starts[piece]);
    });
  };
  eachPiece([&](std::size_t piece, std::string_view text, std::size_t from) {
    CountSink sink;
    CutSeries(text, from, sink);
    firstItems[piece + 1] = sink.count;
  });
  for (std::size_t piece = 0; piece < pieces; ++piece) firstItems[piece + 1] += firstItems[piece];
  const std::size_t count = firstItems[pieces];
  if (count == 0) return;
  if (!ReserveItems(count)) throw std::bad_alloc();
  eachPiece([&](std::size_t piece, std::string_view text, std::size_t from) {
    PieceSink sink{items_.get() + firstItems[piece]};
    CutSeries(text, from, sink);
  });
  itemCount_ = count;
}

void SeriesItems::CutRest(std::string_view series, std::size_t from) {
  const std::string_view rest = series.substr(from);
  if (rest.empty()) return;
  // Every item owns a byte of its own that is a blank, a comma or a quote,
  // but for the last: the one that ends it, the comma that an empty item
  // stands on, or its opening quote. So room for that many items, asked for
  // at once, is never outgrown, and the pages that stay unused are never
  // touched. Where so much room cannot be had, it grows as needed instead.
  const std::size_t separators = CountSeparators(rest);
  if (separators < std::numeric_limits<std::size_t>::max() - itemCount_ - 1)
    static_cast<void>(ReserveItems(itemCount_ + separators + 1));
  // The buffer grows while quoted items are read, so their views are made
  // once it is complete.
  struct ViewSink {
    SeriesItems& series;
    void Add(std::string_view item) {
      if (series.itemCount_ == series.itemCapacity_) series.GrowItems();
      series.items_[series.itemCount_++] = item;
    }
    void Plain(std::string_view item) { Add(item); }
    void BeginQuoted(std::size_t quotePosition) {
      series.quoted_.push_back({series.itemCount_, quotePosition, series.unquoted_.size()});
      Add({});
    }
    void AppendQuoted(std::string_view piece) {
      series.unquoted_.insert(series.unquoted_.end(), piece.begin(), piece.end());
    }
  } sink{*this};
  CutSeries(series, from, sink);
  for (std::size_t q = 0; q < quoted_.size(); ++q) {
    const std::size_t end = q + 1 < quoted_.size() ? quoted_[q + 1].bufferOffset : unquoted_.size();
    items_[quoted_[q].index] =
        std::string_view(unquoted_.data() + quoted_[q].bufferOffset, end - quoted_[q].bufferOffset);
  }
}

SeriesItems::SeriesItems(SeriesItems&& other) noexcept
    : text_(other.text_),
      items_(std::move(other.items_)),
      itemCount_(std::exchange(other.itemCount_, 0)),
      itemCapacity_(std::exchange(other.itemCapacity_, 0)),
      unquoted_(std::move(other.unquoted_)),
      quoted_(std::move(other.quoted_)) {}

SeriesItems& SeriesItems::operator=(SeriesItems&& other) noexcept {
  text_ = other.text_;
  items_ = std::move(other.items_);
  itemCount_ = std::exchange(other.itemCount_, 0);
  itemCapacity_ = std::exchange(other.itemCapacity_, 0);
  unquoted_ = std::move(other.unquoted_);
  quoted_ = std::move(other.quoted_);
  return *this;
}

SeriesItems::~SeriesItems() = default;

void SeriesItems::FreeBlock::operator()(std::string_view* block) const noexcept {
  std::free(block);
}

bool SeriesItems::ReserveItems(std::size_t capacity) noexcept {
  if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(std::string_view)) return false;
  const std::size_t bytes = capacity * sizeof(std::string_view);
  // string_view is trivially copyable, so realloc may move the views.
  void* block = std::realloc(items_.get(), bytes);
  if (block == nullptr) return false;
  static_cast<void>(items_.release());
  items_.reset(static_cast<std::string_view*>(block));
  itemCapacity_ = capacity;
  // The views are written once from end to end, which huge pages make cheaper.
  detail::AdviseHugePagesWithin(block, bytes);
  return true;
}

void SeriesItems::GrowItems() {
  constexpr std::size_t kFirstCapacity = 64;
  if (!ReserveItems(itemCapacity_ == 0 ? kFirstCapacity : 2 * itemCapacity_))
    throw std::bad_alloc();
}

std::size_t SeriesItems::SourceOffset(std::size_t index) const noexcept {
  const auto quoted = std::lower_bound(
      quoted_.begin(), quoted_.end(), index,
      [](const QuotedItem& item, std::size_t wanted) { return item.index < wanted; });
  if (quoted != quoted_.end() && quoted->index == index) return quoted->sourceOffset;
  return static_cast<std::size_t>(items_[index].data() - text_.data());
}

}  // namespace quirkrank
