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
// taken in series order (beyond_memory.cpp); in the last merge each
// group's steps are replayed in the order the merge makes them, by one
// thread, a large group's by a thread of its own, and each group's items
// are written where they stand in the result. A record packs an item's
// digits two to a byte and tells their count (records.h), so that it gives
// back the same digits.

#ifndef QUIRKRANK_CLI_MERGE_H_
#define QUIRKRANK_CLI_MERGE_H_

#include <algorithm>
#include <cstdint>
#include <functional>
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
/// by, and the group's size, m, longest record, record bytes and digits.
struct MergedGroup {
  std::vector<std::pair<RunCursor*, std::uint64_t>> parts;
  std::uint64_t size = 0;
  std::uint64_t greaterCount = 0;
  std::uint64_t longestRecord = 0;
  std::uint64_t recordBytes = 0;
  std::uint64_t digits = 0;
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
    group.digits = 0;
    for (const std::size_t r : taking) {
      group.longestRecord = std::max(group.longestRecord, cursors[r].longestRecord);
      group.recordBytes += cursors[r].recordBytes;
      group.digits += cursors[r].digits;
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

/// A group of the last merge large enough to be replayed on a thread of its
/// own: its shape, where its members lie in each run that holds some (its
/// batches, which it reads for itself), its place among the groups, and
/// where its items stand in the result and how many bytes they take.
struct LargeGroup {
  struct Part {
    TemporaryFile* file;
    std::uint64_t offset;   // of its batches
    std::uint64_t members;  // in this run
    std::uint64_t raise;    // of their b, as MergedGroup gives it
  };
  GroupShape shape;
  std::vector<Part> parts;
  std::uint64_t ordinal;
  std::uint64_t place;
  std::uint64_t bytes;
};

/// What the last merge learns of its groups before its first byte.
struct LastMergePlan {
  /// The most room in the temporary folder that the replay of a group takes,
  /// replayed the way the shared choice gives it: of the groups that the
  /// merging thread replays, and of the large ones.
  std::uint64_t room = 0;
  std::uint64_t largeRoom = 0;
  /// The same, of all groups, where one thread replays them all the way the
  /// choice of its own gives it.
  std::uint64_t roomAlone = 0;
  /// The groups of `largeMembers` members or more, in ascending order.
  std::vector<LargeGroup> large;
  /// The bytes of the result: every item's digits and the separator after it.
  std::uint64_t resultBytes = 0;
};

/// The plan of the last merge of `runs`, from a merge of the groups' headers
/// that passes over their batches, for a replay of every group the way
/// `shared` gives it, a group of `largeMembers` or more on a thread of its
/// own, and for one replay of all of them the way `alone` gives it.
[[nodiscard]] LastMergePlan PlanLastMerge(std::span<const Run> runs, std::size_t readBytes,
                                          const ReplayChoice& shared, const ReplayChoice& alone,
                                          std::uint64_t largeMembers);

/// Calls `batch(b, size, reader)` for each batch of `group`'s members in
/// series order, as ForEachBatch() does, reading them through a buffer of
/// `bufferBytes` of its own.
template <typename Batch>
void ForEachBatch(const LargeGroup& group, std::size_t bufferBytes, Batch batch) {
  for (const LargeGroup::Part& part : group.parts) {
    FileReader reader(*part.file, part.offset, bufferBytes);
    std::uint64_t b = 0;
    for (std::uint64_t read = 0; read < part.members;) {
      const auto [growth, size] = TakeBatchHeader(reader);
      b += growth;
      batch(part.raise + b, size, reader);
      read += size;
    }
  }
}

/// Hands the steps of a group to `steps`: its shape, then its batches as
/// `forEachBatch(batch)` gives them, then its end.
template <typename ForEach>
void WriteSteps(const GroupShape& shape, ForEach forEachBatch, StepTaker& steps) {
  steps.StartGroup(shape);
  std::uint64_t lastB = 0;
  forEachBatch([&](std::uint64_t b, std::uint64_t size, FileReader& reader) {
    std::uint64_t growth = b - lastB;
    for (std::uint64_t left = size; left > 0; growth = 0) {
      const std::uint64_t had = left;
      const std::string_view records = reader.TakeRecords(left);
      steps.Batch(growth, records, had - left);
    }
    lastB = b;
  });
  steps.EndGroup();
}

/// The last merge: takes the groups of `runs` in ascending order and hands
/// each group's steps to `steps`, but for the groups of `large`, over whose
/// batches it passes, calling `atLarge(index)` in their place; shows how
/// many of the `items` it has taken on `progress`.
void MergeIntoSteps(std::span<const Run> runs, std::size_t readBytes, StepTaker& steps,
                    std::uint64_t items, Progress* progress, const std::vector<LargeGroup>& large,
                    const std::function<void(std::size_t)>& atLarge);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_MERGE_H_
