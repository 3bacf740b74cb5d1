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

#include "temporary_file.h"

namespace quirkrank::cli {

/// A queue of records (an item's digits and a line break) that turns: a
/// rotation moves records from its front to its back. It holds about
/// `memory` bytes in memory at most; beyond that its middle goes, in blocks, to a
/// file in `folder`, whose blocks are used again once they are read.
class ReplayQueue {
 public:
  ReplayQueue(std::string folder, std::size_t memory);

  [[nodiscard]] std::uint64_t size() const noexcept { return count_; }

  /// Adds `record` at the back.
  void Push(std::string_view record);

  /// Moves `steps` records, fewer than size(), from the front to the back.
  void Rotate(std::uint64_t steps);

  /// Calls `emit(item)` for every item, the line break left off, from the
  /// back of the queue to its front, and leaves the queue empty.
  template <typename Emit>
  void DrainFromTheBack(Emit emit) {
    EmitReversed(back_, 0, emit);
    std::string block;
    for (auto b = blocks_.rbegin(); b != blocks_.rend(); ++b) {
      Load(*b, block);
      EmitReversed(block, 0, emit);
    }
    EmitReversed(front_, frontHead_, emit);
    Clear();
  }

 private:
  struct Block {
    std::uint64_t offset;
    std::size_t length;
    bool reusable;
  };

  template <typename Emit>
  static void EmitReversed(const std::string& records, std::size_t head, Emit& emit) {
    std::size_t end = records.size();
    while (end > head) {
      // records[end - 1] ends the record; the one before ends the previous.
      std::size_t begin = end - 1;
      while (begin > head && records[begin - 1] != '\n') --begin;
      emit(std::string_view(records.data() + begin, end - 1 - begin));
      end = begin;
    }
  }

  void Clear();
  void SpillBack();
  void Load(const Block& block, std::string& into);
  void RefillFront();

  std::string folder_;
  std::size_t blockBytes_;
  std::string front_;
  std::size_t frontHead_ = 0;
  std::string back_;
  std::deque<Block> blocks_;
  std::vector<std::uint64_t> freeSlots_;
  std::uint64_t fileEnd_ = 0;
  std::optional<TemporaryFile> file_;
  std::uint64_t count_ = 0;
};

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_REPLAY_QUEUE_H_
