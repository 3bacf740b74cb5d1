// Internal: the inputs read in chunks, for inputs larger than memory.

#ifndef QUIRKRANK_CLI_INPUT_CHUNKS_H_
#define QUIRKRANK_CLI_INPUT_CHUNKS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli_error.h"
#include "long_items.h"
#include "quirkrank/engine.h"
#include "records.h"
#include "temporary_file.h"

namespace quirkrank::cli {

/// Where a byte of the text stands: the name of its file as the command line
/// gave it, and its line, counted from 1.
struct TextPlace {
  std::string_view file;
  std::uint64_t line;
};

/// The text of every input, one after another with a line break between two
/// of them (as InputText joins them), handed out in chunks that the series
/// split cuts exactly where it would cut the whole text, and read a second
/// time from its start on request.
///
/// A chunk ends after a separator: a blank or a comma. Outside a quoted item
/// the split of the whole text stands there between two items, in one of two
/// states, which differ only in what a comma does next. Just after a comma
/// (or a space, which becomes one) the split has taken its separator, and a
/// further comma ends an empty item; that is where the split of any text
/// starts. Just after an item, and through the blanks that follow it, a
/// comma is the item's separator and ends no item. So a chunk that starts in
/// the second state is split as a text of its own, but for one empty item at
/// its start when its first character after blanks is a comma: that item the
/// whole text does not have, and the chunk leaves it out (SkipsFirstItem()).
/// Cuts within a run of separators keep every empty item of the run, one
/// chunk after another, so a run of any length takes chunks of the size
/// asked for.
///
/// The one exception is a cut inside a quoted item, which a blank or comma
/// can stand in: the chunk's split then ends the item at the cut, after that
/// blank or comma, which is not a digit. So the item holds a character that
/// is not a digit in either split, the first such one at the same place, and
/// the items before it are the same: the failure the program reports is the
/// same, and nothing after it is looked at.
///
/// A stretch of more than kMostHeldDigits bytes without a separator is no
/// part of any chunk: the chunk before it ends where it begins, after a
/// separator, and the stretch is read through as one item of its own, split
/// as the whole text splits it (a quoted item runs to its closing quote), and
/// handed out as a LongItem: its length, its first digits, the first
/// character in it that is not a digit, and, given a store, its digits kept
/// there. So no chunk is much longer than asked for and no item longer than
/// a record holds ever stands in memory. Where the stretch is not one item of
/// digits the first failure is the item's own (a character that is not a
/// digit, or the NUL that ends it), and nothing after it is looked at.
class InputChunks {
 public:
  /// Where a chunk ends: where the split cuts, long items read through
  /// (above), or wherever it reaches its size, for a reading that cuts the
  /// text into items of its own and holds no item beyond its size.
  enum class Cuts { kAsTheSplit, kAnywhere };

  /// Opens `files` ("-" is standard input). Inputs that cannot be read again
  /// (pipes, terminals) are copied into a file in `spoolFolder` as they are
  /// read the first time. Throws CliError with status kTrouble for a file
  /// that cannot be opened.
  InputChunks(std::span<const std::string> files, std::string spoolFolder,
              Cuts cuts = Cuts::kAsTheSplit);
  ~InputChunks();
  InputChunks(const InputChunks&) = delete;
  InputChunks& operator=(const InputChunks&) = delete;

  /// The total size of the inputs, where every one is a regular file.
  [[nodiscard]] std::optional<std::uint64_t> KnownSize() const noexcept { return knownSize_; }

  /// Where the parts of a chunk come from, what Locate() needs to know of
  /// a chunk once later ones have been read, and whether the chunk's first
  /// item is one that the whole text does not have.
  class ChunkOrigin {
   public:
    [[nodiscard]] bool SkipsFirstItem() const noexcept { return skipsFirstItem_; }

    /// Appends the origin of `next`, the chunk that follows at `at` of the
    /// text this one's chunk began, so that this one becomes the origin of
    /// both chunks joined.
    void Append(const ChunkOrigin& next, std::size_t at);

   private:
    friend class InputChunks;
    std::vector<std::pair<std::size_t, std::uint64_t>> parts_;  // (begin, line) of a source
    std::vector<std::size_t> sources_;
    bool skipsFirstItem_ = false;
  };

  /// An item longer than a chunk holds, read through (see above).
  struct LongItem {
    std::uint64_t digits = 0;
    /// Its first digits, kKeyDigits of them: all that a cut key spells.
    std::string head;
    /// Where the store given to Next() keeps its digits.
    std::uint64_t offset = 0;
    /// The first failure in it, in the first reading; empty when it is all digits.
    std::string failure;
    /// Where it begins, for the failure's message.
    std::string file;
    std::uint64_t line = 0;
    /// The input it stands in, and the hash of its bytes.
    std::size_t source = 0;
    std::uint64_t hash = 0;
  };

