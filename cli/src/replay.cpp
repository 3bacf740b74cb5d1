#include "replay.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <numeric>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "merge.h"
#include "records.h"

namespace quirkrank::cli {
namespace {

// What a member that the replay holds in memory takes besides its record:
// where its record begins, its place in the order, its share of the batches
// and of the engine's scratch for its replay.
constexpr std::uint64_t kHeldMemberBytes = 48;

// The queue's turns move at most m less the first b members in all; a group
// whose bound is below this many times n log2 n is replayed by the queue.
constexpr std::uint64_t kQueueTurnsPerLogStep = 4;

// The steps as the merge writes them and the replay reads them: a tag, then
// numbers in varints and the records of a batch as the group's way takes
// them (in slots for the queue).
enum StepTag : char {
  kStartGroup = 'S',  // the group's shape
  kBatch = 'B',       // the growth of b, the records' count and bytes, the records
  kEndGroup = 'E',
};

// Blocks handed from one thread to another, at most `most` waiting at once;
// the blocks that the taker is done with go back to the giver, to be filled
// again without asking for memory.
class BlockChannel {
 public:
  explicit BlockChannel(std::size_t most) : most_(most) {}

  // Hands over `block`, which becomes an empty one; waits while `most`
  // wait. False when the channel has been stopped.
  bool Put(std::string& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || waiting_.size() < most_; });
    if (stopped_) return false;
    waiting_.push_back(std::move(block));
    block = std::string();
    if (!spare_.empty()) {
      block.swap(spare_.back());
      spare_.pop_back();
    }
    filled_.notify_one();
    return true;
  }

  // Takes the next block into `block`, whose old bytes are given back.
  // False when the channel has been closed and every block taken, or stopped.
  bool Take(std::string& block) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (block.capacity() > 0) {
      block.clear();
      spare_.push_back(std::move(block));
    }
    filled_.wait(lock, [&] { return stopped_ || closed_ || !waiting_.empty(); });
    if (stopped_ || waiting_.empty()) return false;
    block = std::move(waiting_.front());
    waiting_.pop_front();
    room_.notify_one();
    return true;
  }

  // No more blocks come.
  void Close() {
    const std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    filled_.notify_all();
  }

  // Neither side goes on: a Put() or Take() waiting, or to come, returns false.
  void Stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    filled_.notify_all();
    room_.notify_all();
  }

 private:
  std::size_t most_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable filled_;
  std::deque<std::string> waiting_;
  std::vector<std::string> spare_;
  bool closed_ = false;
  bool stopped_ = false;
};

// Thrown where the replay has stopped on a failure of its own.
struct ReplayStopped {};

// A varint that AppendVarint() wrote, taken from the front of `bytes`,
// which holds it whole.
std::uint64_t TakeVarint(std::string_view& bytes) {
  std::size_t at = 0;
  std::uint64_t number = 0;
  ReadVarint(bytes, at, number);
  bytes.remove_prefix(at);
  return number;
}

// The bytes of one half of the room of a group replayed by places: its
// records, each with its place as a varint, none above the group's size.
std::uint64_t PlacesHalf(const GroupShape& group) {
  return group.recordBytes + group.size * VarintSize(group.size);
}

}  // namespace

ReplayWay ReplayChoice::WayFor(const GroupShape& group) const noexcept {
  if (group.size <= 1) return ReplayWay::kAlone;
  if (forced) return *forced;
  if (group.size < (std::uint64_t{1} << 32) &&
      group.recordBytes + group.size * kHeldMemberBytes <= memory)
    return ReplayWay::kInMemory;
  const std::uint64_t logSteps = std::bit_width(group.size);
  if (group.greaterCount <= (kQueueTurnsPerLogStep * logSteps - 1) * group.size)
    return ReplayWay::kQueue;
  return ReplayWay::kPlaces;
}

