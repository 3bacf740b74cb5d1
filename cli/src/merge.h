// Internal: the merges of the runs of an ordering beyond memory.
//
// Why the merges keep the order in memory, byte for byte. The order puts
// the groups of equal cut keys in ascending order, and within a group
// follows the engine's rule (engine/src/order/tie_replay.h), which needs
// three facts of the series: the compared length; for each member b, the
// number of items of greater groups before it; and for each group m, the
// number of items of greater groups. The program gathers them as follows:
//
// 1. The compared length is the least of the pieces' (CompareLengthOf()),
//    so the first reading of the whole input finds it, and the first bad
//    character, which the pieces meet in item order.
// 2. The second reading cuts the input into runs, consecutive pieces of the
//    series (run_format.h), each ordered by group, with its members in
//    series order and their b within the run.
// 3. A merge takes the groups in ascending order from all runs at once. For
//    a member of run r, b is its b within the run plus, for every earlier
//    run, that run's items in greater groups: those it holds that are not
//    in this group or in one taken before. m is the same count over all
//    runs. Merging consecutive runs this way gives a run of the same kind,
//    with b within the merged run, so that many runs are merged in rounds.
//
// So every member's b and every group's m are those of the series, and the
// replay (replay.h) takes the same steps as in memory. What the threads
// change leaves this as it is: the pieces of a reading are surveyed or
// ordered several at once, but each on its own, and their results are
// taken in series order (beyond_memory.cpp); the last merge hands each
// group's steps, in the order it makes them, to the one thread that
// replays them and writes the result. A record packs an item's digits two
// to a byte and tells their count (records.h), so that it gives back the
// same digits.

#ifndef QUIRKRANK_CLI_MERGE_H_
#define QUIRKRANK_CLI_MERGE_H_

#include <algorithm>
#include <cstdint>
#include <memory>
#include <queue>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "order/count_tree.h"
#include "records.h"
#include "replay.h"
#include "request.h"
#include "run_format.h"
#include "temporary_file.h"

namespace quirkrank::cli {

/// A group as the merge meets it: the runs that hold members of it, in
/// series order, each with what its members' b within the run must be raised
/// by, and the group's size, m, longest record and record bytes.
struct MergedGroup {
  std::vector<std::pair<RunCursor*, std::uint64_t>> parts;
  std::uint64_t size = 0;
  std::uint64_t greaterCount = 0;
  std::uint64_t longestRecord = 0;
  std::uint64_t recordBytes = 0;
  const std::string* key = nullptr;
};

/// Takes the groups of `cursors` in ascending order and calls `use(group)`
/// for each, which reads its members from the parts' readers, or passes
/// over them (FileReader::Skip() of each part's batch bytes).
template <typename Use>
void MergeRuns(std::vector<RunCursor>& cursors, Use use) {
  const auto later = [&](std::size_t a, std::size_t b) {
    const int order = cursors[a].key.compare(cursors[b].key);
    return order != 0 ? order > 0 : a > b;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heads(later);
  // What each run holds in groups not yet taken, for the sums over earlier runs.
  quirkrank::detail::BasicCountTree<std::uint64_t> left;
  left.Reset(cursors.size(), 0);
  std::uint64_t leftInAll = 0;
  for (std::size_t r = 0; r < cursors.size(); ++r) {
    left.Add(r, cursors[r].total);
    leftInAll += cursors[r].total;
    if (cursors[r].NextGroup()) heads.push(r);
  }
  std::vector<std::size_t> taking;
  MergedGroup group;
  while (!heads.empty()) {
    taking.clear();
    const std::size_t first = heads.top();
    heads.pop();
    taking.push_back(first);
    while (!heads.empty() && cursors[heads.top()].key == cursors[first].key) {
      taking.push_back(heads.top());
      heads.pop();
    }
    std::sort(taking.begin(), taking.end());
    group.parts.clear();
    group.size = 0;
    group.longestRecord = 0;
    group.recordBytes = 0;
    for (const std::size_t r : taking) {
      group.longestRecord = std::max(group.longestRecord, cursors[r].longestRecord);
      group.recordBytes += cursors[r].recordBytes;
      // Earlier runs' items in greater groups: all they have left, but for
      // their members of this group.
      const std::uint64_t raise = left.Below(r) - group.size;
      group.parts.emplace_back(&cursors[r], raise);
      group.size += cursors[r].groupSize;
    }
    group.greaterCount = leftInAll - group.size;
    group.key = &cursors[first].key;
    use(group);
    for (const std::size_t r : taking) {
      left.Subtract(r, cursors[r].groupSize);
      leftInAll -= cursors[r].groupSize;
      cursors[r].passed += cursors[r].groupSize;
    }
    for (const std::size_t r : taking)
      if (cursors[r].NextGroup()) heads.push(r);
  }
}

/// Calls `batch(b, size, reader)` for each batch of the group's members in
/// series order, b raised to the series' (or the merged runs') count; the
/// call reads the batch's `size` records.
template <typename Batch>
void ForEachBatch(const MergedGroup& group, Batch batch) {
  for (const auto& part : group.parts) {
    RunCursor* const cursor = part.first;
    const std::uint64_t raise = part.second;
    std::uint64_t b = 0;
    for (std::uint64_t read = 0; read < cursor->groupSize;) {
      const auto [growth, size] = TakeBatchHeader(cursor->reader);
      b += growth;
      batch(raise + b, size, cursor->reader);
      read += size;
    }
  }
}

/// Merges `runs`, consecutive runs of the series in `store`, in rounds of
/// consecutive ones, until the last merge can take them all at once, giving
/// back their room as they are read. Returns the runs left, in `store`,
/// which then holds the last round's file.
[[nodiscard]] std::vector<Run> MergeInRounds(std::vector<Run> runs,
                                             std::unique_ptr<TemporaryFile>& store,
                                             const Request& request);

/// The most room in the temporary folder that the last merge's replay takes
/// for any group of `runs`, the way `choice` gives it, from a merge of the
/// groups' headers that passes over their batches.
[[nodiscard]] std::uint64_t LargestReplayRoom(std::span<const Run> runs, std::size_t readBytes,
                                              const ReplayChoice& choice);

/// The last merge: takes the groups of `runs` in ascending order and hands
/// each group's steps to `steps`, showing how many of the `items` it has
/// taken on `progress`.
void MergeIntoSteps(std::span<const Run> runs, std::size_t readBytes, ReplaySteps& steps,
                    std::uint64_t items, Progress* progress);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_MERGE_H_