  /// The hash of the bytes of one input in a piece.
  struct PartHash {
    std::size_t source;
    std::uint64_t hash;
    friend bool operator==(const PartHash&, const PartHash&) = default;
  };

  /// What Next() hands out: a chunk, or a long item.
  struct Piece {
    std::string text;
    ChunkOrigin origin;
    std::optional<LongItem> longItem;
    /// What the caller knows that the hashes of its bytes must be.
    std::vector<PartHash> expected;
  };

  /// The hashes of `piece`'s bytes, one for each input that it holds bytes
  /// of, in order: a chunk's text as Next() gave it, or the bytes of a long
  /// item. The same bytes cut into the same pieces give the same hashes.
  [[nodiscard]] static std::vector<PartHash> HashesOf(const Piece& piece);
  /// The hashes of a chunk's `text`, whose origin is `origin`.
  [[nodiscard]] static std::vector<PartHash> HashesOf(std::string_view text,
                                                      const ChunkOrigin& origin);

  /// The failure of a reading that found the bytes of input `source`
  /// changed: "NAME: file changed while it was being read".
  [[nodiscard]] CliError Changed(std::size_t source) const;

  /// Makes sure that no file has changed since it was opened, as far as its
  /// size and the time of its last change tell; throws Changed() for the
  /// first one that has. A reading that gave the same pieces both times,
  /// each with the same hashes, and after which no file has changed, read
  /// the same bytes both times.
  void CheckUnchanged() const;

  /// The first digits of an item that a cut key spells at most: every digit
  /// spells three letters or more.
  static constexpr std::size_t kKeyDigits = 333;

  /// Reads the next piece into `piece`: a chunk of at least `size` bytes, or
  /// the rest of the text (a chunk ends at the first cut from `size` on),
  /// or a long item, whose digits go into `store` where there is one.
  /// Returns false when the text has ended. Throws CliError naming the file
  /// when a read fails, and what the store throws.
  bool Next(std::size_t size, Piece& piece, LongItemStore* store = nullptr);

  /// The bytes read so far in this reading.
  [[nodiscard]] std::uint64_t BytesRead() const noexcept { return bytesRead_; }

  /// Where the byte at `offset` of `chunk`, whose origin is `origin`, stands.
  /// Only reads the inputs' names, so that a thread may call it while
  /// another reads on.
  [[nodiscard]] TextPlace Locate(const ChunkOrigin& origin, std::string_view chunk,
                                 std::size_t offset) const;

  /// Starts the reading again from the start of the text.
  void Rewind();

 private:
  struct Source;
  // Where the chunk's parts come from: from `begin` on, the source's line `line`.
  struct Part {
    std::size_t source;
    std::size_t begin;
    std::uint64_t line;
  };

  std::size_t ReadSome(char* into, std::size_t room);
  bool ReadOn(std::string& chunk, std::size_t size);
  std::size_t ReadFromSource(std::string& chunk, std::size_t room);
  void CarryFrom(std::string& chunk, std::size_t cut);
  ChunkOrigin OriginOf(std::string_view chunk) const;
  TextPlace PlaceOf(std::string_view chunk, std::size_t offset) const;
  void ReadLongItem(std::string& chunk, LongItem& item, LongItemStore* store);

  std::vector<std::unique_ptr<Source>> sources_;
  std::string spoolFolder_;
  Cuts cuts_;
  std::optional<std::uint64_t> knownSize_;
  bool secondReading_ = false;
  std::size_t current_ = 0;       // the source being read
  bool separatorDue_ = false;     // a line break goes between two sources
  std::string carry_;             // read beyond the last cut
  std::vector<Part> parts_;       // of the last chunk
  std::vector<Part> carryParts_;  // of carry_
  // Whether the last chunk, and the carry, start just after an item.
  bool startsAfterItem_ = false;
  bool carryStartsAfterItem_ = false;
  std::uint64_t bytesRead_ = 0;
  bool ended_ = false;
};

/// The failure for a character that is not a digit: "FILE:LINE: " and the
/// engine's message, `message`, status kBadCharacter.
[[nodiscard]] CliError BadCharacter(const TextPlace& place, std::string_view message);

/// The items of a chunk, as the whole text's split gives them: the chunk's
/// own split, after its spaces became commas, without the first item where
/// the chunk skips it.
struct ChunkItems {
  /// Rewrites `chunk` in place and cuts it.
  ChunkItems(std::string& chunk, const InputChunks::ChunkOrigin& origin);
  /// Where the item at `index` of `items` begins in the chunk.
  [[nodiscard]] std::size_t SourceOffset(std::size_t index) const noexcept {
    return series.SourceOffset(index + skipped);
  }
  quirkrank::SeriesItems series;
  std::size_t skipped;
  std::span<const std::string_view> items;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_INPUT_CHUNKS_H_