std::uint64_t ReplayChoice::RoomFor(const GroupShape& group) const noexcept {
  switch (WayFor(group)) {
    case ReplayWay::kQueue:
      return ReplayQueue::QueuedBytes(group.size, group.longestRecord, group.recordBytes);
    case ReplayWay::kPlaces:
      return 2 * PlacesHalf(group);
    default:
      return 0;
  }
}

ResultWriter::ResultWriter(ResultOutput& output, bool lines, std::size_t bufferBytes,
                           LongItemStore& longItems)
    : output_(output),
      separator_(lines ? '\n' : ' '),
      bufferBytes_(std::max<std::size_t>(bufferBytes, kMostHeldDigits + kUnpackSlack + 1)),
      buffer_(new char[bufferBytes_]),
      longItems_(longItems) {}

void ResultWriter::Record(const char* record) {
  if (wait_) std::exchange(wait_, {})();
  const RecordDigits read = ReadRecord(record);
  if (read.packed == nullptr) {
    Flush();
    longItems_.ReadItem(read.offset, read.digits, [&](std::string_view digits) { Emit(digits); });
    Emit(std::string_view(&separator_, 1));
    return;
  }
  Put(read.packed, static_cast<std::size_t>(read.digits));
}

void ResultWriter::SlotsFromTheBack(std::string_view slots, std::size_t width) {
  if (slots.empty()) return;
  if (wait_) std::exchange(wait_, {})();
  // Every record's slot unpacked whole: the same steps for every record.
  const std::size_t most = 2 * (width - 1) + kUnpackSlack + 1;
  for (std::size_t end = slots.size(); end > 0; end -= width) {
    const char* record = slots.data() + end - width;
    const auto code = static_cast<unsigned char>(record[0]);
    // A record of fewer than 64 digits, held: a count of one byte.
    if ((code & 0x81) != 0) {
      Record(record);
      continue;
    }
    if (used_ + most > bufferBytes_) Flush();
    UnpackBytes(reinterpret_cast<const unsigned char*>(record + 1), width - 1,
                buffer_.get() + used_);
    used_ += code / 2;
    buffer_[used_++] = separator_;
  }
}

void ResultWriter::Put(const unsigned char* packed, std::size_t digits) {
  // A buffer holds the longest record's digits and what unpacking writes
  // beyond them.
  if (used_ + digits + kUnpackSlack + 1 > bufferBytes_) Flush();
  UnpackDigits(packed, digits, buffer_.get() + used_);
  used_ += digits;
  buffer_[used_++] = separator_;
}

