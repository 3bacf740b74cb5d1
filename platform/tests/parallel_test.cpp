// The primitives that share a step's work among threads, each against a
// plain loop: how work is cut into pieces, that every piece and every task
// runs exactly once, and which failure comes back.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "quirkrank/platform/parallel.h"

namespace {

using quirkrank::platform::ForEachPieceOf;
using quirkrank::platform::ForEachTask;
using quirkrank::platform::Parallelism;
using quirkrank::platform::PieceBegin;
using quirkrank::platform::RunOnThreads;

TEST(PieceBeginTest, CutsIntoNearEqualConsecutivePieces) {
  for (const std::size_t count : {0U, 1U, 2U, 7U, 100U, 1001U}) {
    for (std::size_t pieces = 1; pieces <= 9; ++pieces) {
      EXPECT_EQ(PieceBegin(count, pieces, 0), 0U);
      EXPECT_EQ(PieceBegin(count, pieces, pieces), count);
      for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t size =
            PieceBegin(count, pieces, piece + 1) - PieceBegin(count, pieces, piece);
        EXPECT_TRUE(size == count / pieces || size == count / pieces + 1)
            << count << " in " << pieces << ", piece " << piece;
      }
    }
  }
}

TEST(PieceBeginTest, HoldsForTheLargestCounts) {
  // count * piece would overflow a 32-bit size_t.
  const std::size_t count = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(PieceBegin(count, 7, 6), static_cast<std::size_t>(std::uint64_t{count} * 6 / 7));
}

TEST(ParallelismTest, CutsOnlyWhereTwoPiecesAreWorthIt) {
  const Parallelism four{4, 1};
  EXPECT_EQ(four.PieceCount(0, 100), 1U);
  EXPECT_EQ(four.PieceCount(199, 100), 1U);
  EXPECT_EQ(four.PieceCount(200, 100), 2U);
  EXPECT_EQ(four.PieceCount(399, 100), 3U);
  EXPECT_EQ(four.PieceCount(1'000'000, 100), 4U);
  // The divisor shrinks the smallest piece down to one unit, never to none.
  const Parallelism forced{4, std::numeric_limits<std::size_t>::max()};
  EXPECT_EQ(forced.PieceCount(1, 100), 1U);
  EXPECT_EQ(forced.PieceCount(3, 100), 3U);
  EXPECT_EQ(forced.PieceCount(9, 100), 4U);
  // No threads named: the processors this thread may use.
  const std::size_t processors = quirkrank::platform::UsableProcessors();
  EXPECT_GE(processors, 1U);
  EXPECT_EQ(Parallelism{}.PieceCount(std::size_t{1} << 30, 1), processors);
}

// A bound of the calling thread's steps holds whatever the threads named,
// for as long as it lives, and only on that thread.
TEST(ParallelismTest, KeepsWithinTheCallingThreadsBound) {
  const Parallelism four{4, 1};
  {
    const quirkrank::platform::ThreadsBound one(1);
    EXPECT_EQ(four.PieceCount(1'000'000, 100), 1U);
    EXPECT_EQ(Parallelism{}.PieceCount(1'000'000, 1), 1U);
    {
      const quirkrank::platform::ThreadsBound three(3);
      EXPECT_EQ(four.PieceCount(1'000'000, 100), 3U);
      std::size_t elsewhere = 0;
      bool started = true;
      try {
        std::thread([&] { elsewhere = four.PieceCount(1'000'000, 100); }).join();
      } catch (const std::system_error&) {
        started = false;  // a build without threads (WebAssembly) has no other thread
      }
      if (started) {
        EXPECT_EQ(elsewhere, 4U);
      }
    }
    EXPECT_EQ(four.PieceCount(1'000'000, 100), 1U);
  }
  EXPECT_EQ(four.PieceCount(1'000'000, 100), 4U);
}

