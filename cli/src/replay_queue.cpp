#include "replay_queue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quirkrank::cli {

ReplayQueue::ReplayQueue(std::string folder, std::size_t memory)
    : folder_(std::move(folder)), blockBytes_(std::max<std::size_t>(memory / 5, 64)) {}

void ReplayQueue::Clear() {
  front_.clear();
  frontHead_ = 0;
  back_.clear();
  for (const Block& block : blocks_)
    if (block.reusable) freeSlots_.push_back(block.offset);
  blocks_.clear();
  count_ = 0;
}

void ReplayQueue::Push(std::string_view record) {
  back_.append(record);
  ++count_;
  if (back_.size() >= blockBytes_) SpillBack();
}

void ReplayQueue::SpillBack() {
  if (!file_) file_.emplace(folder_);
  // A block fits a slot of blockBytes_ + the longest record that overshot
  // it; one longer than twice that goes to the end of the file, once.
  const std::uint64_t slot = 2 * static_cast<std::uint64_t>(blockBytes_);
  Block block{0, back_.size(), back_.size() <= slot};
  if (block.reusable && !freeSlots_.empty()) {
    block.offset = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    block.offset = fileEnd_;
    fileEnd_ += block.reusable ? slot : back_.size();
  }
  file_->WriteAt(block.offset, back_);
  blocks_.push_back(block);
  back_.clear();
}

void ReplayQueue::Load(const Block& block, std::string& into) {
  into.resize(block.length);
  std::size_t done = 0;
  while (done < block.length) {
    const std::size_t count =
        file_->ReadAt(block.offset + done, into.data() + done, block.length - done);
    if (count == 0) throw std::runtime_error("a temporary file ended early");
    done += count;
  }
}

void ReplayQueue::RefillFront() {
  frontHead_ = 0;
  if (!blocks_.empty()) {
    const Block block = blocks_.front();
    blocks_.pop_front();
    Load(block, front_);
    if (block.reusable) freeSlots_.push_back(block.offset);
  } else {
    front_.swap(back_);
    back_.clear();
  }
}

void ReplayQueue::Rotate(std::uint64_t steps) {
  while (steps > 0) {
    if (frontHead_ == front_.size()) RefillFront();
    // The records to move, as far as the front holds them, go in one copy.
    std::size_t end = frontHead_;
    std::uint64_t moved = 0;
    const char* const bytes = front_.data();
    // No more than the back has room for, so that every block fits a slot.
    const std::size_t room = blockBytes_ - back_.size();
    while (moved < steps && end < front_.size() && (moved == 0 || end - frontHead_ < room)) {
      const void* found = std::memchr(bytes + end, '\n', front_.size() - end);
      end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes) + 1;
      ++moved;
    }
    back_.append(front_, frontHead_, end - frontHead_);
    frontHead_ = end;
    steps -= moved;
    if (back_.size() >= blockBytes_) SpillBack();
  }
}

}  // namespace quirkrank::cli