void ResultWriter::Flush() {
  Emit(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

void ResultWriter::GoTo(std::uint64_t place) {
  Flush();
  place_ = place;
}

void ResultWriter::Emit(std::string_view piece) {
  if (!place_) {
    output_.Write(std::span(&piece, 1));
    return;
  }
  output_.WriteAt(*place_, std::span(&piece, 1));
  *place_ += piece.size();
}

ReplaySteps::ReplaySteps(std::size_t blockBytes, ReplayChoice choice,
                         std::function<void(std::string&)> hand)
    : blockBytes_(blockBytes), choice_(choice), hand_(std::move(hand)) {}

void ReplaySteps::StartGroup(const GroupShape& group) {
  width_ =
      choice_.WayFor(group) == ReplayWay::kQueue ? ReplayQueue::SlotWidth(group.longestRecord) : 0;
  block_ += kStartGroup;
  AppendVarint(group.size, block_);
  AppendVarint(group.greaterCount, block_);
  AppendVarint(group.longestRecord, block_);
  AppendVarint(group.recordBytes, block_);
}

void ReplaySteps::Batch(std::uint64_t growth, std::string_view records, std::uint64_t count) {
  block_ += kBatch;
  AppendVarint(growth, block_);
  AppendVarint(count, block_);
  AppendVarint(width_ > 0 ? count * width_ : records.size(), block_);
  ReplayQueue::AppendQueued(records, count, width_, block_);
  if (block_.size() >= blockBytes_) Hand();
}

void ReplaySteps::EndGroup() {
  block_ += kEndGroup;
  if (block_.size() >= blockBytes_) Hand();
}

void ReplaySteps::Hand() {
  if (!block_.empty()) hand_(block_);
}

// The replay by places beyond memory: the group's batches, in ranges that
// memory holds, each ordered by the engine (PlaceBatches()) and written with
// its members' places into one half of the room; the ranges then merged two
// by two (MergePlaces()) into the other half, and back, until one is left,
// which is written from its first place on. A place is written as its
// growth since the one before in its range.
class Replayer::ByPlaces {
 public:
  explicit ByPlaces(std::size_t memory)
      : memory_(memory), bufferBytes_(std::max<std::size_t>(memory / 8, 64 << 10)) {}

  void Start(TemporaryFile& file, std::uint64_t room) {
    file_ = &file;
    half_ = room / 2;
    places_ = detail::InsertionPlaces();
    ranges_.clear();
    end_ = 0;
    Clear();
  }

  // Members of a batch of their own whose records are `records`, `count`
  // of them, after `turn`, the turn of the batch before.
  void Batch(std::uint64_t turn, std::string_view records, std::uint64_t count) {
    if (!batches_.empty()) batches_.back().rotation = turn;
    batches_.push_back({0, 0});
    for (std::size_t at = 0; count > 0; --count) {
      if (held_.size() + (heldAt_.size() + 1) * kHeldMemberBytes > memory_ && !heldAt_.empty()) {
        // The batch goes on in the next range, as members of its b that
        // join without a turn between them.
        Flush();
        batches_.push_back({0, 0});
      }
      const std::size_t size = RecordSize(records, at);
      heldAt_.push_back(held_.size());
      held_.append(records.substr(at, size));
      ++batches_.back().size;
      at += size;
    }
  }

  // The group has ended with the last batch's turn `turn`; writes its order.
  void End(std::uint64_t turn, ResultWriter& result) {
    if (!batches_.empty()) batches_.back().rotation = turn;
    Flush();
    std::uint64_t levels[2] = {0, half_};
    for (int level = 0; ranges_.size() > 1; level = 1 - level) {
      std::vector<Range> merged;
      std::uint64_t at = levels[1 - level];
      for (std::size_t r = 0; r < ranges_.size(); r += 2) {
        merged.push_back(r + 1 < ranges_.size() ? Merge(ranges_[r], ranges_[r + 1], at)
                                                : Copy(ranges_[r], at));
        at += merged.back().bytes;
      }
      ranges_ = std::move(merged);
    }
    // From the first place up, then from place 0 up to it.
    const std::uint64_t first = places_.FirstPlace();
    const Range& range = ranges_.front();
    for (const bool fromFirst : {true, false}) {
      FileReader reader(*file_, range.offset, bufferBytes_);
      std::uint64_t place = 0;
      for (std::uint64_t left = range.count; left > 0; --left) {
        place += reader.TakeVarint();
        std::uint64_t one = 1;
        const std::string_view record = reader.TakeRecords(one);
        if (!fromFirst && place >= first) break;
        if (!fromFirst || place >= first) result.Record(record.data());
      }
    }
  }

 private:
  // The members of a range, in ascending order of their places, where they
  // lie in the file.
  struct Range {
    std::uint64_t offset;
    std::uint64_t bytes;
    std::uint64_t count;
  };
  struct HeldBatch {
    std::uint32_t size;
    std::uint64_t rotation;
  };

  void Clear() {
    held_.clear();
    heldAt_.clear();
    batches_.clear();
  }

  // Writes the range that memory holds.
  void Flush() {
    if (heldAt_.empty()) return;
    detail::PlaceBatches(batches_, places_, placed_, scratch_);
    FileWriter writer(*file_, end_, bufferBytes_);
    std::uint64_t place = 0;
    std::string varint;
    for (const detail::PlacedMember& member : placed_) {
      varint.clear();
      AppendVarint(member.place - place, varint);
      place = member.place;
      writer.Append(varint);
      const std::size_t at = heldAt_[member.member];
      writer.Append(std::string_view(held_).substr(at, RecordSize(held_, at)));
    }
    const std::uint64_t end = writer.Flush();
    ranges_.push_back({end_, end - end_, placed_.size()});
    end_ = end;
    Clear();
  }

  // Merges two consecutive ranges into one at `at`.
  Range Merge(const Range& left, const Range& right, std::uint64_t at) {
    FileReader fromLeft(*file_, left.offset, bufferBytes_);
    FileReader fromRight(*file_, right.offset, bufferBytes_);
    FileWriter writer(*file_, at, bufferBytes_);
    std::uint64_t leftLeft = left.count, rightLeft = right.count;
    std::uint64_t leftPlace = 0, rightPlace = 0, place = 0;
    std::string varint;
    detail::MergePlaces(
        [&]() -> std::optional<std::uint64_t> {
          if (leftLeft == 0) return std::nullopt;
          --leftLeft;
          return leftPlace += fromLeft.TakeVarint();
        },
        [&]() -> std::optional<std::uint64_t> {
          if (rightLeft == 0) return std::nullopt;
          --rightLeft;
          return rightPlace += fromRight.TakeVarint();
        },
        [&](bool fromTheRight, std::uint64_t merged) {
          varint.clear();
          AppendVarint(merged - place, varint);
          place = merged;
          writer.Append(varint);
          std::uint64_t one = 1;
          writer.Append((fromTheRight ? fromRight : fromLeft).TakeRecords(one));
        });
    return {at, writer.Flush() - at, left.count + right.count};
  }

  // A range with no partner in its round goes on as it is.
  Range Copy(const Range& range, std::uint64_t at) {
    FileReader reader(*file_, range.offset, bufferBytes_);
    FileWriter writer(*file_, at, bufferBytes_);
    for (std::uint64_t left = range.bytes; left > 0;) {
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, bufferBytes_));
      writer.Append(reader.Take(piece));
      left -= piece;
    }
    return {at, writer.Flush() - at, range.count};
  }

  std::size_t memory_;
  std::size_t bufferBytes_;
  TemporaryFile* file_ = nullptr;
  std::uint64_t half_ = 0;
  detail::InsertionPlaces places_;
  std::vector<Range> ranges_;
  std::uint64_t end_ = 0;  // of the ranges written first
  std::string held_;
  std::vector<std::size_t> heldAt_;
  std::vector<HeldBatch> batches_;
  std::vector<detail::PlacedMember> placed_;
  std::vector<detail::PlacedMember> scratch_;
};

