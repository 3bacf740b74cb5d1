// Internal: running independent pieces of one call's work on several threads.

#ifndef QUIRKRANK_PLATFORM_PARALLEL_H_
#define QUIRKRANK_PLATFORM_PARALLEL_H_

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "quirkrank/platform/processors.h"

namespace quirkrank::platform {

/// The most threads that the steps called on this thread run on, the
/// calling one included, whatever Parallelism says; 0 for no bound but the
/// processors'. For a program that runs several steps side by side, each on
/// a thread of its own, within a bound of its threads (ThreadsBound).
inline std::size_t& CallingThreadsBound() noexcept {
  thread_local std::size_t bound = 0;
  return bound;
}

/// Bounds the threads of the steps called on this thread to `bound` for as
/// long as it lives.
class ThreadsBound {
 public:
  explicit ThreadsBound(std::size_t bound) noexcept : previous_(CallingThreadsBound()) {
    CallingThreadsBound() = bound;
  }
  ~ThreadsBound() { CallingThreadsBound() = previous_; }
  ThreadsBound(const ThreadsBound&) = delete;
  ThreadsBound& operator=(const ThreadsBound&) = delete;

 private:
  std::size_t previous_;
};

/// How many threads the steps of one sort may share, and from what size a
/// piece of a step is worth a thread of its own.
struct Parallelism {
  /// The most threads a step runs on, the calling one included; 0 for the
  /// processors this thread may run on, which are only asked for once a
  /// series is large enough to be cut at all.
  std::size_t threads = 0;
  /// Divides the smallest piece of every step, which each step sets where a
  /// thread was measured to pay for itself. The tests divide it down to one
  /// item, so that a few items run every threaded path.
  std::size_t pieceDivisor = 1;

  /// The number of pieces that `count` units of work are cut into, when a
  /// piece must hold at least `minimumPiece` of them: 1 below two pieces'
  /// worth, and never more than the threads, nor the calling thread's bound.
  [[nodiscard]] std::size_t PieceCount(std::size_t count, std::size_t minimumPiece) const noexcept {
    const std::size_t piece = std::max<std::size_t>(minimumPiece / pieceDivisor, 1);
    const std::size_t most = count / piece;
    if (most < 2) return 1;
    const std::size_t bound = CallingThreadsBound();
    const std::size_t usable = threads == 0 ? UsableProcessors() : threads;
    return std::min({most, usable, bound == 0 ? usable : bound});
  }
};

/// Where piece `piece` of `pieces` near-equal consecutive pieces of
/// [0, count) begins; piece `pieces` begins at `count`.
constexpr std::size_t PieceBegin(std::size_t count, std::size_t pieces,
                                 std::size_t piece) noexcept {
  // In 64 bits, as count * piece overflows a 32-bit size_t for large counts.
  return static_cast<std::size_t>(std::uint64_t{count} * piece / pieces);
}

/// What bodies run on several threads throw, kept a slot a thread, so that
/// the first exception in thread order is rethrown once every body has ended.
class ThreadFailures {
 public:
  explicit ThreadFailures(std::size_t threads) : failures_(threads) {}

  /// Calls `body(thread)`, keeping what it throws.
  template <typename Body>
  void Call(Body& body, std::size_t thread) noexcept {
    try {
      body(thread);
    } catch (...) {
      failures_[thread] = std::current_exception();
    }
  }

  /// Rethrows the first exception kept, in thread order, if any.
  void RethrowFirst() const {
    for (const std::exception_ptr& failure : failures_)
      if (failure) std::rethrow_exception(failure);
  }

 private:
  std::vector<std::exception_ptr> failures_;
};

/// Threads that one call starts once and hands all its threaded steps to, in
/// turn: starting a thread costs far more than handing it a step, more
/// still under load, and a sort of a long series has a dozen steps. A step is run by
/// Run() or, on the thread that made the team, by everything below while a
/// TeamScope names it. The team's threads wait between steps without
/// spinning, and end with the team.
class ThreadTeam {
 public:
  /// Starts `threads` - 1 threads, or as many as can be had.
  explicit ThreadTeam(std::size_t threads) {
    workers_.reserve(threads > 0 ? threads - 1 : 0);
    try {
      for (std::size_t index = 1; index < threads; ++index)
        workers_.emplace_back([this, index] { Serve(index); });
    } catch (const std::system_error&) {
      // No more threads to be had: the team is smaller.
    }
  }

  ~ThreadTeam() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }

  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  /// The threads of the team, the one that made it included.
  [[nodiscard]] std::size_t Size() const noexcept { return workers_.size() + 1; }

  /// Whether a step is running, so that one may not be handed to the team.
  [[nodiscard]] bool Busy() const noexcept { return busy_; }

