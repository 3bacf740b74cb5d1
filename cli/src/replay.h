// Internal: the replay of the last merge of an ordering beyond memory: each
// tie group's members put where the bubble passes leave them, and written.
//
// The rule is the engine's (order/tie_replay.h, which tells it): the members
// of a group join a queue in series order, which turns by the growth of b
// between them and by m less the last b at the end, and the queue read from
// its back is the group's order. The merge hands each group's steps, its
// batches of members of equal b with their records, to the replay, which
// takes the group one of four ways, chosen from what the merge knows of it
// before its first member (ReplayChoice):
//
// - alone: a group of one member is written as it is;
// - in memory: the group's records are held and the engine's replay orders
//   them, by its queue or by its tree of counts, whichever costs less, in
//   O(n log n) steps;
// - by the queue: for a group that memory does not hold, whose turns move at
//   most some n log n members in all (their sum is at most m less the first
//   member's b): the queue holds its front and back in memory and its middle
//   round a ring in a temporary file;
// - by places: for a group that memory does not hold and whose turns could
//   move more: the engine's replay by places, its ranges of batches ordered
//   in memory and then merged two by two through temporary files, in
//   log2(n / what memory holds) passes over the group, and the merged range
//   written from its first place on.
//
// Every way writes the same order, so the choice changes the cost only.

#ifndef QUIRKRANK_CLI_REPLAY_H_
#define QUIRKRANK_CLI_REPLAY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "long_items.h"
#include "order/tie_replay.h"
#include "output.h"
#include "replay_queue.h"
#include "request.h"
#include "run_format.h"
#include "temporary_file.h"

namespace quirkrank::cli {

/// What the last merge knows of a group before its first member.
struct GroupShape {
  std::uint64_t size = 0;          ///< its members
  std::uint64_t greaterCount = 0;  ///< m: the items of greater groups in the series
  std::uint64_t longestRecord = 0;
  std::uint64_t recordBytes = 0;  ///< of all its records
};

/// How a group is replayed (see above).
enum class ReplayWay : char { kAlone = 'A', kInMemory = 'M', kQueue = 'Q', kPlaces = 'P' };

/// How the replay chooses a group's way: with `memory` bytes for its work,
/// and, for the tests, `forced` for every group of two members or more.
struct ReplayChoice {
  std::size_t memory = 0;
  std::optional<ReplayWay> forced;

  /// The way the replay takes `group`.
  [[nodiscard]] ReplayWay WayFor(const GroupShape& group) const noexcept;
  /// The room in the temporary folder that the replay of `group` takes.
  [[nodiscard]] std::uint64_t RoomFor(const GroupShape& group) const noexcept;
};

/// The result, through a buffer of `bufferBytes`: each item followed by a
/// space, or with `lines` a line break. The digits of a long item come from
/// the store, a buffer at a time.
class ResultWriter {
 public:
  ResultWriter(ResultOutput& output, bool lines, std::size_t bufferBytes, LongItemStore& longItems);
  /// Writes the item of the whole record at `record`.
  void Record(const char* record);
  /// Writes what the buffer holds.
  void Flush();
  /// Has the next Record() call `wait()` first, once: for a writer whose
  /// turn to write comes after others'.
  void WaitBeforeTheNextRecord(std::function<void()> wait) { wait_ = std::move(wait); }
  /// Writes the items of the records in `slots`, slots of `width` bytes
  /// each, from the last slot to the first.
  void SlotsFromTheBack(std::string_view slots, std::size_t width);
  /// Writes what the buffer holds, and then writes at `place` of the result
  /// and on, for an output that takes places (ResultOutput::TakesPlaces()).
  void GoTo(std::uint64_t place);

 private:
  // Writes the item of `digits` digits packed at `packed`.
  void Put(const unsigned char* packed, std::size_t digits);
  // Writes `piece` to the output, at the writer's place where it has one.
  void Emit(std::string_view piece);