Replayer::Replayer(const std::string& folder, ReplayChoice choice, ResultWriter& result)
    : choice_(choice),
      result_(result),
      spill_(folder),
      queue_(choice.memory),
      byPlaces_(std::make_unique<ByPlaces>(choice.memory)) {}

Replayer::~Replayer() = default;

void Replayer::Reserve(std::uint64_t room) {
  room_ = room;
  spill_.Reserve(room);
}

void Replayer::Replay(std::string_view block) {
  while (!block.empty()) {
    const char tag = block.front();
    block.remove_prefix(1);
    if (tag == kStartGroup) {
      GroupShape group;
      group.size = TakeVarint(block);
      group.greaterCount = TakeVarint(block);
      group.longestRecord = TakeVarint(block);
      group.recordBytes = TakeVarint(block);
      StartGroup(group);
    } else if (tag == kBatch) {
      const std::uint64_t growth = TakeVarint(block);
      const std::uint64_t count = TakeVarint(block);
      const auto bytes = static_cast<std::size_t>(TakeVarint(block));
      // The steps put a queue's records in its slots.
      Take(growth, block.substr(0, bytes), count, /*slotted=*/true);
      block.remove_prefix(bytes);
    } else {
      EndGroup();
    }
  }
}

void Replayer::StartGroup(const GroupShape& group) {
  group_ = group;
  way_ = choice_.WayFor(group);
  greaterBefore_ = 0;
  rotations_ = detail::TieRotations();
  if (way_ == ReplayWay::kInMemory) {
    held_.clear();
    heldAt_.clear();
    batches_.Clear();
  } else if (way_ == ReplayWay::kQueue) {
    queue_.Start(ReplayQueue::SlotWidth(group.longestRecord), spill_, room_);
  } else if (way_ == ReplayWay::kPlaces) {
    byPlaces_->Start(spill_, room_);
  }
}

