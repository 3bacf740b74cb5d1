#include "input_chunks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cli_error.h"
#include "content_hash.h"
#include "quirkrank/characters.h"
#include "quirkrank/engine.h"

namespace quirkrank::cli {
namespace {

// The split's separators: the blanks, codes 1 to 32, and the comma. A
// space becomes a comma before the split; the other blanks stay blanks.
bool IsSeparator(char c) noexcept { return (c >= 1 && c <= 32) || c == ','; }
bool IsComma(char c) noexcept { return c == ',' || c == ' '; }
bool IsBlankOnly(char c) noexcept { return c >= 1 && c < 32; }

// Whether the split of the whole text stands just after an item at `cut` of
// `chunk`, a place after a separator: see InputChunks. The chunk starts
// after an item when `startsAfterItem`.
bool AfterItemAt(std::string_view chunk, std::size_t cut, bool startsAfterItem) noexcept {
  for (std::size_t at = cut; at > 0; --at)
    if (!IsBlankOnly(chunk[at - 1])) return !IsComma(chunk[at - 1]);
  return startsAfterItem;
}

// Each read asks for at least this much.
constexpr std::size_t kLeastRead = std::size_t{64} << 10;

// The line breaks in `text`: counted in bytes, 255 bytes at most to a
// count, which compilers turn into vector compares.
std::uint64_t LineBreaks(std::string_view text) noexcept {
  std::uint64_t breaks = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.size(), at + 255);
    unsigned char counted = 0;
    for (; at < end; ++at) counted = static_cast<unsigned char>(counted + (text[at] == '\n'));
    breaks += counted;
  }
  return breaks;
}

}  // namespace

struct InputChunks::Source {
  std::string name;
  int fd = -1;
  bool owned = false;
  bool regular = false;
  off_t start = 0;             // where a regular file was read from
  struct stat opened {};       // what fstat said of a regular file at first
  std::uint64_t length = 0;    // the bytes the first reading found
  std::uint64_t position = 0;  // read so far in this reading
  bool done = false;
  std::optional<TemporaryFile> spool;  // what a pipe gave, for the second reading
};

InputChunks::InputChunks(std::span<const std::string> files, std::string spoolFolder, Cuts cuts)
    : spoolFolder_(std::move(spoolFolder)), cuts_(cuts) {
  std::uint64_t known = 0;
  bool allKnown = true;
  for (const std::string& name : files) {
    auto source = std::make_unique<Source>();
    source->name = name;
    source->fd = STDIN_FILENO;
    if (name != "-") {
      source->fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (source->fd < 0) throw SystemError(name, errno);
      source->owned = true;
    }
    struct stat status {};
    if (fstat(source->fd, &status) == 0 && S_ISREG(status.st_mode)) {
      source->opened = status;
      source->start = lseek(source->fd, 0, SEEK_CUR);
      source->regular = source->start >= 0;
      if (source->regular && status.st_size > source->start)
        known += static_cast<std::uint64_t>(status.st_size - source->start);
    }
    allKnown &= source->regular;
    sources_.push_back(std::move(source));
  }
  if (allKnown) knownSize_ = known + (files.empty() ? 0 : files.size() - 1);
}

InputChunks::~InputChunks() {
  for (const auto& source : sources_)
    if (source->owned) close(source->fd);
}

void InputChunks::Rewind() {
  secondReading_ = true;
  current_ = 0;
  separatorDue_ = false;
  carry_.clear();
  carryParts_.clear();
  parts_.clear();
  startsAfterItem_ = false;
  carryStartsAfterItem_ = false;
  bytesRead_ = 0;
  ended_ = false;
  for (const auto& source : sources_) {
    source->position = 0;
    source->done = false;
  }
}