TEST(ForEachPieceOfTest, RunsEveryPieceOnceInItsPlace) {
  for (const std::size_t count : {0U, 1U, 5U, 64U, 1000U}) {
    for (const std::size_t pieces : {1U, 2U, 3U, 8U}) {
      std::vector<int> visits(count, 0);
      std::vector<std::size_t> begins(pieces, count + 1);
      ForEachPieceOf(count, pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        begins[piece] = begin;
        for (std::size_t i = begin; i < end; ++i) ++visits[i];
      });
      EXPECT_EQ(visits, std::vector<int>(count, 1)) << count << " in " << pieces;
      for (std::size_t piece = 0; piece < pieces; ++piece)
        EXPECT_EQ(begins[piece], PieceBegin(count, pieces, piece));
    }
  }
}

TEST(ForEachTaskTest, RunsEveryTaskOnceOnSomeWorker) {
  for (const std::size_t tasks : {0U, 1U, 3U, 100U}) {
    for (const std::size_t workers : {1U, 2U, 5U}) {
      std::vector<std::atomic<int>> runs(tasks);
      std::vector<std::atomic<int>> byWorker(workers);
      ForEachTask(tasks, workers, [&](std::size_t worker, std::size_t task) {
        ASSERT_LT(worker, workers);
        ++runs[task];
        ++byWorker[worker];
      });
      for (std::size_t task = 0; task < tasks; ++task) EXPECT_EQ(runs[task], 1) << task;
      int total = 0;
      for (const auto& count : byWorker) total += count;
      EXPECT_EQ(static_cast<std::size_t>(total), tasks);
    }
  }
}

TEST(RunOnThreadsTest, RethrowsTheFirstFailureInThreadOrder) {
  std::atomic<int> ran{0};
  try {
    RunOnThreads(6, [&](std::size_t thread) {
      ++ran;
      if (thread == 2 || thread == 4) throw std::runtime_error("thread " + std::to_string(thread));
    });
    ADD_FAILURE() << "no failure came back";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "thread 2");
  }
  // Every body ran to its end, the failing ones too.
  EXPECT_EQ(ran, 6);
}

TEST(ThreadTeamTest, RunsStepAfterStepOnItsThreads) {
  quirkrank::platform::ThreadTeam team(4);
  ASSERT_GE(team.Size(), 1U);
  const quirkrank::platform::TeamScope scope(&team);
  // Steps of every width up to the team's, many times over, each thread's
  // body run exactly once per step, as a plain loop counts them.
  std::vector<std::atomic<int>> runs(team.Size());
  int expected = 0;
  for (int step = 0; step < 200; ++step) {
    const std::size_t threads = 1 + static_cast<std::size_t>(step) % team.Size();
    RunOnThreads(threads, [&](std::size_t thread) { ++runs[thread]; });
    EXPECT_FALSE(team.Busy());
    if (threads == team.Size()) ++expected;
  }
  EXPECT_EQ(runs[team.Size() - 1], expected);
  // A failure comes back as without a team, and the team serves on.
  const std::size_t last = team.Size() - 1;
  EXPECT_THROW(RunOnThreads(team.Size(),
                            [last](std::size_t thread) {
                              if (thread == last) throw std::runtime_error("last");
                            }),
               std::runtime_error);
  std::atomic<int> after{0};
  RunOnThreads(team.Size(), [&](std::size_t /*thread*/) { ++after; });
  EXPECT_EQ(after, static_cast<int>(team.Size()));
  // A step inside a step, or wider than the team, starts threads of its own.
  std::atomic<int> inner{0};
  RunOnThreads(2, [&](std::size_t /*thread*/) {
    RunOnThreads(2, [&](std::size_t /*innerThread*/) { ++inner; });
  });
  EXPECT_EQ(inner, 4);
  std::atomic<int> wide{0};
  RunOnThreads(team.Size() + 3, [&](std::size_t /*thread*/) { ++wide; });
  EXPECT_EQ(wide, static_cast<int>(team.Size()) + 3);
}

}  // namespace
