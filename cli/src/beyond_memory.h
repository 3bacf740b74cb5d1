// Internal: the ordering of an input that memory does not hold, through
// runs in temporary files: two readings of the input, then merges (merge.h)
// and the replay of the last one (replay.h).

#ifndef QUIRKRANK_CLI_BEYOND_MEMORY_H_
#define QUIRKRANK_CLI_BEYOND_MEMORY_H_

#include <locale>

#include "output.h"
#include "request.h"

namespace quirkrank::cli {

/// Orders the inputs of `request` through runs in temporary files and
/// writes the result to `output`, which the caller commits: byte for byte
/// what the ordering in memory writes. The first reading, in the plan's
/// pieces on its workers, checks every item and finds the compared length;
/// the second cuts the same pieces, holds each against the hashes of the
/// first one's, and orders each into a run. An input that turns out to be no
/// larger than the plan's wholeBytes (from a pipe, whose size is not known
/// before) is ordered in memory. Throws CliError for a bad character (status
/// kBadCharacter, FILE:LINE as the ordering in memory names it), and for a
/// failing read, a file that changed between the readings, a temporary file
/// that cannot be made or written, or a failing write (status kTrouble).
void SortBeyondMemory(const Request& request, const std::locale& collation, ResultOutput& output);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_BEYOND_MEMORY_H_
