// Internal: the queue through which a tie group's members pass in the
// ordering beyond memory.

#ifndef QUIRKRANK_CLI_REPLAY_QUEUE_H_
#define QUIRKRANK_CLI_REPLAY_QUEUE_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"
#include "temporary_file.h"

namespace quirkrank::cli {

/// A queue of records (records.h) that turns: a rotation moves records from
/// its front to its back. It holds about `memory` bytes in memory at most;
/// beyond that its middle goes, in blocks, to a temporary file whose room is
/// set aside beforehand, used as a ring: the blocks follow one another round
/// it, and each is read once, from the oldest on.
///
/// The records of a group whose longest record is short are queued in slots
/// of that record's size, so that a rotation is one copy of as many slots,
/// with no record to look for; longer ones are queued as they are.
class ReplayQueue {
 public:
  /// The longest record that is queued in a slot.
  static constexpr std::uint64_t kWidestSlot = 32;

  explicit ReplayQueue(std::size_t memory);

  [[nodiscard]] std::uint64_t size() const noexcept { return count_; }

  /// The width of the slots for records of at most `longestRecord` bytes;
  /// 0 when they are queued as they are.
  [[nodiscard]] static std::size_t SlotWidth(std::uint64_t longestRecord) noexcept {
    return longestRecord <= kWidestSlot ? static_cast<std::size_t>(longestRecord) : 0;
  }

  /// Appends `records`, `count` whole ones, to `out` as a queue of slot
  /// width `width` (SlotWidth()) holds them.
  static void AppendQueued(std::string_view records, std::uint64_t count, std::size_t width,
                           std::string& out);

  /// The most bytes that the queue holds for `count` records of a group
  /// whose longest record has `longestRecord` bytes and whose records take
  /// `recordBytes`.
  [[nodiscard]] static std::uint64_t QueuedBytes(std::uint64_t count, std::uint64_t longestRecord,
                                                 std::uint64_t recordBytes) noexcept {
    const std::size_t width = SlotWidth(longestRecord);
    return width > 0 ? count * width : recordBytes;
  }

  /// Makes the empty queue ready for records as AppendQueued() gives them
  /// for slot width `width`, its middle in the first `ringBytes` bytes of
  /// `ring`, whose room is set aside: no fewer than QueuedBytes() of the
  /// records to come.
  void Start(std::size_t width, TemporaryFile& ring, std::uint64_t ringBytes) noexcept {
    width_ = width;
    ring_ = &ring;
    ringBytes_ = ringBytes;
  }

  /// Adds `queued`, `count` records as AppendQueued() gives them, at the back.
  void Push(std::string_view queued, std::uint64_t count);
  /// Adds `records`, `count` whole records as they are, at the back.
  void PushRecords(std::string_view records, std::uint64_t count);

  /// Moves `steps` records, fewer than size(), from the front to the back.
  void Rotate(std::uint64_t steps);

  /// Hands every record to `result`, from the back of the queue to its
  /// front, and leaves the queue empty: the records in slots a piece at a
  /// time to result.SlotsFromTheBack(slots, width), others one at a time,
  /// a pointer to each one's first byte, to result.Record(record).
  template <typename Result>
  void DrainFromTheBack(Result& result) {
    EmitReversed(back_, result);
    std::string block;
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {
      Load(*b, block);
      EmitReversed(block, result);
    }
    EmitReversed(std::string_view(front_).substr(frontHead_), result);
    Clear();
  }

 private:
  // A block in the ring: where it begins and how long it is.
  struct Block {
    std::uint64_t offset;
    std::size_t length;
  };

  template <typename Result>
  void EmitReversed(std::string_view piece, Result& result) {
    if (width_ > 0) {
      result.SlotsFromTheBack(piece, width_);
      return;
    }
    // Records are found from the front only: the piece is walked once for
    // a mark at every kMarkedRecords-th record, and then, from the last
    // mark back, each stretch between two marks again for its records.
    marks_.clear();
    for (std::size_t at = 0, k = 0; at < piece.size(); at += RecordSize(piece, at), ++k)
      if (k % kMarkedRecords == 0) marks_.push_back(at);
    std::size_t stretchEnd = piece.size();
    for (auto mark = marks_.rbegin(); mark != marks_.rend(); ++mark) {
      std::size_t places[kMarkedRecords];
      std::size_t count = 0;
      for (std::size_t at = *mark; at < stretchEnd; at += RecordSize(piece, at))
        places[count++] = at;
      while (count > 0) result.Record(piece.data() + places[--count]);
      stretchEnd = *mark;
    }
  }

  static constexpr std::size_t kMarkedRecords = 64;

  void Clear();
  void SpillBack();
  void Load(const Block& block, std::string& into);
  void RefillFront();

  std::size_t blockBytes_;
  std::string front_;
  std::size_t frontHead_ = 0;
  std::string back_;
  std::deque<Block> blocks_;
  TemporaryFile* ring_ = nullptr;
  std::uint64_t ringBytes_ = 0;  // the room set aside
  std::uint64_t ringUsed_ = 0;   // by the blocks in it
  std::uint64_t count_ = 0;
  std::size_t width_ = 0;  // of a slot; 0 for records as they are
  std::vector<std::size_t> marks_;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_REPLAY_QUEUE_H_
