// Internal: the ordering of an input that memory holds.

#ifndef QUIRKRANK_CLI_IN_MEMORY_H_
#define QUIRKRANK_CLI_IN_MEMORY_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "input_chunks.h"
#include "memory_plan.h"
#include "output.h"

namespace quirkrank::cli {

/// Where a byte of a text in memory stands.
using TextLocator = std::function<TextPlace(std::size_t offset)>;

/// The ordered series of `text`, as a click shows it: the items, each
/// followed by a space. Rewrites `text` in place. Throws CliError with status
/// kBadCharacter, naming the place that `locate` gives, for a character that
/// is not a digit, the NUL that ends the text for the split included.
[[nodiscard]] std::string OrderInMemory(std::span<char> text, const TextLocator& locate);

/// Writes the result of OrderInMemory() to `output` as the program does:
/// on one line, or with --lines (`lines`) one item a line.
void WriteOrdered(std::string& result, bool lines, ResultOutput& output);

/// The ordered series of the inputs `files`, in memory, on the path that
/// `plan` takes for their size (kInMemory or kCountFirst): read whole, and
/// on kCountFirst their items counted, so that an input whose items do not
/// fit is given up; one whose ordering runs out of memory is given up too.
/// Nothing where it is given up and the inputs can be read again from the
/// start (files, and standard input from `standardInputStart`, where it
/// stood at first, when it is a file), so that they are ordered beyond
/// memory instead. Throws as OrderInMemory() does, CliError for an input
/// that cannot be read, std::bad_alloc where memory runs out and the inputs
/// cannot be read again.
[[nodiscard]] std::optional<std::string> OrderedInMemory(std::span<const std::string> files,
                                                         const MemoryPlan& plan,
                                                         off_t standardInputStart);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_IN_MEMORY_H_