void Replayer::Batch(std::uint64_t growth, std::string_view records, std::uint64_t count) {
  Take(growth, records, count, /*slotted=*/false);
}

void Replayer::Take(std::uint64_t growth, std::string_view records, std::uint64_t count,
                    bool slotted) {
  greaterBefore_ += growth;
  switch (way_) {
    case ReplayWay::kAlone:
      result_.Record(records.data());
      return;
    case ReplayWay::kInMemory:
      batches_.Join(greaterBefore_, static_cast<std::uint32_t>(count));
      for (std::size_t at = 0; at < records.size(); at += RecordSize(records, at))
        heldAt_.push_back(held_.size() + at);
      held_.append(records);
      return;
    case ReplayWay::kQueue: {
      if (const std::uint64_t turn = rotations_.Before(greaterBefore_); turn > 0)
        queue_.Rotate(turn);
      if (slotted)
        queue_.Push(records, count);
      else
        queue_.PushRecords(records, count);
      rotations_.Join(count);
      return;
    }
    case ReplayWay::kPlaces:
      byPlaces_->Batch(rotations_.Before(greaterBefore_), records, count);
      rotations_.Join(count);
      return;
  }
}

void Replayer::EndGroup() {
  switch (way_) {
    case ReplayWay::kAlone:
      return;
    case ReplayWay::kInMemory: {
      batches_.Finish(group_.greaterCount);
      order_.resize(heldAt_.size());
      std::iota(order_.begin(), order_.end(), std::uint32_t{0});
      detail::ReplayBatches(order_, batches_.batches());
      for (const std::uint32_t member : order_) result_.Record(held_.data() + heldAt_[member]);
      return;
    }
    case ReplayWay::kQueue:
      if (const std::uint64_t turn = rotations_.Last(group_.greaterCount); turn > 0)
        queue_.Rotate(turn);
      queue_.DrainFromTheBack(result_);
      return;
    case ReplayWay::kPlaces:
      byPlaces_->End(rotations_.Last(group_.greaterCount), result_);
      return;
  }
}

namespace {

// The most threads that replay large groups, and what makes a group large:
// a share of the items, and so many members at least.
constexpr std::size_t kMostReplayThreads = 6;
constexpr std::uint64_t kLargeGroupShare = 256;
constexpr std::uint64_t kLeastLargeMembers = std::uint64_t{1} << 16;

// The turns of the threads that replay large groups on their own, so that
// each writes its group's order when the merge has written every group
// before it, and the merge goes on once it has.
class Turns {
 public:
  // Large group `index` may be written now.
  void Grant(std::size_t index) {
    const std::lock_guard<std::mutex> lock(mutex_);
    granted_ = index;
    changed_.notify_all();
  }
  // Waits until large group `index` may be written.
  void WaitFor(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || granted_ == index; });
    if (stopped_) throw ReplayStopped();
  }
  // Large group `index` has been written.
  void Done(std::size_t index) {
    const std::lock_guard<std::mutex> lock(mutex_);
    written_ = index + 1;
    changed_.notify_all();
  }
  // Waits until large group `index` has been written.
  void WaitDone(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || written_ > index; });
    if (stopped_) throw ReplayStopped();
  }
  [[nodiscard]] bool Stopped() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
  }
  // No thread goes on: a wait, now or to come, throws ReplayStopped.
  void Stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t granted_ = SIZE_MAX;
  std::size_t written_ = 0;
  bool stopped_ = false;
};

