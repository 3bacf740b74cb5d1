#include "in_memory.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "input.h"
#include "quirkrank/engine.h"

namespace quirkrank::cli {
namespace {

// Whether the inputs can be read again, as the ordering through temporary
// files does after an ordering in memory gave up: files can, and standard
// input when it is a regular file, from where it stood at the start.
bool Rewind(std::span<const std::string> files, off_t standardInputStart) {
  if (std::find(files.begin(), files.end(), "-") == files.end()) return true;
  return standardInputStart >= 0 &&
         lseek(STDIN_FILENO, standardInputStart, SEEK_SET) == standardInputStart;
}

}  // namespace

std::string OrderInMemory(std::span<char> bytes, const TextLocator& locate) {
  quirkrank::NormalizeSeriesInPlace(bytes);
  // For the split a NUL ends the text, which would drop whatever follows it
  // without a word; a file is all it holds, so a NUL is a character like any
  // other that is not a digit, and reported after those in the items before it.
  const std::string_view text(bytes.data(), bytes.size());
  const quirkrank::SeriesItems series(text);
  const std::size_t nul = series.SplitLength();
  std::string result;
  try {
    result = quirkrank::SortSeries(series.items());
  } catch (const quirkrank::EConvertError& error) {
    throw BadCharacter(locate(series.SourceOffset(error.item())), error.what());
  }
  if (nul < text.size())
    throw BadCharacter(locate(nul), quirkrank::EConvertError(text.substr(nul, 1)).what());
  return result;
}

void WriteOrdered(std::string& result, bool lines, ResultOutput& output) {
  if (lines) {
    // Items hold digits only, so every space in the result ends one.
    std::replace(result.begin(), result.end(), ' ', '\n');
    output.Write(std::vector<std::string_view>{result});
  } else {
    output.Write(std::vector<std::string_view>{result, "\n"});
  }
}

std::optional<std::string> OrderedInMemory(std::span<const std::string> files,
                                           const MemoryPlan& plan, off_t standardInputStart) {
  try {
    InputText input = InputText::Read(files);
    if (plan.path == OrderingPath::kCountFirst &&
        !plan.FitsInMemory(input.text().size(), input.MostItems()) &&
        Rewind(files, standardInputStart))
      return std::nullopt;
    return OrderInMemory(input.bytes(), [&](std::size_t offset) {
      const InputText::Place place = input.Locate(offset);
      return TextPlace{place.file, place.line};
    });
  } catch (const std::bad_alloc&) {
    if (!Rewind(files, standardInputStart)) throw;
    return std::nullopt;
  }
}

}  // namespace quirkrank::cli
