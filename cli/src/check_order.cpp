#include "check_order.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "input_chunks.h"
#include "quirkrank/engine.h"

namespace quirkrank::cli {
namespace {

// Calls `visit(item, place)` for every item of the inputs as the program
// writes them: one a line with --lines (`lines`), or else each followed by a
// space, on lines as the result box shows them. `place()` says where the
// item begins. A line break ends the last item of a line that has no space
// after it. The reading shows on `progress` as the phase `phase`.
template <typename Visit>
void ForEachWrittenItem(InputChunks& input, std::size_t chunkBytes, bool lines, Progress* progress,
                        const char* phase, Visit visit) {
  InputChunks::Piece piece;
  const std::string& chunk = piece.text;
  std::string pending;  // an item that began in an earlier chunk
  bool hasPending = false;
  std::string pendingFile;
  std::uint64_t pendingLine = 0;
  const char* const ends = lines ? "\n" : " \n";
  while (input.Next(chunkBytes, piece)) {
    if (progress) progress->Show(phase, input.BytesRead(), input.KnownSize());
    const std::string_view text(chunk);
    std::size_t begin = 0;
    for (;;) {
      const std::size_t end = text.find_first_of(ends, begin);
      if (end == std::string_view::npos) break;
      std::string_view item = text.substr(begin, end - begin);
      if (hasPending) {
        pending.append(item);
        item = pending;
      }
      const bool isItem = lines || text[end] == ' ' || !item.empty();
      if (isItem) {
        visit(item, [&]() -> TextPlace {
          if (hasPending) return {pendingFile, pendingLine};
          return input.Locate(piece.origin, chunk, begin);
        });
      }
      hasPending = false;
      pending.clear();
      begin = end + 1;
    }
    if (begin < text.size() || hasPending) {
      if (!hasPending) {
        const TextPlace place = input.Locate(piece.origin, chunk, begin);
        pendingFile = place.file;
        pendingLine = place.line;
        hasPending = true;
      }
      pending.append(text.substr(begin));
    }
  }
  if (hasPending)
    visit(std::string_view(pending), [&]() -> TextPlace { return {pendingFile, pendingLine}; });
}

}  // namespace

std::optional<std::string> CheckOrder(const Request& request, const std::locale& collation) {
  const std::collate<char>& collate = std::use_facet<std::collate<char>>(collation);
  const std::size_t chunkBytes = request.plan.checkedBytes;
  InputChunks input(request.files, request.temporaryFolder, /*readsLongItems=*/false);
  // The first reading: the compared length, and the first bad character.
  std::size_t compareLength = quirkrank::MaxCompareLength;
  ForEachWrittenItem(input, chunkBytes, request.lines, request.progress, "reading",
                     [&](std::string_view item, const auto& place) {
                       try {
                         compareLength = std::min(compareLength,
                                                  quirkrank::CompareLengthOf(std::span(&item, 1)));
                       } catch (const quirkrank::EConvertError& error) {
                         throw BadCharacter(place(), error.what());
                       }
                     });
  input.Rewind();
  // The second: every cut key against the one before it.
  std::string previous;
  std::string current;
  bool first = true;
  std::optional<std::string> disorder;
  ForEachWrittenItem(input, chunkBytes, request.lines, request.progress, "checking",
                     [&](std::string_view item, const auto& place) {
                       if (disorder) return;
                       current.clear();
                       quirkrank::AppendKeyPrefix(item, compareLength, current);
                       if (!first && current != previous &&
                           collate.compare(previous.data(), previous.data() + previous.size(),
                                           current.data(), current.data() + current.size()) > 0) {
                         const TextPlace where = place();
                         disorder = std::string(where.file) + ":" + std::to_string(where.line) +
                                    ": disorder: " + std::string(item);
                       }
                       previous.swap(current);
                       first = false;
                     });
  if (request.progress) request.progress->Clear();
  return disorder;
}

}  // namespace quirkrank::cli