std::size_t InputChunks::ReadSome(char* into, std::size_t room) {
  Source& source = *sources_[current_];
  if (secondReading_) {
    const std::uint64_t left = source.length - source.position;
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(room, left));
    if (wanted == 0) return 0;
    if (source.spool) {
      const std::size_t count = source.spool->ReadAt(source.position, into, wanted);
      if (count == 0) throw SystemError(spoolFolder_, EIO);
      return count;
    }
    for (;;) {
      const ssize_t count =
          pread(source.fd, into, wanted, source.start + static_cast<off_t>(source.position));
      if (count > 0) return static_cast<std::size_t>(count);
      if (count == 0) throw Changed(current_);  // the file shrank in between
      if (errno != EINTR) throw SystemError(source.name, errno);
    }
  }
  for (;;) {
    const ssize_t count = read(source.fd, into, std::min<std::size_t>(room, 0x7FFFF000));
    if (count >= 0) {
      if (count > 0 && !source.regular) {
        if (!source.spool) source.spool.emplace(spoolFolder_);
        source.spool->WriteAt(source.position,
                              std::string_view(into, static_cast<std::size_t>(count)));
      }
      return static_cast<std::size_t>(count);
    }
    if (errno != EINTR) throw SystemError(source.name, errno);
  }
}

bool InputChunks::Next(std::size_t size, Piece& piece, LongItemStore* store) {
  std::string& chunk = piece.text;
  chunk.clear();
  chunk.swap(carry_);
  // Room for the whole chunk at once, so that reading on moves no byte, as
  // far as the input's known size tells that it holds so much.
  if (knownSize_ && *knownSize_ > bytesRead_)
    chunk.reserve(
        chunk.size() +
        static_cast<std::size_t>(std::min<std::uint64_t>(size, *knownSize_ - bytesRead_)) +
        kLeastRead);
  piece.longItem.reset();
  parts_.swap(carryParts_);
  carryParts_.clear();
  startsAfterItem_ = carryStartsAfterItem_;
  if (chunk.empty() && ended_) return false;
  // Every place below `searched` has been looked at as a cut; the first cut
  // at `size` or beyond ends the chunk. Every stretch without a separator
  // that ends before `stretch` is a short one.
  std::size_t searched = std::max<std::size_t>(size, 1);
  std::size_t stretch = 0;
  for (;;) {
    if (cuts_ == Cuts::kAnywhere) {
      if (chunk.size() > searched) {
        CarryFrom(chunk, searched);
        piece.origin = OriginOf(chunk);
        return true;
      }
      if (ended_ || !ReadOn(chunk, size)) {
        piece.origin = OriginOf(chunk);
        return !chunk.empty();
      }
      continue;
    }
    // A window of kMostHeldDigits + 1 bytes from the stretch's start that
    // holds a separator ends it; the last separator in it starts the next.
    while (chunk.size() - stretch > kMostHeldDigits) {
      std::size_t end = stretch + kMostHeldDigits + 1;
      while (end > stretch && !IsSeparator(chunk[end - 1])) --end;
      if (end > stretch) {
        stretch = end;
        continue;
      }
      if (stretch > 0) {
        // The chunk ends where the long item begins, after a separator.
        carryStartsAfterItem_ = AfterItemAt(chunk, stretch, startsAfterItem_);
        CarryFrom(chunk, stretch);
        piece.origin = OriginOf(chunk);
        return true;
      }
      piece.longItem.emplace(LongItem{});
      ReadLongItem(chunk, *piece.longItem, store);
      piece.origin = ChunkOrigin();
      return true;
    }
    for (std::size_t p = searched; p < chunk.size(); ++p) {
      if (!IsSeparator(chunk[p - 1])) continue;
      carryStartsAfterItem_ = AfterItemAt(chunk, p, startsAfterItem_);
      CarryFrom(chunk, p);
      piece.origin = OriginOf(chunk);
      return true;
    }
    searched = std::max(searched, chunk.size());
    if (ended_ || !ReadOn(chunk, size)) {
      piece.origin = OriginOf(chunk);
      return !chunk.empty();
    }
  }
}

bool InputChunks::ReadOn(std::string& chunk, std::size_t size) {
  for (;;) {
    if (sources_.empty()) {
      ended_ = true;
      return false;
    }
    Source& source = *sources_[current_];
    if (source.done) {
      if (current_ + 1 == sources_.size()) {
        ended_ = true;
        return false;
      }
      ++current_;
      chunk += '\n';
      ++bytesRead_;
      return true;
    }
    if (source.position == 0 && (parts_.empty() || parts_.back().source != current_))
      parts_.push_back({current_, chunk.size(), 1});
    // The room doubles the chunk, up to what is missing, so that a chunk
    // that the input ends early takes no more than it holds.
    const std::size_t missing = size + 1 - std::min(size + 1, chunk.size());
    const std::size_t room = std::max(kLeastRead, std::min(missing, chunk.size()));
    if (ReadFromSource(chunk, room) > 0) return true;
  }
}

