#include "replay_queue.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quirkrank::cli {

ReplayQueue::ReplayQueue(std::size_t memory) : blockBytes_(std::max<std::size_t>(memory / 5, 64)) {}

void ReplayQueue::Clear() {
  front_.clear();
  frontHead_ = 0;
  back_.clear();
  blocks_.clear();
  ringUsed_ = 0;
  count_ = 0;
}

void ReplayQueue::AppendQueued(std::string_view records, std::uint64_t count, std::size_t width,
                               std::string& out) {
  if (width == 0) {
    out.append(records);
    return;
  }
  std::size_t place = out.size();
  out.resize(place + static_cast<std::size_t>(count) * width);
  for (std::size_t at = 0; at < records.size(); place += width) {
    const std::size_t size = RecordSize(records, at);
    std::memcpy(out.data() + place, records.data() + at, size);
    at += size;
  }
}

void ReplayQueue::Push(std::string_view queued, std::uint64_t count) {
  count_ += count;
  while (!queued.empty()) {
    // No more than the back has room for, but one record at least, so that
    // every block fits a slot of the file.
    const std::size_t room = blockBytes_ - back_.size();
    std::size_t end = 0;
    if (width_ > 0) {
      end = std::min(queued.size(), std::max(room / width_, std::size_t{1}) * width_);
    } else {
      std::uint64_t wanted = count;
      end = RecordsEnd(queued.substr(0, room), wanted);
      if (end == 0) {
        end = RecordSize(queued, 0);
        wanted = count - 1;
      }
      count = wanted;
    }
    back_.append(queued.substr(0, end));
    queued.remove_prefix(end);
    if (back_.size() >= blockBytes_) SpillBack();
  }
}

void ReplayQueue::PushRecords(std::string_view records, std::uint64_t count) {
  if (width_ == 0) {
    Push(records, count);
    return;
  }
  count_ += count;
  for (std::size_t at = 0; at < records.size();) {
    const std::size_t size = RecordSize(records, at);
    const std::size_t place = back_.size();
    back_.resize(place + width_);
    std::memcpy(back_.data() + place, records.data() + at, size);
    at += size;
    if (back_.size() >= blockBytes_) SpillBack();
  }
}

void ReplayQueue::SpillBack() {
  // The queue holds no more than the room set aside for its middle.
  if (ringUsed_ + back_.size() > ringBytes_)
    throw std::logic_error("the replay queue outgrew the room set aside for it");
  Block block{0, back_.size()};
  if (!blocks_.empty()) {
    const Block& last = blocks_.back();
    block.offset = (last.offset + last.length) % ringBytes_;
  }
  // A block that reaches the ring's end goes on at its start.
  const std::string_view bytes(back_);
  const auto first =
      static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), ringBytes_ - block.offset));
  ring_->WriteAt(block.offset, bytes.substr(0, first));
  ring_->WriteAt(0, bytes.substr(first));
  ringUsed_ += block.length;
  blocks_.push_back(block);
  back_.clear();
}

void ReplayQueue::Load(const Block& block, std::string& into) {
  into.resize(block.length);
  const auto first =
      static_cast<std::size_t>(std::min<std::uint64_t>(block.length, ringBytes_ - block.offset));
  const auto read = [&](std::uint64_t offset, std::size_t at, std::size_t length) {
    for (std::size_t done = 0; done < length;) {
      const std::size_t count =
          ring_->ReadAt(offset + done, into.data() + at + done, length - done);
      if (count == 0) throw std::runtime_error("a temporary file ended early");
      done += count;
    }
  };
  read(block.offset, 0, first);
  read(0, first, block.length - first);
}

void ReplayQueue::RefillFront() {
  frontHead_ = 0;
  if (!blocks_.empty()) {
    const Block block = blocks_.front();
    blocks_.pop_front();
    Load(block, front_);
    ringUsed_ -= block.length;
  } else {
    front_.swap(back_);
    back_.clear();
  }
}

void ReplayQueue::Rotate(std::uint64_t steps) {
  while (steps > 0) {
    if (frontHead_ == front_.size()) RefillFront();
    // The records to move, as far as the front holds them, go in one copy:
    // no more than the back has room for, so that every block fits a slot
    // of the file, but one record at least.
    const std::string_view front = std::string_view(front_).substr(frontHead_);
    const std::size_t room = blockBytes_ - back_.size();
    std::size_t end = 0;
    if (width_ > 0) {
      const std::uint64_t slots = std::min<std::uint64_t>(
          {steps, front.size() / width_, std::max(room / width_, std::size_t{1})});
      end = static_cast<std::size_t>(slots) * width_;
      steps -= slots;
    } else {
      end = RecordsEnd(front.substr(0, room), steps);
      if (end == 0) {
        end = RecordSize(front, 0);
        --steps;
      }
    }
    back_.append(front.substr(0, end));
    frontHead_ += end;
    if (back_.size() >= blockBytes_) SpillBack();
  }
}

}  // namespace quirkrank::cli
