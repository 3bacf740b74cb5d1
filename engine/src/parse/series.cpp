#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "parse/series_cut.h"
#include "quirkrank/engine.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"
#include "tuning.h"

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

constexpr std::uint64_t kOnes = 0x0101010101010101U;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FU;
constexpr std::uint64_t kHighBits = 0x8080808080808080U;

// Eight bytes of a text, the first in the lowest byte of the word, on any
// machine.
std::uint64_t LoadWord(const char* bytes) noexcept {
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, sizeof word);
  } else {
    for (std::size_t i = 0; i < 8; ++i)
      word |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  return word;
}

// The high bit of every byte of `word` that equals `c`, exactly.
constexpr std::uint64_t BytesEqual(std::uint64_t word, char c) noexcept {
  const std::uint64_t diff = word ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((diff & kLow7) + kLow7) | diff) & kHighBits;
}

// How many bytes of a word have their high bit set in `flags`, which holds
// no other bits: the multiplication sums the eight bytes into the top one.
constexpr std::size_t CountBytes(std::uint64_t flags) noexcept {
  return static_cast<std::size_t>(((flags >> 7) * kOnes) >> 56);
}

// The high bit of every byte of `word` below 33, exactly: high bit clear,
// and the low seven bits below 33.
constexpr std::uint64_t BytesBelow33(std::uint64_t word) noexcept {
  return ~(((word & kLow7) + kOnes * (0x80 - 33)) | word) & kHighBits;
}

// The text up to its first NUL, which ends it for the split.
std::string_view UpToNul(std::string_view text) noexcept {
  return text.substr(0, std::min(text.find('\0'), text.size()));
}

// The part of a text before its first NUL, and how many of its bytes are
// blanks, commas or quotes.
struct SeparatorCount {
  std::size_t length;
  std::size_t separators;
};

// Counts the separators of `text` up to its first NUL, in the same pass that
// looks for one (where memchr is no instruction of its own, as in
// WebAssembly, a pass of its own would cost a good part of the cut). The
// pass does not stop at a NUL, which would keep a compiler from making a
// vector loop of it: a text that holds one, which is rare, is counted again
// up to it. Texts of millions of items are counted eight bytes at a time.
SeparatorCount CountSeparatorsUpToNul(std::string_view text) noexcept {
  const auto isSeparator = [](char c) { return EndsUnquotedItem(c) || c == kQuote; };
  std::size_t count = 0;
  std::uint64_t nuls = 0;
  std::size_t pos = 0;
  for (; text.size() - pos >= 8; pos += 8) {
    const std::uint64_t word = LoadWord(text.data() + pos);
    // The high bit of some byte when any byte is a NUL.
    nuls |= (word - kOnes) & ~word;
    const std::uint64_t flags =
        BytesBelow33(word) | BytesEqual(word, ',') | BytesEqual(word, kQuote);
    count += CountBytes(flags);
  }
  for (; pos < text.size(); ++pos) {
    nuls |= text[pos] == '\0' ? kHighBits : 0;
    count += static_cast<std::size_t>(isSeparator(text[pos]));
  }
  if ((nuls & kHighBits) == 0) return {text.size(), count};
  return CountSeparatorsUpToNul(UpToNul(text));
}

// What eight bytes of a piece of a series hold: the high bit of every byte
// that begins an item, that follows the last character of an item, and that
// is a comma standing for an empty item.
struct PieceBytes {
  std::uint64_t starts;
  std::uint64_t ends;
  std::uint64_t empties;
};

// Reads a piece of a series that holds no quote and no NUL, and that begins
// where the split may start afresh, eight bytes at a time, from the first to
// the last. The split's rules come down to this there: every byte is a
// blank, a comma or a character of an item; an item begins at each
// character after a byte that is none, and ends at the next byte that is
// none; and a comma stands for an empty item when the last byte before it
// that is no blank is a comma, or when there is none in the piece.
class PieceScanner {
 public:
  PieceScanner(std::string_view text, std::size_t from) noexcept : text_(text), from_(from) {}