std::size_t InputChunks::ReadFromSource(std::string& chunk, std::size_t room) {
  Source& source = *sources_[current_];
  if (source.done) return 0;
  const std::size_t had = chunk.size();
  chunk.resize(had + room);
  const std::size_t count = ReadSome(chunk.data() + had, room);
  chunk.resize(had + count);
  source.position += count;
  bytesRead_ += count;
  if (count == 0) {
    source.done = true;
    if (!secondReading_) source.length = source.position;
  }
  return count;
}

void InputChunks::ReadLongItem(std::string& chunk, LongItem& item, LongItemStore* store) {
  const TextPlace start = PlaceOf(chunk, 0);
  item.file = start.file;
  item.line = start.line;
  item.source =
      (std::upper_bound(parts_.begin(), parts_.end(), std::size_t{0},
                        [](std::size_t wanted, const Part& part) { return wanted < part.begin; }) -
       1)
          ->source;
  if (store != nullptr) item.offset = store->Begin();
  ContentHash hash;
  // Reads on from the source being read, which the item does not leave
  // until it ends, until `chunk` holds `count` bytes from `at` on, or as
  // many as the source has. Bytes before `at` are done with.
  std::size_t at = 0;
  const auto hold = [&](std::size_t count) {
    if (at == chunk.size() && at > 0) {
      hash.Add(chunk);
      chunk.clear();
      at = 0;
      parts_ = {{current_, 0, item.line}};
    }
    while (chunk.size() - at < count && ReadFromSource(chunk, kLeastRead) > 0) {
    }
    return chunk.size() - at >= count;
  };
  const auto fail = [&](const TextPlace& place) {
    item.failure = BadCharacter(place, quirkrank::EConvertError(std::string_view(chunk).substr(
                                                                    at, CharacterLength(chunk, at)))
                                           .what())
                       .what();
  };
  const bool quoted = chunk[0] == '"';
  if (quoted) at = 1;
  for (;;) {
    if (!hold(1)) {
      // The source has ended: a line break follows, which a quoted item
      // cannot hold, or the end of the text, which ends it.
      if (quoted && item.failure.empty() && current_ + 1 < sources_.size()) {
        item.failure = BadCharacter(start, quirkrank::EConvertError("\n").what()).what();
      }
      break;
    }
    const char c = chunk[at];
    if (item.failure.empty()) {
      if (c >= '0' && c <= '9') {
        std::size_t end = at + 1;
        while (end < chunk.size() && chunk[end] >= '0' && chunk[end] <= '9') ++end;
        const std::string_view digits = std::string_view(chunk).substr(at, end - at);
        if (item.head.size() < kKeyDigits)
          item.head.append(digits.substr(0, kKeyDigits - item.head.size()));
        if (store != nullptr) store->Append(digits);
        item.digits += digits.size();
        at = end;
        continue;
      }
      if (c == '\0') {
        // A NUL ends the text: nothing after it is looked at.
        fail(PlaceOf(chunk, at));
        continue;
      }
      if (quoted && c == '"') {
        hold(2);
        if (at + 1 == chunk.size() || chunk[at + 1] != '"') {
          ++at;  // the closing quote
          break;
        }
      }
      if (!quoted && IsSeparator(c)) break;
      hold(4);
      fail(start);
      continue;
    }
    // Past the failure only where the stretch ends matters, so that the
    // chunks that follow start after it: at the next separator.
    if (IsSeparator(c)) break;
    ++at;
  }
  if (store != nullptr) store->End();
  hash.Add(std::string_view(chunk).substr(0, at));
  item.hash = hash.Value();
  if (at == 0) {
    carry_.swap(chunk);
    carryParts_ = parts_;
  } else {
    CarryFrom(chunk, at);
  }
  chunk.clear();
  carryStartsAfterItem_ = true;
}

