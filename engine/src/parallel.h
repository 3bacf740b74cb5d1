// Internal: running independent pieces of one call's work on several threads.

#ifndef QUIRKRANK_SRC_PARALLEL_H_
#define QUIRKRANK_SRC_PARALLEL_H_

#include <algorithm>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace quirkrank::detail {

/// The processors this thread may run on.
inline std::size_t UsableProcessors() noexcept {
#if defined(__linux__)
  // The processors the process was given (taskset, cgroups), not all the
  // machine's, which std::thread::hardware_concurrency() counts.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  return std::max(1U, std::thread::hardware_concurrency());
}

/// Calls `work(begin, end)` on consecutive pieces of [0, count) that cover
/// it, on as many threads as the processors allow and pieces of at least
/// `minimumPiece` fill, and returns when all are done. A count below two
/// pieces runs on the calling thread alone, with no thread started. The
/// pieces must be independent of each other; whatever threads they run on,
/// the result is the same. The first exception of a piece, in piece order,
/// is rethrown once every piece has ended.
template <typename Work>
void ForEachPiece(std::size_t count, std::size_t minimumPiece, Work work) {
  const std::size_t pieces =
      std::min(UsableProcessors(), count / std::max<std::size_t>(minimumPiece, 1));
  if (pieces < 2) {
    work(std::size_t{0}, count);
    return;
  }
  std::vector<std::exception_ptr> failures(pieces);
  const auto run = [&](std::size_t piece) {
    try {
      work(count * piece / pieces, count * (piece + 1) / pieces);
    } catch (...) {
      failures[piece] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(pieces - 1);
  std::size_t piece = 1;
  try {
    for (; piece < pieces; ++piece) threads.emplace_back(run, piece);
  } catch (const std::system_error&) {
    // No more threads to be had: the calling thread takes the rest.
  }
  run(0);
  for (std::size_t rest = piece; rest < pieces; ++rest) run(rest);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures)
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_PARALLEL_H_
