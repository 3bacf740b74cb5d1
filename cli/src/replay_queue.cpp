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

void ReplayQueue::MakeFile() {
  if (!file_) file_.emplace(folder_);
}

void ReplayQueue::SpillBack() {
  MakeFile();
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
    // The records to move, as far as the front holds them, go in one copy:
    // no more than the back has room for, so that every block fits a slot
    // of the file, but one record at least.
    const std::string_view front = std::string_view(front_).substr(frontHead_);
    const std::size_t room = blockBytes_ - back_.size();
    std::size_t end = 0;
    if (width_ > 0) {
      const std::uint64_t slots =
          std::min<std::uint64_t>({steps, front.size() / width_, std::max(room / width_, std::size_t{1})});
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