  /// Calls `body(thread)` for every thread in [0, threads), at most Size(),
  /// the calling thread taking 0 and the team's threads the others, and
  /// returns when all are done. The first exception, in thread order, is
  /// rethrown once every body has ended. Only the thread that made the team
  /// may call it, and not from within a body.
  template <typename Body>
  void Run(std::size_t threads, Body& body) {
    ThreadFailures failures(threads);
    auto call = [&](std::size_t thread) { failures.Call(body, thread); };
    busy_ = true;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = &call;
      invoke_ = [](void* job, std::size_t thread) { (*static_cast<decltype(call)*>(job))(thread); };
      jobThreads_ = threads;
      pending_ = threads - 1;
      ++generation_;
    }
    wake_.notify_all();
    call(0);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return pending_ == 0; });
    }
    busy_ = false;
    failures.RethrowFirst();
  }

 private:
  void Serve(std::size_t index) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (stopping_) return;
      if (index >= jobThreads_) continue;
      void* const job = job_;
      void (*const invoke)(void*, std::size_t) = invoke_;
      lock.unlock();
      invoke(job, index);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  bool busy_ = false;
  void* job_ = nullptr;
  void (*invoke_)(void*, std::size_t) = nullptr;
  std::size_t jobThreads_ = 0;
  std::size_t pending_ = 0;
};

/// The team that the steps on this thread hand their work to, if any.
inline ThreadTeam*& CallingThreadsTeam() noexcept {
  thread_local ThreadTeam* team = nullptr;
  return team;
}

/// Names `team` as the calling thread's team for as long as it lives.
class TeamScope {
 public:
  explicit TeamScope(ThreadTeam* team) noexcept : previous_(CallingThreadsTeam()) {
    CallingThreadsTeam() = team;
  }
  ~TeamScope() { CallingThreadsTeam() = previous_; }
  TeamScope(const TeamScope&) = delete;
  TeamScope& operator=(const TeamScope&) = delete;

 private:
  ThreadTeam* previous_;
};

/// Calls `body(thread)` for every thread in [0, threads), each on a thread of
/// its own, the calling thread taking 0, and returns when all are done: on
/// the calling thread's team when it has one that is large enough and idle,
/// else on threads started for it. When no more threads can be had, the
/// calling thread runs the rest in turn. The first exception, in thread
/// order, is rethrown once every body has ended.
template <typename Body>
void RunOnThreads(std::size_t threads, Body body) {
  if (threads < 2) {
    body(std::size_t{0});
    return;
  }
  if (ThreadTeam* team = CallingThreadsTeam();
      team != nullptr && !team->Busy() && threads <= team->Size()) {
    team->Run(threads, body);
    return;
  }
  ThreadFailures failures(threads);
  const auto run = [&](std::size_t thread) { failures.Call(body, thread); };
  std::vector<std::thread> started;
  started.reserve(threads - 1);
  std::size_t next = 1;
  try {
    for (; next < threads; ++next) started.emplace_back(run, next);
  } catch (const std::system_error&) {
    // No more threads to be had: the calling thread takes the rest.
  }
  run(0);
  for (std::size_t rest = next; rest < threads; ++rest) run(rest);
  for (std::thread& thread : started) thread.join();
  failures.RethrowFirst();
}

/// Calls `work(piece, begin, end)` for each of `pieces` near-equal
/// consecutive pieces of [0, count), each on a thread of its own (see
/// RunOnThreads), so that a step can keep one result per piece and combine
/// them in piece order afterwards. One piece runs on the calling thread alone.
template <typename Work>
void ForEachPieceOf(std::size_t count, std::size_t pieces, Work work) {
  pieces = std::max<std::size_t>(pieces, 1);
  RunOnThreads(pieces, [&](std::size_t piece) {
    work(piece, PieceBegin(count, pieces, piece), PieceBegin(count, pieces, piece + 1));
  });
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
  ForEachPieceOf(
      count, Parallelism{}.PieceCount(count, minimumPiece),
      [&](std::size_t /*piece*/, std::size_t begin, std::size_t end) { work(begin, end); });
}

/// Calls `work(worker, task)` once for every task in [0, tasks), on
/// `workers` threads (see RunOnThreads) that each take the next task not yet
/// taken whenever they finish one, so that tasks of uneven sizes, handed out
/// largest first, keep every thread busy to the end. `worker` tells which
/// thread runs the task, for scratch space of its own. The tasks must be
/// independent of each other.
template <typename Work>
void ForEachTask(std::size_t tasks, std::size_t workers, Work work) {
  std::atomic<std::size_t> next{0};
  RunOnThreads(std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(tasks, 1)),
               [&](std::size_t worker) {
                 for (std::size_t task = next++; task < tasks; task = next++) work(worker, task);
               });
}

}  // namespace quirkrank::platform

#endif  // QUIRKRANK_PLATFORM_PARALLEL_H_
