#include "memory_plan.h"

#include <algorithm>

namespace quirkrank::cli {
namespace {

// What a byte of a piece takes at most while a worker surveys it or orders
// it into a run: a piece of empty items holds an item for every byte, whose
// view takes 16 bytes, whose run's tables 20 (its group, its spelling, its
// count of greater items, its place among the group's members) and whose
// record and batch header 2 more, besides the byte itself.
constexpr std::uint64_t kPieceMemoryPerByte = 40;

// The shares of the budget, in 64ths. The readings' pieces take 56; the
// rest goes to what they do not count (the buffers of the hash log and the
// long items, the engine's small blocks). A round of merges gives its runs'
// buffers 52, the rest going to the merged run's. The last merge gives the
// runs' buffers 16, the replay 32, the steps on their way 4 and the result
// 4; the rest goes to the long items' buffer and the pass over the groups'
// headers before it.
constexpr std::uint64_t kReadingShare = 56;
constexpr std::uint64_t kRoundReadShare = 52;
constexpr std::uint64_t kLastReadShare = 16;
constexpr std::uint64_t kReplayShare = 32;
constexpr std::uint64_t kStepsShare = 4;
constexpr std::uint64_t kResultShare = 4;
constexpr std::uint64_t kShares = 64;

// The most workers on the pieces: more make smaller runs, and more of them
// to merge; with twelve, the one thread that reads the input keeps up with
// them on numbers (docs/performance.md).
constexpr std::size_t kMostWorkers = 12;
// The least piece worth a worker of its own.
constexpr std::size_t kLeastPieceBytes = std::size_t{64} << 10;
// No buffer of a file is larger than this: a larger one gains little, and
// takes runs from a merge.
constexpr std::size_t kMostReadBuffer = std::size_t{8} << 20;

std::size_t Share(std::uint64_t budget, std::uint64_t share) noexcept {
  return static_cast<std::size_t>(std::min<std::uint64_t>(budget / kShares * share, SIZE_MAX / 2));
}

}  // namespace

std::size_t MemoryPlan::MostRunsAtOnce(bool last) const noexcept {
  return std::max<std::size_t>((last ? lastReadBytes : roundReadBytes) / kLeastBuffer, 2);
}

std::size_t MemoryPlan::ReadBytes(std::size_t runs, bool last) const noexcept {
  return std::clamp((last ? lastReadBytes : roundReadBytes) / std::max<std::size_t>(runs, 1),
                    kLeastBuffer, kMostReadBuffer);
}

MemoryPlan PlanMemory(std::uint64_t budget, std::optional<std::uint64_t> inputSize,
                      std::size_t threads) noexcept {
  MemoryPlan plan;
  plan.budget = budget;
  plan.threads = std::max<std::size_t>(threads, 1);
  // An input whose every byte but the last ends an item takes 4 + 56 bytes
  // of memory a byte (InMemoryPeak()); one of 4 fits when it holds no items.
  plan.wholeBytes = static_cast<std::size_t>(std::min<std::uint64_t>(budget / 60, SIZE_MAX / 2));
  if (inputSize) {
    if (*inputSize <= plan.wholeBytes)
      plan.path = OrderingPath::kInMemory;
    else if (plan.FitsInMemory(*inputSize, 0))
      plan.path = OrderingPath::kCountFirst;
  }
  // Each worker's run and the one being read, which the calling thread
  // then works on where there is no worker.
  const std::size_t reading = Share(budget, kReadingShare);
  const auto runMemoryFor = [&](std::size_t workers) {
    return reading / (std::max<std::size_t>(workers, 1) + 1);
  };
  plan.workers = std::min(plan.threads - 1, kMostWorkers);
  while (plan.workers > 0 && runMemoryFor(plan.workers) / kPieceMemoryPerByte < kLeastPieceBytes)
    --plan.workers;
  plan.runMemory = runMemoryFor(plan.workers);
  plan.pieceBytes = std::max<std::size_t>(plan.runMemory / kPieceMemoryPerByte, 1);
  plan.bufferBytes = std::clamp(Share(budget, 1), kLeastBuffer, kMostReadBuffer);
  plan.checkedBytes = std::max<std::size_t>(Share(budget, kShares / 2), 1);
  plan.roundReadBytes = Share(budget, kRoundReadShare);
  plan.lastReadBytes = Share(budget, kLastReadShare);
  plan.replayBytes = Share(budget, kReplayShare);
  plan.stepBytes =
      std::max<std::size_t>(Share(budget, kStepsShare) / (MemoryPlan::kStepsInFlight + 2), 4096);
  plan.resultBytes = std::max<std::size_t>(Share(budget, kResultShare), kLeastBuffer);
  return plan;
}

}  // namespace quirkrank::cli
