#include "check_order.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "hash_log.h"
#include "input_chunks.h"
#include "quirkrank/characters.h"
#include "quirkrank/engine.h"
#include "records.h"

namespace quirkrank::cli {
namespace {

// The longest item that the check holds whole; of a longer one it holds as
// many first bytes and reads the rest through.
constexpr std::size_t kHeldItemBytes = kMostHeldDigits;

// Hands every item of the inputs as the program writes them (one a line with
// `lines`, or else each followed by a space, on lines as the result box
// shows them; a line break ends the last item of a line that has no space
// after it) to `visitor`: visitor.Whole(item, place) for an item of at most
// kHeldItemBytes, and for a longer one visitor.Head(head, place) with its
// first kHeldItemBytes, then visitor.Rest(bytes) for the rest in pieces and
// visitor.End(); `place()` says where the item begins. Stops when
// visitor.Done(). The chunks of the first reading (`log` empty) have their
// hashes kept in `log`, those of the second are held against them; the
// reading shows on `progress` as the phase `phase`.
template <typename Visitor>
void ForEachWrittenItem(InputChunks& input, std::size_t chunkBytes, bool lines, Progress* progress,
                        const char* phase, HashLog& log, bool first, Visitor& visitor) {
  InputChunks::Piece piece;
  const std::string& chunk = piece.text;
  std::string held;      // the item being read, or its first bytes
  bool reading = false;  // an item is being read
  bool beyond = false;   // it is longer than what is held of it
  std::string heldFile;  // where it begins, once it goes on in a later chunk
  std::uint64_t heldLine = 0;
  std::size_t heldAt = 0;  // where it begins in this chunk
  bool inThisChunk = false;
  const auto place = [&]() -> TextPlace {
    if (inThisChunk) return input.Locate(piece.origin, chunk, heldAt);
    return {heldFile, heldLine};
  };
  const auto take = [&](std::string_view bytes) {
    if (beyond) {
      visitor.Rest(bytes);
      return;
    }
    if (held.size() + bytes.size() <= kHeldItemBytes) {
      held.append(bytes);
      return;
    }
    const std::size_t taken = kHeldItemBytes - held.size();
    held.append(bytes.substr(0, taken));
    visitor.Head(std::string_view(held), place);
    beyond = true;
    visitor.Rest(bytes.substr(taken));
  };
  const auto end = [&] {
    if (beyond)
      visitor.End();
    else
      visitor.Whole(std::string_view(held), place);
  };
  const char* const ends = lines ? "\n" : " \n";
  std::uint64_t items = 0;
  while (!visitor.Done() && input.Next(chunkBytes, piece)) {
    if (progress) progress->Show(phase, input.BytesRead(), input.KnownSize());
    if (first) {
      log.Append(InputChunks::HashesOf(piece), 0);
    } else {
      if (!log.Next(piece.expected, items)) throw input.Changed(0);
      CheckHashes(input, piece);
    }
    const std::string_view text(chunk);
    inThisChunk = false;
    for (std::size_t begin = 0; !visitor.Done();) {
      const std::size_t stop = text.find_first_of(ends, begin);
      if (!reading) {
        reading = true;
        beyond = false;
        held.clear();
        inThisChunk = true;
        heldAt = begin;
      }
      take(text.substr(begin,
                       stop == std::string_view::npos ? std::string_view::npos : stop - begin));
      if (stop == std::string_view::npos) break;
      if (lines || text[stop] == ' ' || beyond || !held.empty()) end();
      reading = false;
      begin = stop + 1;
      if (begin == text.size()) break;
    }
    if (reading && inThisChunk) {
      // The item goes on in the next chunk: where it begins is known now.
      const TextPlace where = input.Locate(piece.origin, chunk, heldAt);
      heldFile = where.file;
      heldLine = where.line;
      inThisChunk = false;
    }
  }
  if (reading && (beyond || !held.empty()) && !visitor.Done()) end();
}

// The first reading: the compared length, and the first character that is
// not a digit, which ends the reading.
class LengthFinder {
 public:
  [[nodiscard]] bool Done() const noexcept { return false; }
  template <typename Place>
  void Whole(std::string_view item, const Place& place) {
    try {
      compareLength = std::min(compareLength, quirkrank::CompareLengthOf(std::span(&item, 1)));
    } catch (const quirkrank::EConvertError& error) {
      throw BadCharacter(place(), error.what());
    }
  }
  template <typename Place>
  void Head(std::string_view head, const Place& place) {
    const TextPlace where = place();
    file_ = where.file;
    line_ = where.line;
    bad_.clear();
    Whole(head, [&] { return TextPlace{file_, line_}; });
  }
  void Rest(std::string_view bytes) {
    // The first byte that is not a digit, and those that may follow it in
    // its character.
    if (bad_.empty()) {
      const auto found =
          std::find_if(bytes.begin(), bytes.end(), [](char c) { return c < '0' || c > '9'; });
      if (found == bytes.end()) return;
      bytes.remove_prefix(static_cast<std::size_t>(found - bytes.begin()));
    }
    bad_.append(bytes.substr(0, 4 - std::min<std::size_t>(bad_.size(), 4)));
  }
  void End() {
    if (bad_.empty()) return;
    throw BadCharacter({file_, line_},
                       quirkrank::EConvertError(bad_.substr(0, CharacterLength(bad_, 0))).what());
  }

