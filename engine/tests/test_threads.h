// The ways the engine's tests run the sort's threaded steps: on one thread,
// and forced onto several for series of any length.

#ifndef QUIRKRANK_TESTS_TEST_THREADS_H_
#define QUIRKRANK_TESTS_TEST_THREADS_H_

#include <array>
#include <cstddef>
#include <limits>

#include "quirkrank/platform/parallel.h"

namespace quirkrank::testing {

/// Every step on the calling thread.
inline constexpr platform::Parallelism kOneThread{1, 1};

/// Every step that long series share among threads cut into pieces of as
/// little as one item, on two, three and seven threads: so that pieces of
/// one item, of several, and of uneven sizes all occur in short series.
inline constexpr std::size_t kAnyPiece = std::numeric_limits<std::size_t>::max();
inline constexpr std::array<platform::Parallelism, 3> kForcedThreads{
    platform::Parallelism{2, kAnyPiece}, platform::Parallelism{3, kAnyPiece},
    platform::Parallelism{7, kAnyPiece}};

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_TEST_THREADS_H_