  /// What the eight bytes `word` hold, which stand at `pos` of the text.
  PieceBytes Next(std::uint64_t word, std::size_t pos) noexcept {
    const std::uint64_t blanks = BytesBelow33(word);
    const std::uint64_t commas = BytesEqual(word, ',');
    const std::uint64_t characters = ~(blanks | commas) & kHighBits;
    // The same of the byte before each, the last of the previous eight first.
    const std::uint64_t characterBefore = (characters << 8) | (characters_ >> 56);
    const std::uint64_t commaBefore = (commas << 8) | (commas_ >> 56);
    const std::uint64_t blankBefore = (blanks << 8) | (blanks_ >> 56);
    characters_ = characters;
    commas_ = commas;
    blanks_ = blanks;
    PieceBytes bytes{characters & ~characterBefore, characterBefore & ~characters,
                     commas & commaBefore};
    // A comma after blanks is rare enough to look behind them.
    for (std::uint64_t late = commas & blankBefore; late != 0; late &= late - 1) {
      std::size_t before = pos + static_cast<std::size_t>(std::countr_zero(late)) / 8;
      while (before > from_ && IsBlank(text_[before - 1])) --before;
      if (before == from_ || text_[before - 1] == ',') bytes.empties |= late & (~late + 1);
    }
    return bytes;
  }

 private:
  std::string_view text_;
  std::size_t from_;
  // The bytes before the piece read as a comma: one at its start stands for
  // an empty item.
  std::uint64_t characters_ = 0;
  std::uint64_t commas_ = std::uint64_t{0x80} << 56;
  std::uint64_t blanks_ = 0;
};

// Hands `take(bytes, pos)` what every eight bytes of the piece [from, to) of
// `text` hold, then what the rest holds, followed by blanks, which end its
// last item.
template <typename Take>
void ScanPiece(std::string_view text, std::size_t from, std::size_t to, Take take) {
  PieceScanner scanner(text, from);
  std::size_t pos = from;
  for (; to - pos >= 8; pos += 8) take(scanner.Next(LoadWord(text.data() + pos), pos), pos);
  char rest[8];
  std::memset(rest, '\n', sizeof rest);
  std::memcpy(rest, text.data() + pos, to - pos);
  take(scanner.Next(LoadWord(rest), pos), pos);
}

// How many items the piece [from, to) of `text` holds; see PieceScanner.
std::size_t CountPieceItems(std::string_view text, std::size_t from, std::size_t to) noexcept {
  std::size_t count = 0;
  ScanPiece(text, from, to, [&count](const PieceBytes& bytes, std::size_t /*pos*/) {
    count += CountBytes(bytes.starts | bytes.empties);
  });
  return count;
}