  ResultOutput& output_;
  std::function<void()> wait_;
  char separator_;
  std::size_t bufferBytes_;
  std::unique_ptr<char[]> buffer_;
  LongItemStore& longItems_;
  std::size_t used_ = 0;
  std::optional<std::uint64_t> place_;
};

/// What takes the steps of the replay as the merge makes them, group after
/// group: the replay itself (Replayer), or ReplaySteps, which hands them in
/// blocks to a replay on another thread.
class StepTaker {
 public:
  /// A group begins; its batches follow in series order.
  virtual void StartGroup(const GroupShape& group) = 0;
  /// `count` whole `records` of the group's members, whose b has grown by
  /// `growth` since the records before (0 for members of the same batch).
  virtual void Batch(std::uint64_t growth, std::string_view records, std::uint64_t count) = 0;
  /// The group has ended.
  virtual void EndGroup() = 0;
  /// Hands over the steps it holds, where it hands them on.
  virtual void Hand() {}

 protected:
  ~StepTaker() = default;
};

/// Writes the steps of the replay, as the merge makes them, into blocks of
/// about `blockBytes`, and hands each full one to `hand`, which leaves it
/// empty. `choice` is the replay's.
class ReplaySteps final : public StepTaker {
 public:
  ReplaySteps(std::size_t blockBytes, ReplayChoice choice, std::function<void(std::string&)> hand);
  void StartGroup(const GroupShape& group) override;
  void Batch(std::uint64_t growth, std::string_view records, std::uint64_t count) override;
  void EndGroup() override;
  void Hand() override;

 private:
  std::size_t blockBytes_;
  ReplayChoice choice_;
  std::function<void(std::string&)> hand_;
  std::string block_;
  std::size_t width_ = 0;  // of the queue's slots, for a group replayed by the queue
};

/// Replays the steps it is given, group after group, as they come or in the
/// blocks of ReplaySteps, and writes each group's order to `result`,
/// choosing each group's way by `choice`, with temporary files in `folder`.
class Replayer final : public StepTaker {
 public:
  Replayer(const std::string& folder, ReplayChoice choice, ResultWriter& result);
  ~Replayer();
  Replayer(const Replayer&) = delete;
  Replayer& operator=(const Replayer&) = delete;

  /// Sets aside `room` bytes in the temporary folder for the groups'
  /// replays (the most RoomFor() of them), so that no later write
  /// finds the folder full. Throws CliError when the room cannot be had.
  /// Call it before the first block.
  void Reserve(std::uint64_t room);

  /// Replays the steps of `block`.
  void Replay(std::string_view block);

  void StartGroup(const GroupShape& group) override;
  void Batch(std::uint64_t growth, std::string_view records, std::uint64_t count) override;
  void EndGroup() override;

 private:
  class ByPlaces;

  // A batch whose records are `slotted` as the queue holds them, or not.
  void Take(std::uint64_t growth, std::string_view records, std::uint64_t count, bool slotted);

  ReplayChoice choice_;
  ResultWriter& result_;
  TemporaryFile spill_;
  std::uint64_t room_ = 0;
  ReplayQueue queue_;
  std::unique_ptr<ByPlaces> byPlaces_;
  // The group being replayed.
  GroupShape group_;
  ReplayWay way_ = ReplayWay::kAlone;
  std::uint64_t greaterBefore_ = 0;
  detail::TieRotations rotations_;
  // A group replayed in memory: its records, where each begins, its batches.
  std::string held_;
  std::vector<std::size_t> heldAt_;
  detail::TieBatchList batches_;
  std::vector<std::uint32_t> order_;
};

/// The last merge of `runs` (which hold `items` items, and whose long items
/// `longItems` keeps), replayed and written to `output`, with or without a
/// line break a number (`request.lines`). Before the first byte of the
/// result, a pass over the groups' headers alone finds the large groups, the
/// most room that a group's replay takes in the temporary folder and where
/// each group's items stand in the result, and that room is set aside, so
/// that what is left to fail is the writing of the result itself. Each large
/// group is then replayed on a thread of its own, which reads its members
/// for itself, and the merge on the calling thread replays the others; where
/// the output takes places, each thread writes its groups' items where they
/// stand as soon as it has them, and elsewhere in turn. With no large group,
/// the merge hands the steps in blocks to a thread that replays them all, or,
/// with one thread, replays them as it makes them. The caller commits
/// `output`.
void ReplayLastMerge(std::span<const Run> runs, std::uint64_t items, const Request& request,
                     LongItemStore& longItems, ResultOutput& output);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_REPLAY_H_