// What a thread that replays large groups has of its own.
struct LargeReplay {
  LargeReplay(ResultOutput& output, const Request& request, LongItemStore& longItems,
              const ReplayChoice& choice, std::size_t resultBytes)
      : result(output, request.lines, resultBytes, longItems),
        replayer(request.temporaryFolder, choice, result) {}
  ResultWriter result;
  Replayer replayer;
};

// Rethrows `failure` but where it is the stop that another failure caused.
void RethrowUnlessStopped(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ReplayStopped&) {
  }
}

// The last merge where one thread merges and another replays every group,
// the steps handed over in blocks, or where only one thread may run, that
// one does both, the steps taken as they come.
void MergeThenReplay(std::span<const Run> runs, std::uint64_t items, const Request& request,
                     std::size_t readBytes, const ReplayChoice& choice, std::uint64_t room,
                     ResultWriter& result) {
  const MemoryPlan& plan = request.plan;
  Replayer replayer(request.temporaryFolder, choice, result);
  replayer.Reserve(room);
  bool replayApart = plan.threads > 1;
  BlockChannel channel(MemoryPlan::kStepsInFlight);
  ReplaySteps steps(plan.stepBytes, choice, [&](std::string& block) {
    if (!channel.Put(block)) throw ReplayStopped();
  });
  // What the replay throws on its thread is rethrown here once it has ended;
  // what the merge throws stops the replay.
  std::exception_ptr replayFailure;
  std::thread replaying;
  try {
    if (replayApart) {
      try {
        replaying = std::thread([&] {
          try {
            std::string block;
            while (channel.Take(block)) replayer.Replay(block);
            result.Flush();
          } catch (...) {
            replayFailure = std::current_exception();
            channel.Stop();
          }
        });
      } catch (const std::system_error&) {
        replayApart = false;  // no thread to be had: this one replays
      }
    }
    MergeIntoSteps(runs, readBytes, replayApart ? static_cast<StepTaker&>(steps) : replayer, items,
                   request.progress, {}, {});
    channel.Close();
  } catch (...) {
    channel.Stop();
    if (replaying.joinable()) replaying.join();
    if (replayFailure) std::rethrow_exception(replayFailure);
    throw;
  }
  if (replaying.joinable()) replaying.join();
  if (replayFailure) std::rethrow_exception(replayFailure);
  if (!replayApart) result.Flush();
}

}  // namespace