// Writes the views of the items of the piece [from, to) of `text` from
// `items` on, as many as CountPieceItems() counts; see PieceScanner.
void CutPiece(std::string_view text, std::size_t from, std::size_t to,
              std::string_view* items) noexcept {
  const char* const bytes = text.data();
  const char* itemStart = bytes + from;
  ScanPiece(text, from, to, [&](const PieceBytes& found, std::size_t pos) {
    for (std::uint64_t events = found.starts | found.ends | found.empties; events != 0;
         events &= events - 1) {
      const std::uint64_t event = events & (~events + 1);
      const char* const at = bytes + pos + static_cast<std::size_t>(std::countr_zero(events)) / 8;
      if ((found.starts & event) != 0) {
        itemStart = at;
      } else if ((found.ends & event) != 0) {
        *items++ = std::string_view(itemStart, static_cast<std::size_t>(at - itemStart));
      } else {
        *items++ = std::string_view(at, 0);
      }
    }
  });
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
  platform::ForEachPiece(
      text.size(), detail::kNormalizedBytesPerPiece, [text](std::size_t begin, std::size_t end) {
        char* const bytes = text.data();
        constexpr std::size_t kStretch = 256;
        // A file of numbers often holds no space at all, and is only looked at;
        // from each space that memchr finds, a stretch of words is rewritten,
        // only where it holds spaces.
        for (std::size_t pos = begin; pos < end;) {
          const void* space = std::memchr(bytes + pos, ' ', end - pos);
          if (space == nullptr) break;
          pos = static_cast<std::size_t>(static_cast<const char*>(space) - bytes);
          const std::size_t stretchEnd = end - pos > kStretch ? pos + kStretch : end;
          for (; stretchEnd - pos >= 8; pos += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + pos, sizeof word);
            // Any byte order: a space turns into a comma by an exclusive or.
            const std::uint64_t spaces = BytesEqual(word, ' ');
            if (spaces == 0) continue;
            word ^= (spaces >> 7) * static_cast<unsigned char>(' ' ^ ',');
            std::memcpy(bytes + pos, &word, sizeof word);
          }
          for (; pos < stretchEnd; ++pos)
            if (bytes[pos] == ' ') bytes[pos] = ',';
        }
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
    : parts_(text,
             std::min(platform::UsableProcessors(), text.size() / detail::SeriesCut::kPieceBytes),
             true) {}

namespace detail {

SeriesParts::SeriesParts(std::string_view text, std::size_t pieces, bool onThreads) : text_(text) {
  if (pieces >= 2) {
    CutInPieces(text, pieces, onThreads);
  } else {
    CutRest(text, 0);
  }
}

void SeriesParts::CutInPieces(std::string_view text, std::size_t pieces, bool onThreads) {
  // Each piece starts where the split may start afresh, at or after its
  // share of the text.
  std::vector<std::size_t> starts{0};
  starts.reserve(pieces + 1);
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    starts.push_back(
        SeriesCut::NextPieceStart(text, std::max(starts.back(), text.size() * piece / pieces)));
  }
  starts.push_back(text.size());

  // First every piece looks for a NUL, which ends the text, and for a
  // quote: a quoted item may hold commas and blanks, so where it ends
  // depends on where it began, and the text from the last place before it
  // where a piece may start is cut on this thread, after the pieces. Up to
  // there every piece counts its items, then writes their views at its place.
  struct Piece {
    std::size_t end;    // where its part of the items' text ends
    std::size_t stop;   // where its first NUL or quote stands, or npos
    std::size_t items;  // how many items it holds, then the place of its first
  };
  std::vector<Piece> found(pieces);
  const auto eachPiece = [onThreads](std::size_t count, auto work) {
    platform::ForEachPiece(count, onThreads ? 1 : count + 1,
                           [&work](std::size_t begin, std::size_t end) {
                             for (std::size_t piece = begin; piece < end; ++piece) work(piece);
                           });
  };
  eachPiece(pieces, [&](std::size_t piece) {
    const std::size_t begin = starts[piece];
    std::size_t end = starts[piece + 1];
    std::size_t stop = std::string_view::npos;
    if (const void* quote = std::memchr(text.data() + begin, kQuote, end - begin)) {
      stop = static_cast<std::size_t>(static_cast<const char*>(quote) - text.data());
    }
    if (const void* nul = std::memchr(text.data() + begin, '\0', std::min(stop, end) - begin)) {
      stop = end = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    } else if (stop != std::string_view::npos) {
      for (end = stop; end > begin && !SeriesCut::IsPieceStart(text, end);) --end;
    }
    found[piece] = {end, stop, CountPieceItems(text, begin, end)};
  });
  std::size_t used = 0;
  std::size_t count = 0;
  while (used < pieces) {
    Piece& piece = found[used++];
    count += std::exchange(piece.items, count);
    if (piece.stop != std::string_view::npos) break;
  }
  if (count > 0) {
    if (!ReserveItems(count)) throw std::bad_alloc();
    eachPiece(used, [&](std::size_t piece) {
      CutPiece(text, starts[piece], found[piece].end, items_.get() + found[piece].items);
    });
    itemCount_ = count;
  }

  const Piece& last = found[used - 1];
  if (last.stop == std::string_view::npos || text[last.stop] == '\0') {
    splitLength_ = last.end;
    return;
  }
  splitLength_ = last.stop + UpToNul(text.substr(last.stop)).size();
  CutRest(text.substr(0, splitLength_), last.end);
}

// Cuts the items of `text` from `from` on, up to its first NUL, where the
// split ends, as splitLength_ then tells.
void SeriesParts::CutRest(std::string_view text, std::size_t from) {
  const SeparatorCount counted = CountSeparatorsUpToNul(text.substr(from));
  splitLength_ = from + counted.length;
  const std::string_view series = text.substr(0, splitLength_);
  if (counted.length == 0) return;
  // Every item owns a byte of its own that is a blank, a comma or a quote,
  // but for the last: the one that ends it, the comma that an empty item
  // stands on, or its opening quote. So room for that many items, asked for
  // at once, is never outgrown, and the pages that stay unused are never
  // touched. Where so much room cannot be had, it grows as needed instead.
  const std::size_t separators = counted.separators;
  if (separators < std::numeric_limits<std::size_t>::max() - itemCount_ - 1)
    static_cast<void>(ReserveItems(itemCount_ + separators + 1));
  // The buffer grows while quoted items are read, so their views are made
  // once it is complete.
  struct ViewSink {
    SeriesParts& series;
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

SeriesParts::SeriesParts(SeriesParts&& other) noexcept
    : text_(other.text_),
      splitLength_(other.splitLength_),
      items_(std::move(other.items_)),
      itemCount_(std::exchange(other.itemCount_, 0)),
      itemCapacity_(std::exchange(other.itemCapacity_, 0)),
      unquoted_(std::move(other.unquoted_)),
      quoted_(std::move(other.quoted_)) {}

SeriesParts& SeriesParts::operator=(SeriesParts&& other) noexcept {
  text_ = other.text_;
  splitLength_ = other.splitLength_;
  items_ = std::move(other.items_);
  itemCount_ = std::exchange(other.itemCount_, 0);
  itemCapacity_ = std::exchange(other.itemCapacity_, 0);
  unquoted_ = std::move(other.unquoted_);
  quoted_ = std::move(other.quoted_);
  return *this;
}

SeriesParts::~SeriesParts() = default;

void SeriesParts::FreeBlock::operator()(std::string_view* block) const noexcept {
  std::free(block);
}

bool SeriesParts::ReserveItems(std::size_t capacity) noexcept {
  if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(std::string_view)) return false;
  const std::size_t bytes = capacity * sizeof(std::string_view);
  // string_view is trivially copyable, so realloc may move the views.
  void* block = std::realloc(items_.get(), bytes);
  if (block == nullptr) return false;
  static_cast<void>(items_.release());
  items_.reset(static_cast<std::string_view*>(block));
  itemCapacity_ = capacity;
  // The views are written once from end to end, which huge pages make cheaper.
  platform::AdviseHugePagesWithin(block, bytes);
  return true;
}

void SeriesParts::GrowItems() {
  constexpr std::size_t kFirstCapacity = 64;
  if (!ReserveItems(itemCapacity_ == 0 ? kFirstCapacity : 2 * itemCapacity_))
    throw std::bad_alloc();
}

std::size_t SeriesParts::SourceOffset(std::size_t index) const noexcept {
  const auto quoted = std::lower_bound(
      quoted_.begin(), quoted_.end(), index,
      [](const QuotedItem& item, std::size_t wanted) { return item.index < wanted; });
  if (quoted != quoted_.end() && quoted->index == index) return quoted->sourceOffset;
  return static_cast<std::size_t>(items_[index].data() - text_.data());
}

}  // namespace detail

}  // namespace quirkrank