void InputChunks::CarryFrom(std::string& chunk, std::size_t cut) {
  carry_.assign(chunk, cut);
  // The part that holds the cut goes on at the carry's start, a line or
  // more on; the parts that begin beyond the cut follow.
  const auto holder =
      std::upper_bound(parts_.begin(), parts_.end(), cut - 1,
                       [](std::size_t wanted, const Part& part) { return wanted < part.begin; }) -
      1;
  const std::uint64_t breaks =
      LineBreaks(std::string_view(chunk).substr(holder->begin, cut - holder->begin));
  carryParts_ = {{holder->source, 0, holder->line + breaks}};
  for (auto part = holder + 1; part != parts_.end(); ++part)
    carryParts_.push_back({part->source, part->begin - cut, part->line});
  chunk.resize(cut);
}

void InputChunks::ChunkOrigin::Append(const ChunkOrigin& next, std::size_t at) {
  for (std::size_t part = 0; part < next.parts_.size(); ++part) {
    parts_.emplace_back(next.parts_[part].first + at, next.parts_[part].second);
    sources_.push_back(next.sources_[part]);
  }
}

std::vector<InputChunks::PartHash> InputChunks::HashesOf(const Piece& piece) {
  if (piece.longItem) return {{piece.longItem->source, piece.longItem->hash}};
  return HashesOf(piece.text, piece.origin);
}

std::vector<InputChunks::PartHash> InputChunks::HashesOf(std::string_view text,
                                                         const ChunkOrigin& origin) {
  std::vector<PartHash> hashes;
  const std::vector<std::pair<std::size_t, std::uint64_t>>& parts = origin.parts_;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    const std::size_t begin = parts[part].first;
    const std::size_t end = part + 1 < parts.size() ? parts[part + 1].first : text.size();
    ContentHash hash;
    hash.Add(text.substr(begin, end - begin));
    hashes.push_back({origin.sources_[part], hash.Value()});
  }
  return hashes;
}

CliError InputChunks::Changed(std::size_t source) const {
  return {kTrouble, sources_[source]->name + ": file changed while it was being read"};
}

void InputChunks::CheckUnchanged() const {
  for (std::size_t source = 0; source < sources_.size(); ++source) {
    const Source& input = *sources_[source];
    struct stat status {};
    if (!input.regular || fstat(input.fd, &status) != 0) continue;
    if (status.st_size != input.opened.st_size ||
        status.st_mtim.tv_sec != input.opened.st_mtim.tv_sec ||
        status.st_mtim.tv_nsec != input.opened.st_mtim.tv_nsec)
      throw Changed(source);
  }
}

InputChunks::ChunkOrigin InputChunks::OriginOf(std::string_view chunk) const {
  ChunkOrigin origin;
  if (startsAfterItem_) {
    const auto first = std::find_if_not(chunk.begin(), chunk.end(), IsBlankOnly);
    origin.skipsFirstItem_ = first != chunk.end() && IsComma(*first);
  }
  for (const Part& part : parts_) {
    origin.parts_.emplace_back(part.begin, part.line);
    origin.sources_.push_back(part.source);
  }
  return origin;
}

TextPlace InputChunks::PlaceOf(std::string_view chunk, std::size_t offset) const {
  return Locate(OriginOf(chunk), chunk, offset);
}

TextPlace InputChunks::Locate(const ChunkOrigin& origin, std::string_view chunk,
                              std::size_t offset) const {
  const auto after =
      std::upper_bound(origin.parts_.begin(), origin.parts_.end(), offset,
                       [](std::size_t wanted, const auto& part) { return wanted < part.first; });
  const auto index = static_cast<std::size_t>(after - origin.parts_.begin()) - 1;
  const std::size_t begin = origin.parts_[index].first;
  const auto breaks = std::count(chunk.begin() + static_cast<std::ptrdiff_t>(begin),
                                 chunk.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
  return {sources_[origin.sources_[index]]->name,
          origin.parts_[index].second + static_cast<std::uint64_t>(breaks)};
}

CliError BadCharacter(const TextPlace& place, std::string_view message) {
  return {kBadCharacter,
          std::string(place.file) + ":" + std::to_string(place.line) + ": " + std::string(message)};
}

ChunkItems::ChunkItems(std::string& chunk, const InputChunks::ChunkOrigin& origin)
    : series((quirkrank::NormalizeSeriesInPlace(chunk), std::string_view(chunk))),
      skipped(origin.SkipsFirstItem() ? 1 : 0),
      items(series.items().subspan(skipped)) {}

}  // namespace quirkrank::cli