void ReplayLastMerge(std::span<const Run> runs, std::uint64_t items, const Request& request,
                     LongItemStore& longItems, ResultOutput& output) {
  const MemoryPlan& plan = request.plan;
  if (request.progress) request.progress->Show("merging", 0, items);
  const std::size_t readBytes = plan.ReadBytes(runs.size(), /*last=*/true);
  // The large groups are replayed on threads of their own, each with its
  // share of the replay's memory and its own room in the temporary folder,
  // as many at once as the threads allow and as the room that the runs take
  // holds, so that the temporary files take no more than twice the runs; no
  // more threads than the fewest rounds of large groups need. The merging
  // thread replays the others.
  const std::size_t mostThreads = std::min(plan.threads - 1, kMostReplayThreads);
  const ReplayChoice shared{plan.replayBytes / (mostThreads + 1), request.replayWay};
  const ReplayChoice alone{plan.replayBytes, request.replayWay};
  const LastMergePlan merge = PlanLastMerge(
      runs, readBytes, shared, alone,
      mostThreads > 0 ? std::max(items / kLargeGroupShare, kLeastLargeMembers) : UINT64_MAX);
  std::uint64_t runBytes = 0;
  for (const Run& run : runs) runBytes += run.bytes;
  std::size_t threads = std::min(mostThreads, merge.large.size());
  while (threads > 1 && threads * merge.largeRoom > runBytes) --threads;
  if (threads > 0) {
    const std::size_t rounds = (merge.large.size() + threads - 1) / threads;
    threads = (merge.large.size() + rounds - 1) / rounds;
  }
  // The result's share of the memory goes to every thread's writer alike.
  const std::size_t resultBytes = plan.resultBytes / (threads + 1);
  ResultWriter result(output, request.lines, resultBytes, longItems);
  // Where the output takes places, each thread writes its groups' items
  // where they stand, as soon as it has them; elsewhere each waits for its
  // turn, when every group before its own has been written.
  const bool atPlaces = threads > 0 && output.TakesPlaces();
  if (atPlaces) result.GoTo(0);
  if (threads == 0) {
    MergeThenReplay(runs, items, request, readBytes, alone, merge.roomAlone, result);
  } else {
    Replayer replayer(request.temporaryFolder, shared, result);
    replayer.Reserve(merge.room);
    // Each thread's replay, its room set aside before the first byte of the
    // result; each writes its group's order when the merge's turn has come
    // to it, and the merge waits for it there.
    std::vector<std::unique_ptr<LargeReplay>> replays;
    for (std::size_t t = 0; t < threads; ++t) {
      replays.push_back(
          std::make_unique<LargeReplay>(output, request, longItems, shared, resultBytes));
      replays.back()->replayer.Reserve(merge.largeRoom);
    }
    Turns turns;
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(threads);
    const auto replayLarge = [&](LargeReplay& own, std::size_t index) {
      const LargeGroup& group = merge.large[index];
      if (atPlaces) own.result.GoTo(group.place);
      WriteSteps(
          group.shape, [&](auto batch) { ForEachBatch(group, readBytes, batch); }, own.replayer);
      own.result.Flush();
    };
    std::vector<std::thread> workers;
    try {
      for (std::size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
          try {
            for (std::size_t index = next++; index < merge.large.size(); index = next++) {
              if (!atPlaces)
                replays[t]->result.WaitBeforeTheNextRecord(
                    [&turns, index] { turns.WaitFor(index); });
              replayLarge(*replays[t], index);
              if (!atPlaces) turns.Done(index);
            }
          } catch (...) {
            failures[t] = std::current_exception();
            turns.Stop();
          }
        });
      }
    } catch (const std::system_error&) {
      // Fewer threads to be had: those there are take every large group, or,
      // with none, this one.
    }
    try {
      MergeIntoSteps(runs, readBytes, replayer, items, request.progress, merge.large,
                     [&](std::size_t index) {
                       result.Flush();
                       if (workers.empty()) {
                         replayLarge(*replays.front(), index);
                       } else if (!atPlaces) {
                         turns.Grant(index);
                         turns.WaitDone(index);
                       } else if (turns.Stopped()) {
                         throw ReplayStopped();
                       }
                       const LargeGroup& group = merge.large[index];
                       if (atPlaces) result.GoTo(group.place + group.bytes);
                     });
      result.Flush();
    } catch (...) {
      turns.Stop();
      for (std::thread& worker : workers) worker.join();
      // A thread's own failure before the stop it caused.
      for (const std::exception_ptr& failure : failures)
        if (failure) RethrowUnlessStopped(failure);
      throw;
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& failure : failures)
      if (failure) std::rethrow_exception(failure);
  }
  if (atPlaces) {
    if (!request.lines) output.WriteAt(merge.resultBytes, std::vector<std::string_view>{"\n"});
    output.EndAt(merge.resultBytes + (request.lines ? 0 : 1));
  } else if (!request.lines) {
    output.Write(std::vector<std::string_view>{"\n"});
  }
  if (request.progress) request.progress->Clear();
}

}  // namespace quirkrank::cli
