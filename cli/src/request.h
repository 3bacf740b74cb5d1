// Internal: what an ordering of the inputs, or their check, needs to know.

#ifndef QUIRKRANK_CLI_REQUEST_H_
#define QUIRKRANK_CLI_REQUEST_H_

#include <optional>
#include <span>
#include <string>

#include "memory_plan.h"
#include "progress.h"

namespace quirkrank::cli {

enum class ReplayWay : char;

/// The inputs, how the result is written, the plan of the memory, where
/// the temporary files go and where progress shows.
struct Request {
  /// The inputs, in order; "-" is standard input.
  std::span<const std::string> files;
  /// One item a line (--lines).
  bool lines = false;
  MemoryPlan plan;
  std::string temporaryFolder;
  Progress* progress = nullptr;
  /// For the tests: the way every tie group of two members or more is
  /// replayed, instead of the one its shape gives.
  std::optional<ReplayWay> replayWay;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_REQUEST_H_
