// Internal: how the program shares its memory budget among its parts.

#ifndef QUIRKRANK_CLI_MEMORY_PLAN_H_
#define QUIRKRANK_CLI_MEMORY_PLAN_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quirkrank::cli {

/// The most memory an ordering in memory takes at its peak, for an input of
/// `bytes` bytes that holds at most `items` items: the input and the result,
/// each item's view and the engine's tables for it (more for long keys),
/// with room to spare (docs/performance.md has what was measured).
[[nodiscard]] constexpr std::uint64_t InMemoryPeak(std::uint64_t bytes,
                                                   std::uint64_t items) noexcept {
  return 4 * bytes + 56 * items;
}

/// How an input is ordered, as far as its size tells before it is read.
enum class OrderingPath {
  /// In memory: it fits, whatever its items.
  kInMemory,
  /// Read into memory and its items counted (one more than its bytes that
  /// are not digits): in memory where they fit, else through runs.
  kCountFirst,
  /// Through runs in temporary files; an input that turns out to fit in a
  /// piece, as a short one from a pipe, is ordered in memory.
  kBeyondMemory,
};

/// The shares of the budget, computed once from the budget, the input's
/// size where it is known and the threads that may run at once, so that
/// every part takes its share from here and none from the budget itself.
/// The phases of an ordering beyond memory follow one another, each taking
/// its shares of the same budget:
///
/// - the two readings: the pieces that the workers survey or order into
///   runs, some forty bytes of memory for every byte of a piece of empty
///   items (the engine's view of each item and the run's tables for it),
///   and the piece being read, which its buffer may double;
/// - the rounds of merges: a buffer for every run merged at once, and the
///   buffer of the merged run;
/// - the last merge: a buffer for every run, the replay's memory (a queue's
///   front and back, a group held whole, or a range of a group replayed by
///   places with its buffers), the blocks of steps on their way to the
///   replay, and the buffer of the result.
struct MemoryPlan {
  /// The budget, and the threads that may run at once, the calling one included.
  std::uint64_t budget = 0;
  std::size_t threads = 1;

  /// How the input is ordered, from its size where it is known.
  OrderingPath path = OrderingPath::kBeyondMemory;
  /// The most input bytes that an ordering in memory takes whatever they
  /// hold: of an input from a pipe, what the first reading joins and keeps.
  std::size_t wholeBytes = 0;

  /// The input bytes of a piece, the same in both readings: as many as the
  /// memory of a worker's run holds of the densest input.
  std::size_t pieceBytes = 0;
  /// The memory of a worker's run, into which the second reading joins as
  /// many pieces as it holds by their items (0 for none joined).
  std::size_t runMemory = 0;
  /// The threads that survey or order pieces while the calling one reads;
  /// with none, the calling one does their work too.
  std::size_t workers = 0;
  /// The buffers of the store of long items, of the pieces' hashes, and of
  /// a merged run: a 64th of the budget, from 64 KiB to 8 MiB.
  std::size_t bufferBytes = 0;
  /// The input bytes that the check (-c) reads at once.
  std::size_t checkedBytes = 0;

  /// The buffers of the runs that a round of merges reads at once.
  std::size_t roundReadBytes = 0;
  /// The buffers of the runs that the last merge reads.
  std::size_t lastReadBytes = 0;
  /// The replay's memory in the last merge.
  std::size_t replayBytes = 0;
  /// A block of the replay's steps, and how many are on their way at once.
  std::size_t stepBytes = 0;
  static constexpr std::size_t kStepsInFlight = 4;
  /// The buffer of the result.
  std::size_t resultBytes = 0;

  /// Whether an input of `bytes` bytes that holds at most `items` items is
  /// ordered in memory.
  [[nodiscard]] bool FitsInMemory(std::uint64_t bytes, std::uint64_t items) const noexcept {
    return InMemoryPeak(bytes, items) <= budget;
  }

  /// The most runs that a merge reads at once, one buffer of the least size
  /// each: in a round, or in the last merge.
  [[nodiscard]] std::size_t MostRunsAtOnce(bool last) const noexcept;
  /// The buffer of each of `runs` runs that a merge reads at once.
  [[nodiscard]] std::size_t ReadBytes(std::size_t runs, bool last) const noexcept;
};

/// Every buffer that holds records has room for the longest one
/// (records.h) and this much at least.
inline constexpr std::size_t kLeastBuffer = std::size_t{64} << 10;

/// The plan for a budget of `budget` bytes (MemoryBudget()), an input of
/// `inputSize` bytes where it is known, and `threads` threads at once.
[[nodiscard]] MemoryPlan PlanMemory(std::uint64_t budget, std::optional<std::uint64_t> inputSize,
                                    std::size_t threads) noexcept;

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_MEMORY_PLAN_H_