  std::size_t compareLength = quirkrank::MaxCompareLength;

 private:
  std::string file_;
  std::uint64_t line_ = 0;
  std::string bad_;
};

// The second reading: every cut key against the one before it, until the
// first that orders before it, whose message goes to `report` as it is read.
class OrderChecker {
 public:
  OrderChecker(std::size_t compareLength, const std::collate<char>& collate,
               const std::function<void(std::string_view)>& report)
      : compareLength_(compareLength), collate_(collate), report_(report) {}

  [[nodiscard]] bool Done() const noexcept { return found_ && !reporting_; }
  [[nodiscard]] bool Found() const noexcept { return found_; }

  template <typename Place>
  void Whole(std::string_view item, const Place& place) {
    if (Disordered(item)) {
      Report(item, place);
      found_ = true;
    }
  }
  template <typename Place>
  void Head(std::string_view head, const Place& place) {
    if (!Disordered(head)) return;
    Report(head, place);
    found_ = reporting_ = true;
  }
  void Rest(std::string_view bytes) {
    if (reporting_) report_(bytes);
  }
  void End() { reporting_ = false; }

 private:
  bool Disordered(std::string_view item) {
    current_.clear();
    quirkrank::AppendKeyPrefix(item, compareLength_, current_);
    const bool disordered =
        !first_ && current_ != previous_ &&
        collate_.compare(previous_.data(), previous_.data() + previous_.size(), current_.data(),
                         current_.data() + current_.size()) > 0;
    previous_.swap(current_);
    first_ = false;
    return disordered;
  }
  template <typename Place>
  void Report(std::string_view item, const Place& place) {
    const TextPlace where = place();
    report_(std::string(where.file) + ":" + std::to_string(where.line) + ": disorder: ");
    report_(item);
  }

  std::size_t compareLength_;
  const std::collate<char>& collate_;
  const std::function<void(std::string_view)>& report_;
  std::string previous_;
  std::string current_;
  bool first_ = true;
  bool found_ = false;
  bool reporting_ = false;
};

}  // namespace

bool CheckOrder(const Request& request, const std::locale& collation,
                const std::function<void(std::string_view)>& report) {
  const std::collate<char>& collate = std::use_facet<std::collate<char>>(collation);
  const std::size_t chunkBytes = request.plan.checkedBytes;
  InputChunks input(request.files, request.temporaryFolder, InputChunks::Cuts::kAnywhere);
  HashLog log(request.temporaryFolder, request.plan.bufferBytes);
  LengthFinder lengths;
  ForEachWrittenItem(input, chunkBytes, request.lines, request.progress, "reading", log, true,
                     lengths);
  input.Rewind();
  log.Rewind();
  OrderChecker checker(lengths.compareLength, collate, report);
  ForEachWrittenItem(input, chunkBytes, request.lines, request.progress, "checking", log, false,
                     checker);
  // The items read up to the first out of order were held against the
  // first reading's chunk by chunk; reading them all tells a file that
  // changed since.
  if (!checker.Found()) CheckReadingEnded(input, log);
  if (request.progress) request.progress->Clear();
  return !checker.Found();
}

}  // namespace quirkrank::cli
