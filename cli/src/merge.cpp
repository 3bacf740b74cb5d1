/*
 * Brings the runs down to a number that one merge can take, then plans that merge and carries it
 * out. Every stage drives MergeRuns() with a callback that must leave each part's reader just past
 * its batches, either by reading them or by skipping them, because the next group's header is read
 * from there. The rounds write new runs, while the last merge goes over its runs twice, once for
 * headers and once for steps. Both passes must be given the same runs, as large groups are
 * recognised by their ordinal alone.
 */
#include "merge.h"

#include <string_view>

namespace quirkrank::cli {
namespace {

// The shape of a merged group, as the replay takes it.
GroupShape ShapeOf(const MergedGroup& group) {
  // Filled by position, so this order must follow the members of GroupShape.
  return {group.size, group.greaterCount, group.longestRecord, group.recordBytes};
}

// Merges `runs`, consecutive in the series, into one run of the same kind at
// `offset` of `file`; returns it and where it ends.
std::pair<Run, std::uint64_t> MergeIntoRun(std::span<const Run> runs, TemporaryFile& file,
                                           std::uint64_t offset, std::size_t readBytes,
                                           std::size_t writeBytes) {
  std::vector<RunCursor> cursors;
  cursors.reserve(runs.size());
  std::uint64_t items = 0;
  for (const Run& run : runs) {
    cursors.emplace_back(run, readBytes, /*releasesWhatIsRead=*/true);
    items += run.items;
  }
  FileWriter writer(file, offset, writeBytes);
  std::string header;
  MergeRuns(cursors, [&](const MergedGroup& group) {
    // The batches' bytes, known once they are written.
    const std::uint64_t sizesAt = writer.Position() + BatchBytesAt(group.key->size());
    // The zero passed for the batches' bytes holds the place that PatchAt() fills below, so the
    // group is streamed without being held in memory.
    header.clear();
    AppendGroupHeader(
        {*group.key, group.size, group.longestRecord, 0, group.recordBytes, group.digits}, header);
    writer.Append(header);
    const std::uint64_t batchesAt = writer.Position();
    // Batch headers hold the growth of b, starting from zero in each group: b of 3, 7 and 12 are
    // stored as 3, 4 and 5. The difference is unsigned, so b must not fall from one batch to the
    // next.
    std::uint64_t previousB = 0;
    ForEachBatch(group, [&](std::uint64_t b, std::uint64_t size, FileReader& reader) {
      header.clear();
      AppendBatchHeader(b - previousB, size, header);
      writer.Append(header);
      previousB = b;
      // One call may give only part of a batch; it lowers `left` by the records it gave.
      for (std::uint64_t left = size; left > 0;) writer.Append(reader.TakeRecords(left));
    });
    const std::uint64_t batchBytes = writer.Position() - batchesAt;
    writer.PatchAt(sizesAt,
                   std::string_view(reinterpret_cast<const char*>(&batchBytes), sizeof batchBytes));
  });
  const std::uint64_t end = writer.Flush();
  return {Run{&file, offset, items, end - offset}, end};
}

}  // namespace

std::vector<Run> MergeInRounds(std::vector<Run> runs, std::unique_ptr<TemporaryFile>& store,
                               const Request& request) {
  const MemoryPlan& plan = request.plan;
  const std::size_t lastMost = plan.MostRunsAtOnce(/*last=*/true);
  const std::size_t most = plan.MostRunsAtOnce(/*last=*/false);
  // With 1000 runs, `lastMost` 16 and `most` 32, the first round merges 32 at once into 32 runs,
  // and the second merges 2 at once into 16, which ends the loop. `most` must be at least 2, or no
  // round would lessen the count.
  while (runs.size() > lastMost) {
    // As many runs at once as a round takes, but no more merged runs than
    // the last merge takes, where one round does.
    const std::size_t atOnce =
        std::min(most, std::max<std::size_t>(2, (runs.size() + lastMost - 1) / lastMost));
    std::vector<Run> merged;
    auto mergedStore = std::make_unique<TemporaryFile>(request.temporaryFolder);
    std::uint64_t mergedEnd = 0;
    const std::size_t readBytes = plan.ReadBytes(atOnce, /*last=*/false);
    // A last group of a single run is copied too, since all of a round's runs must lie in the new
    // file.
    for (std::size_t begin = 0; begin < runs.size(); begin += atOnce) {
      const std::size_t end = std::min(runs.size(), begin + atOnce);
      const auto [run, runEnd] =
          MergeIntoRun(std::span<const Run>(runs).subspan(begin, end - begin), *mergedStore,
                       mergedEnd, readBytes, plan.bufferBytes);
      merged.push_back(run);
      mergedEnd = runEnd;
      // The merged runs' room is given back as they are read, so that the
      // round takes little more room than its runs did; the pages that two
      // runs share go once both are merged.
      const Run& last = runs[end - 1];
      store->Release(runs[begin].offset, last.offset + last.bytes - runs[begin].offset);
      if (request.progress)
        request.progress->Show("merging runs", end, runs.size(),
                               std::to_string(runs.size()) + " runs into " +
                                   std::to_string((runs.size() + atOnce - 1) / atOnce));
    }
    // Runs point to their file without owning it, so both are replaced together; the returned runs
    // are usable only while `store` lives.
    runs = std::move(merged);
    store = std::move(mergedStore);
  }
  return runs;
}

LastMergePlan PlanLastMerge(std::span<const Run> runs, std::size_t readBytes,
                            const ReplayChoice& shared, const ReplayChoice& alone,
                            std::uint64_t largeMembers) {
  std::vector<RunCursor> cursors;
  cursors.reserve(runs.size());
  // Nothing is released here, since the last merge reads the same runs again.
  for (const Run& run : runs) cursors.emplace_back(run, readBytes);
  LastMergePlan plan;
  std::uint64_t ordinal = 0;
  MergeRuns(cursors, [&](const MergedGroup& group) {
    const GroupShape shape = ShapeOf(group);
    if (shape.size >= largeMembers) {
      LargeGroup& large = plan.large.emplace_back();
      large.shape = shape;
      large.ordinal = ordinal;
      // The bytes of all groups before this one: after groups of 10 and 6 bytes, it is 16.
      large.place = plan.resultBytes;
      large.bytes = group.digits + group.size;
      for (const auto& [cursor, raise] : group.parts)
        large.parts.push_back({cursor->reader.File(), cursor->batchesAt, cursor->groupSize, raise});
      plan.largeRoom = std::max(plan.largeRoom, shared.RoomFor(shape));
    } else {
      plan.room = std::max(plan.room, shared.RoomFor(shape));
    }
    // Taken for large groups too, since a lone thread would replay them all.
    plan.roomAlone = std::max(plan.roomAlone, alone.RoomFor(shape));
    for (const auto& part : group.parts) part.first->reader.Skip(part.first->batchBytes);
    plan.resultBytes += group.digits + group.size;
    ++ordinal;
  });
  return plan;
}

void MergeIntoSteps(std::span<const Run> runs, std::size_t readBytes, StepTaker& steps,
                    std::uint64_t items, Progress* progress, const std::vector<LargeGroup>& large,
                    const std::function<void(std::size_t)>& atLarge) {
  std::vector<RunCursor> cursors;
  cursors.reserve(runs.size());
  for (const Run& run : runs) cursors.emplace_back(run, readBytes);
  std::uint64_t written = 0;
  std::uint64_t ordinal = 0;
  std::size_t nextLarge = 0;
  MergeRuns(cursors, [&](const MergedGroup& group) {
    // `large` is in ascending order of ordinal, so one index moving forward finds each group.
    if (nextLarge < large.size() && large[nextLarge].ordinal == ordinal) {
      for (const auto& part : group.parts) part.first->reader.Skip(part.first->batchBytes);
      // Called before atLarge(), so that the steps of the groups before are handed on first.
      steps.Hand();
      atLarge(nextLarge++);
    } else {
      WriteSteps(
          ShapeOf(group), [&](auto batch) { ForEachBatch(group, batch); }, steps);
    }
    ++ordinal;
    written += group.size;
    if (progress) progress->Show("merging", written, items, std::to_string(runs.size()) + " runs");
  });
  steps.Hand();
}

}  // namespace quirkrank::cli
