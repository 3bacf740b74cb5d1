#include "external_sort.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <queue>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli_error.h"
#include "input_chunks.h"
#include "quirkrank/engine.h"
#include "quirkrank/platform/parallel.h"
#include "records.h"
#include "replay_queue.h"
#include "temporary_file.h"

// How the order is kept beyond memory.
//
// The order in memory puts the groups of equal cut keys in ascending order,
// and within a group replays the bubble passes: what they do to a group
// depends only on its members in series order, each with b, the number of
// items of greater groups that stand before it in the series, and on m, the
// number of items of greater groups in the whole series. The passes add
// every member to a queue in series order, turn the queue by the growth of
// b from one member to the next (reduced modulo the queue's size, which a
// whole turn leaves as it was) and, after the last, by m minus its b; the
// queue read from its back is the group's order. So the order follows from
// three global facts, which the program gathers as follows:
//
// 1. The compared length is the least of the chunks' (CompareLengthOf), so a
//    first reading of the whole input finds it, and the first bad
//    character, which the chunks meet in item order.
// 2. A second reading cuts the input into runs, consecutive pieces of the
//    series. Each run is ordered by group, with the group's key as the
//    collation transforms it (texts whose transforms are equal are equal to
//    the collation, and their order is the transforms' byte order), and its
//    members in series order with their b within the run.
// 3. A merge takes the groups in ascending order from all runs at once. For
//    a member of run r, b is its b within the run plus, for every earlier
//    run, that run's items in greater groups: those it holds that are not
//    in this group or in one taken before. m is the same count over all
//    runs. Merging consecutive runs this way gives a run of the same kind,
//    with b within the merged run, so that many runs are merged in rounds.
//
// Every member's b and every group's m are thus those of the series, and the
// queue turns exactly as in memory: the result is the same, byte for byte.
//
// What the threads change leaves this as it is. The chunks of a reading are
// surveyed or ordered several at once, but each on its own, and their
// results are taken in series order: the least compared length, the first
// bad character in item order, and the runs one after another in series
// order, as one thread would have them. The last merge hands the steps of
// each group's replay (a rotation, members to add, the end of the group),
// in the order it makes them, to the one thread that turns the queue and
// writes the result, so that the queue takes the same steps in the same
// order. A record packs an item's digits two to a byte and tells their
// count, so that it gives back the same digits; the queue holds a group's
// records either as they are or each in a slot of the group's longest
// record, which changes how a record is found, not which records a step
// moves.

namespace quirkrank::cli {
namespace {

// A chunk's share of the budget. A chunk of items of one digit each holds an
// item for every two bytes, and each item takes 16 bytes of views (and as
// much room set aside for them) and 16 of the run's tables; the run's bytes
// take about as many as the chunk.
constexpr std::uint64_t kChunkShare = 26;
// The most chunks surveyed or ordered into runs at once, each on a thread of
// its own: the chunks share the chunk's share of the budget, and smaller
// runs mean more of them to merge.
constexpr std::size_t kMostChunksAtOnce = 6;
// Every run that is merged has a buffer of at least this size.
constexpr std::size_t kLeastReadBuffer = std::size_t{64} << 10;
constexpr std::size_t kMostBuffer = std::size_t{8} << 20;

CliError BadCharacter(const TextPlace& place, const char* message) {
  return {kBadCharacter,
          std::string(place.file) + ":" + std::to_string(place.line) + ": " + message};
}

std::size_t ChunkBytes(const ExternalRequest& request) {
  if (request.runBytes > 0) return request.runBytes;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(request.budget / kChunkShare, SIZE_MAX / 2));
}

// A thread's stack and the room its allocator sets aside take address space
// beyond the budget, which a small budget (as under a limit of the address
// space) cannot spare for many threads: one a processor, but no more than
// one for every so much of the budget.
constexpr std::uint64_t kBudgetPerThread = std::uint64_t{32} << 20;

std::size_t ThreadsFor(std::uint64_t budget) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(
      std::min<std::uint64_t>(platform::UsableProcessors(), budget / kBudgetPerThread), 1,
      SIZE_MAX));
}

// The chunks that are worked on at once; with one, its work is done on the
// calling thread.
std::size_t ChunksAtOnce(std::uint64_t budget) {
  return std::min(ThreadsFor(budget), kMostChunksAtOnce);
}

// Hands the chunks of `input`, of `chunkBytes` each, to `work(chunk, origin)`
// on threads of their own, at most `atOnce` at a time (so that with the one
// being read `atOnce` + 1 chunks are held), and the results to
// `retire(result)` on the calling thread, in the chunks' order. With
// `atOnce` 1, each chunk's work is done on the calling thread when it is
// retired, as it is where no thread can be had. What a work throws is
// rethrown by the retiring; whatever ends the
// call, every work has ended when it returns.
template <typename Work, typename Retire>
void ForEachChunkInOrder(InputChunks& input, std::size_t chunkBytes, std::size_t atOnce, Work& work,
                         Retire retire) {
  using Result = std::invoke_result_t<Work&, std::string, InputChunks::ChunkOrigin>;
  // Where no thread can be had, the work waits for its retiring.
  const std::launch policy =
      atOnce > 1 ? std::launch::async | std::launch::deferred : std::launch::deferred;
  std::deque<std::future<Result>> pending;
  const auto retireFirst = [&] {
    std::future<Result> first = std::move(pending.front());
    pending.pop_front();
    retire(first.get());
  };
  std::string chunk;
  while (input.Next(chunkBytes, chunk)) {
    if (pending.size() == atOnce) retireFirst();
    pending.push_back(std::async(
        policy, [&work, taken = std::move(chunk), origin = input.Origin()]() mutable {
          return work(std::move(taken), std::move(origin));
        }));
    chunk = std::string();
  }
  while (!pending.empty()) retireFirst();
}

std::size_t BufferBytes(std::uint64_t share) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(share, 4096, kMostBuffer));
}

// The items of a chunk, as the whole text's split gives them.
struct ChunkItems {
  explicit ChunkItems(std::string& chunk)
      : series((quirkrank::NormalizeSeriesInPlace(chunk), std::string_view(chunk))) {}
  quirkrank::SeriesItems series;
};

// The first reading: the compared length, the items, and the first failure,
// which waits until the whole input is read, as in memory, where a file that
// cannot be read is reported before any bad character.
struct Survey {
  std::size_t compareLength = quirkrank::MaxCompareLength;
  std::uint64_t items = 0;
};

// What the first reading finds in one chunk: the chunk's compared length
// and items, or the first bad character.
struct ChunkSurvey {
  std::size_t compareLength = quirkrank::MaxCompareLength;
  std::uint64_t items = 0;
  std::optional<CliError> failure;
};

ChunkSurvey SurveyChunk(const InputChunks& input, std::string chunk,
                        const InputChunks::ChunkOrigin& origin) {
  ChunkSurvey survey;
  const ChunkItems items(chunk);
  const quirkrank::SeriesItems& series = items.series;
  try {
    survey.compareLength = quirkrank::CompareLengthOf(series.items());
  } catch (const quirkrank::EConvertError& error) {
    survey.failure = BadCharacter(
        input.Locate(origin, chunk, series.SourceOffset(error.item())), error.what());
    return survey;
  }
  survey.items = series.items().size();
  // A NUL ends the text for the split: nothing after it is looked at.
  if (const std::size_t nul = series.SplitLength(); nul < chunk.size()) {
    survey.failure =
        BadCharacter(input.Locate(origin, chunk, nul),
                     quirkrank::EConvertError(std::string_view(chunk).substr(nul, 1)).what());
  }
  return survey;
}

// `wholeBytes`, when not 0, is the most that is ordered in memory: a first
// chunk that holds the whole input and no more than that is handed back in
// `whole`, unlooked at. The chunks after the first are surveyed `atOnce` at
// a time, in `chunkBytes` shared among them.
Survey SurveyInput(InputChunks& input, std::size_t chunkBytes, std::size_t atOnce,
                   Progress* progress, std::size_t wholeBytes, std::string* whole) {
  Survey survey;
  std::optional<CliError> failure;
  // Set once a failure is retired, when every chunk before it has been:
  // the chunks after it need no work.
  std::atomic<bool> failed{false};
  const auto retire = [&](ChunkSurvey chunk) {
    if (progress) progress->Show("reading", input.BytesRead(), input.KnownSize());
    if (failure) return;
    if (chunk.failure) {
      failure = std::move(chunk.failure);
      failed = true;
      return;
    }
    survey.compareLength = std::min(survey.compareLength, chunk.compareLength);
    survey.items += chunk.items;
  };
  {
    std::string first;
    if (!input.Next(chunkBytes, first)) return survey;
    if (wholeBytes > 0 && input.AtEnd() && first.size() <= wholeBytes) {
      whole->swap(first);
      return survey;
    }
    retire(SurveyChunk(input, std::move(first), input.Origin()));
  }
  auto work = [&](std::string chunk, const InputChunks::ChunkOrigin& origin) {
    if (failed) return ChunkSurvey{};
    return SurveyChunk(input, std::move(chunk), origin);
  };
  ForEachChunkInOrder(input, chunkBytes / (atOnce + 1), atOnce, work, retire);
  if (failure) throw *failure;
  return survey;
}

// A count of marks at places 0 to size-1, with sums of the places below one.
class CountTree {
 public:
  explicit CountTree(std::size_t size) : counts_(size + 1, 0) {}
  void Add(std::size_t place, std::int64_t count) {
    for (std::size_t i = place + 1; i < counts_.size(); i += i & (~i + 1)) counts_[i] += count;
  }
  // The sum over the places below `place`.
  [[nodiscard]] std::int64_t Below(std::size_t place) const {
    std::int64_t sum = 0;
    for (std::size_t i = place; i > 0; i -= i & (~i + 1)) sum += counts_[i];
    return sum;
  }

 private:
  std::vector<std::int64_t> counts_;
};

constexpr std::uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

// The groups of a chunk's items: each item's group, the groups numbered in
// ascending order, with their keys as the collation transforms them.
struct ChunkGroups {
  std::vector<std::uint32_t> groupOf;
  std::vector<std::string> keys;
};

ChunkGroups GroupChunk(std::span<const std::string_view> items, std::size_t compareLength,
                       const std::collate<char>& collate) {
  // The cut key is spelled from the item's first digits, as many as spell
  // compareLength - 1 letters with the shortest words; items that begin
  // with the same such digits are in the same group, so each is spelled once.
  const std::size_t countedDigits = compareLength <= 1 ? 0 : (compareLength - 1 + 2) / 3;
  std::unordered_map<std::string, std::uint32_t> bySpelling;
  std::vector<std::uint32_t> spelledOf(items.size());
  std::vector<std::string> spellings;
  std::string spelling;
  const auto spell = [&](std::string_view item) {
    spelling.clear();
    quirkrank::AppendKeyPrefix(item, compareLength, spelling);
    const auto [spelled, fresh] =
        bySpelling.try_emplace(spelling, static_cast<std::uint32_t>(spellings.size()));
    if (fresh) spellings.push_back(spelling);
    return spelled->second;
  };
  // Few counted digits are looked up in a table: a 1 followed by the digits
  // tells every length apart.
  constexpr std::size_t kTableDigits = 4;
  if (countedDigits <= kTableDigits) {
    constexpr std::uint32_t kUnseen = UINT32_MAX;
    std::vector<std::uint32_t> byCode(2 * kPowersOfTen[countedDigits], kUnseen);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string_view digits = items[i].substr(0, countedDigits);
      std::uint32_t code = 1;
      for (const char digit : digits) code = code * 10 + static_cast<std::uint32_t>(digit - '0');
      std::uint32_t& spelled = byCode[code];
      if (spelled == kUnseen) spelled = spell(items[i]);
      spelledOf[i] = spelled;
    }
  } else {
    std::unordered_map<std::string_view, std::uint32_t> byDigits;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto [found, added] = byDigits.try_emplace(items[i].substr(0, countedDigits), 0);
      if (added) found->second = spell(items[i]);
      spelledOf[i] = found->second;
    }
  }
  // The spellings in the collation's order; equal ones make one group.
  std::vector<std::string> transformed(spellings.size());
  for (std::size_t s = 0; s < spellings.size(); ++s) {
    const std::string& text = spellings[s];
    transformed[s] = collate.transform(text.data(), text.data() + text.size());
  }
  std::vector<std::uint32_t> byOrder(spellings.size());
  for (std::uint32_t s = 0; s < byOrder.size(); ++s) byOrder[s] = s;
  std::sort(byOrder.begin(), byOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return transformed[a] < transformed[b]; });
  ChunkGroups groups;
  std::vector<std::uint32_t> groupOfSpelling(spellings.size());
  for (std::size_t k = 0; k < byOrder.size(); ++k) {
    const std::uint32_t s = byOrder[k];
    if (k == 0 || transformed[s] != groups.keys.back())
      groups.keys.push_back(std::move(transformed[s]));
    groupOfSpelling[s] = static_cast<std::uint32_t>(groups.keys.size() - 1);
  }
  groups.groupOf.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) groups.groupOf[i] = groupOfSpelling[spelledOf[i]];
  return groups;
}

// A run: where it lies in a file that holds runs one after another, and how
// many items it holds. It holds its groups in ascending order, each as the
// length of its key, the key, its member count, the size of its longest
// record, and then its members in series order in batches of equal b, each
// batch as its header (the growth of b since the batch before, since 0 for
// the first, and its size: AppendBatchHeader()) and its members' records,
// the digits packed two to a byte (records.h).
struct Run {
  TemporaryFile* file;
  std::uint64_t offset;
  std::uint64_t items;
  std::uint64_t bytes;
};

// The bytes of the run of a chunk, and how many items it holds.
struct EncodedRun {
  std::string bytes;
  std::uint64_t items = 0;
};

// Appends `number`'s bytes to `out`.
template <typename Number>
void AppendNumber(Number number, std::string& out) {
  out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// Cuts `chunk` into items and makes their run.
EncodedRun EncodeRun(std::string chunk, std::size_t compareLength,
                     const std::collate<char>& collate) {
  const ChunkItems chunkItems(chunk);
  const std::span<const std::string_view> items = chunkItems.series.items();
  EncodedRun run;
  run.items = items.size();
  if (items.empty()) return run;
  const ChunkGroups groups = GroupChunk(items, compareLength, collate);
  const std::size_t groupCount = groups.keys.size();
  // b within the run, and the members in group order, series order within.
  std::vector<std::uint32_t> greaterBefore(items.size());
  CountTree seen(groupCount);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::uint32_t g = groups.groupOf[i];
    greaterBefore[i] = static_cast<std::uint32_t>(static_cast<std::int64_t>(i) - seen.Below(g + 1));
    seen.Add(g, 1);
  }
  std::vector<std::uint32_t> starts(groupCount + 1, 0);
  for (const std::uint32_t g : groups.groupOf) ++starts[g + 1];
  for (std::size_t g = 0; g < groupCount; ++g) starts[g + 1] += starts[g];
  std::vector<std::uint32_t> members(items.size());
  {
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < items.size(); ++i)
      members[next[groups.groupOf[i]]++] = static_cast<std::uint32_t>(i);
  }
  std::string& out = run.bytes;
  out.reserve(chunk.size() + chunk.size() / 8 + 64);
  for (std::size_t g = 0; g < groupCount; ++g) {
    AppendNumber(static_cast<std::uint32_t>(groups.keys[g].size()), out);
    out += groups.keys[g];
    AppendNumber(static_cast<std::uint64_t>(starts[g + 1] - starts[g]), out);
    std::size_t longest = 0;
    for (std::uint32_t k = starts[g]; k < starts[g + 1]; ++k)
      longest = std::max(longest, items[members[k]].size());
    AppendNumber(static_cast<std::uint64_t>(PackedRecordSize(longest)), out);
    std::uint32_t previousB = 0;
    for (std::uint32_t k = starts[g]; k < starts[g + 1];) {
      const std::uint32_t b = greaterBefore[members[k]];
      std::uint32_t end = k + 1;
      while (end < starts[g + 1] && greaterBefore[members[end]] == b) ++end;
      AppendBatchHeader(b - previousB, end - k, out);
      previousB = b;
      for (; k < end; ++k) AppendRecord(items[members[k]], out);
    }
  }
  return run;
}

// A run being merged: where its reading stands.
struct RunCursor {
  // A run shorter than `bufferBytes` has a buffer of its size.
  RunCursor(const Run& run, std::size_t bufferBytes)
      : reader(*run.file, run.offset,
               static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes, run.bytes))),
        total(run.items) {}
  FileReader reader;
  std::uint64_t total;
  std::uint64_t passed = 0;  // in the groups taken so far
  std::string key;           // the key of its next group
  std::uint64_t groupSize = 0;
  std::uint64_t longestRecord = 0;  // of its next group

  // Reads the next group's key, size and longest record; false when the run has ended.
  bool NextGroup() {
    if (passed == total) return false;
    const auto length = reader.TakeNumber<std::uint32_t>();
    key.assign(reader.Take(length));
    groupSize = reader.TakeNumber<std::uint64_t>();
    longestRecord = reader.TakeNumber<std::uint64_t>();
    return true;
  }
};

// A group as the merge meets it: the runs that hold members of it, in
// series order, each with what its members' b within the run must be raised
// by, and the group's size and m.
struct MergedGroup {
  std::vector<std::pair<RunCursor*, std::uint64_t>> parts;
  std::uint64_t size = 0;
  std::uint64_t greaterCount = 0;
  std::uint64_t longestRecord = 0;
  const std::string* key = nullptr;
};

// Takes the groups of `cursors` in ascending order and calls `use(group)`
// for each, which reads its members from the parts' readers.
template <typename Use>
void MergeRuns(std::vector<RunCursor>& cursors, Use use) {
  const auto later = [&](std::size_t a, std::size_t b) {
    const int order = cursors[a].key.compare(cursors[b].key);
    return order != 0 ? order > 0 : a > b;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heads(later);
  // What each run holds in groups not yet taken, for the sums over earlier runs.
  CountTree left(cursors.size());
  std::int64_t leftInAll = 0;
  for (std::size_t r = 0; r < cursors.size(); ++r) {
    left.Add(r, static_cast<std::int64_t>(cursors[r].total));
    leftInAll += static_cast<std::int64_t>(cursors[r].total);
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
    for (const std::size_t r : taking) {
      group.longestRecord = std::max(group.longestRecord, cursors[r].longestRecord);
      // Earlier runs' items in greater groups: all they have left, but for
      // their members of this group.
      const auto raise = static_cast<std::uint64_t>(left.Below(r)) - group.size;
      group.parts.emplace_back(&cursors[r], raise);
      group.size += cursors[r].groupSize;
    }
    group.greaterCount = static_cast<std::uint64_t>(leftInAll) - group.size;
    group.key = &cursors[first].key;
    use(group);
    for (const std::size_t r : taking) {
      const auto size = static_cast<std::int64_t>(cursors[r].groupSize);
      left.Add(r, -size);
      leftInAll -= size;
      cursors[r].passed += cursors[r].groupSize;
    }
    for (const std::size_t r : taking)
      if (cursors[r].NextGroup()) heads.push(r);
  }
}

// Calls `batch(b, size, reader)` for each batch of the group's members in
// series order, b raised to the series' (or the merged runs') count; the
// call reads the batch's `size` records.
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

// Merges `runs`, consecutive in the series, into one run of the same kind at
// `offset` of `file`; returns it and where it ends.
std::pair<Run, std::uint64_t> MergeIntoRun(std::span<const Run> runs, TemporaryFile& file,
                                           std::uint64_t offset, std::size_t readBytes,
                                           std::size_t writeBytes) {
  std::vector<RunCursor> cursors;
  cursors.reserve(runs.size());
  std::uint64_t items = 0;
  for (const Run& run : runs) {
    cursors.emplace_back(run, readBytes);
    items += run.items;
  }
  FileWriter writer(file, offset, writeBytes);
  MergeRuns(cursors, [&](const MergedGroup& group) {
    writer.AppendNumber(static_cast<std::uint32_t>(group.key->size()));
    writer.Append(*group.key);
    writer.AppendNumber(group.size);
    writer.AppendNumber(group.longestRecord);
    std::uint64_t previousB = 0;
    ForEachBatch(group, [&](std::uint64_t b, std::uint64_t size, FileReader& reader) {
      std::string header;
      AppendBatchHeader(b - previousB, size, header);
      writer.Append(header);
      previousB = b;
      for (std::uint64_t left = size; left > 0;) writer.Append(reader.TakeRecords(left));
    });
  });
  const std::uint64_t end = writer.Flush();
  return {Run{&file, offset, items, end - offset}, end};
}

// The result, through a buffer: each item followed by a space, or a line break.
class ResultWriter {
 public:
  ResultWriter(ResultOutput& output, bool lines, std::size_t bufferBytes)
      : output_(output),
        separator_(lines ? '\n' : ' '),
        bufferBytes_(bufferBytes),
        buffer_(new char[bufferBytes]) {}
  // Writes the item of the whole record at `record`.
  void Record(const char* record) {
    // The digit count is below 128 in all but items of many digits.
    std::uint64_t digits = static_cast<unsigned char>(record[0]);
    if (digits >= 0x80) {
      std::size_t at = 0;
      ReadVarint(std::string_view(record, 10), at, digits);
    }
    // Unpacking writes one byte beyond an odd count, which the separator takes.
    if (used_ + digits + 2 > bufferBytes_) {
      Flush();
      if (digits + 2 > bufferBytes_) {
        std::string item(static_cast<std::size_t>(digits) + 2, separator_);
        item.resize(UnpackRecord(record, item.data()) + 1);
        item.back() = separator_;
        const std::string_view piece(item);
        output_.Write(std::span(&piece, 1));
        return;
      }
    }
    used_ += UnpackRecord(record, buffer_.get() + used_);
    buffer_[used_++] = separator_;
  }
  void Flush() {
    const std::string_view piece(buffer_.get(), used_);
    output_.Write(std::span(&piece, 1));
    used_ = 0;
  }

 private:
  ResultOutput& output_;
  char separator_;
  std::size_t bufferBytes_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// The blocks of replay steps that wait for the replay at most.
constexpr std::size_t kBlocksInFlight = 4;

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

// The steps of the last merge's replay, as the merge writes them and the
// replay reads them: a tag, numbers in varints, and the records of a batch
// as the queue holds them.
enum ReplayTag : char {
  kStartGroup = 'S',  // the slot width
  kBatch = 'B',       // the rotation before, the records' count and bytes, the records
  kEndGroup = 'E',    // the last rotation; then the group is written
};

// Writes the replay's steps into blocks of about `blockBytes`, and hands
// each full one to `hand`, which leaves it empty.
class ReplaySteps {
 public:
  ReplaySteps(std::size_t blockBytes, std::function<void(std::string&)> hand)
      : blockBytes_(blockBytes), hand_(std::move(hand)) {}
  void StartGroup(std::size_t width) {
    block_ += kStartGroup;
    AppendVarint(width, block_);
  }
  void Batch(std::uint64_t rotation, std::string_view records, std::uint64_t count,
             std::size_t width) {
    block_ += kBatch;
    AppendVarint(rotation, block_);
    AppendVarint(count, block_);
    AppendVarint(width > 0 ? count * width : records.size(), block_);
    ReplayQueue::AppendQueued(records, count, width, block_);
    if (block_.size() >= blockBytes_) Hand();
  }
  void EndGroup(std::uint64_t rotation) {
    block_ += kEndGroup;
    AppendVarint(rotation, block_);
    if (block_.size() >= blockBytes_) Hand();
  }
  // Hands over what the block holds.
  void Hand() {
    if (!block_.empty()) hand_(block_);
  }

 private:
  std::size_t blockBytes_;
  std::function<void(std::string&)> hand_;
  std::string block_;
};

// A varint that AppendVarint() wrote, taken from the front of `bytes`,
// which holds it whole.
std::uint64_t TakeVarint(std::string_view& bytes) {
  std::size_t at = 0;
  std::uint64_t number = 0;
  ReadVarint(bytes, at, number);
  bytes.remove_prefix(at);
  return number;
}

// Replays the steps of `block` on `queue`, writing each group's order to `result`.
void ReplayBlock(std::string_view block, ReplayQueue& queue, ResultWriter& result) {
  while (!block.empty()) {
    const char tag = block.front();
    block.remove_prefix(1);
    if (tag == kStartGroup) {
      queue.Start(static_cast<std::size_t>(TakeVarint(block)));
    } else if (tag == kBatch) {
      const std::uint64_t rotation = TakeVarint(block);
      const std::uint64_t count = TakeVarint(block);
      const auto bytes = static_cast<std::size_t>(TakeVarint(block));
      if (rotation > 0) queue.Rotate(rotation);
      queue.Push(block.substr(0, bytes), count);
      block.remove_prefix(bytes);
    } else {
      const std::uint64_t rotation = TakeVarint(block);
      if (rotation > 0) queue.Rotate(rotation);
      queue.DrainFromTheBack([&](const char* record) { result.Record(record); });
    }
  }
}

// The most runs one merge reads at once: each has a buffer of its own, and
// a quarter of the budget goes to the buffers.
std::size_t MostRunsAtOnce(std::uint64_t budget) {
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(budget / 4 / kLeastReadBuffer, 2, 4096));
}

}  // namespace

std::string OrderInMemory(std::span<char> bytes, const TextLocator& locate) {
  quirkrank::NormalizeSeriesInPlace(bytes);
  // For the split a NUL ends the text, which would drop whatever follows it
  // without a word; a file is all it holds, so a NUL is a character like any
  // other that is not a digit, and reported after those in the items before it.
  const std::string_view text(bytes.data(), bytes.size());
  const quirkrank::SeriesItems series(text);
  const std::size_t nul = series.SplitLength();
  std::string result;
  try {
    result = quirkrank::SortSeries(series.items());
  } catch (const quirkrank::EConvertError& error) {
    throw BadCharacter(locate(series.SourceOffset(error.item())), error.what());
  }
  if (nul < text.size())
    throw BadCharacter(locate(nul), quirkrank::EConvertError(text.substr(nul, 1)).what());
  return result;
}

void WriteOrdered(std::string& result, bool lines, ResultOutput& output) {
  if (lines) {
    // Items hold digits only, so every space in the result ends one.
    std::replace(result.begin(), result.end(), ' ', '\n');
    output.Write(std::vector<std::string_view>{result});
  } else {
    output.Write(std::vector<std::string_view>{result, "\n"});
  }
}

void SortBeyondMemory(const ExternalRequest& request, const std::locale& collation,
                      ResultOutput& output) {
  const std::collate<char>& collate = std::use_facet<std::collate<char>>(collation);
  const std::size_t chunkBytes = ChunkBytes(request);
  InputChunks input(request.files, request.temporaryFolder);
  std::string whole;
  // An input that one chunk holds, such as a short one from a pipe, is
  // ordered in memory.
  const std::size_t wholeBytes = request.runBytes > 0 ? 0 : chunkBytes;
  const Survey survey = SurveyInput(input, chunkBytes, ChunksAtOnce(request.budget),
                                    request.progress, wholeBytes, &whole);
  if (input.AtEnd() && !whole.empty()) {
    std::string result =
        OrderInMemory(whole, [&](std::size_t offset) { return input.Locate(whole, offset); });
    WriteOrdered(result, request.lines, output);
    return;
  }
  const std::optional<std::uint64_t> inputSize = input.BytesRead();

  // The runs, in series order, one after another in one file.
  std::vector<Run> runs;
  auto store = std::make_unique<TemporaryFile>(request.temporaryFolder);
  input.Rewind();
  {
    // Several chunks are cut and ordered into runs at once, each on a
    // thread of its own, while the next is read; the runs are written in
    // series order as they are retired.
    const std::size_t atOnce = ChunksAtOnce(request.budget);
    const std::size_t runChunkBytes = request.runBytes > 0 ? chunkBytes : chunkBytes / (atOnce + 1);
    std::uint64_t end = 0;
    auto work = [&](std::string chunk, const InputChunks::ChunkOrigin&) {
      return EncodeRun(std::move(chunk), survey.compareLength, collate);
    };
    ForEachChunkInOrder(input, runChunkBytes, atOnce, work, [&](EncodedRun run) {
      if (run.items > 0) {
        store->WriteAt(end, run.bytes);
        runs.push_back({store.get(), end, run.items, run.bytes.size()});
        end += run.bytes.size();
      }
      if (request.progress)
        request.progress->Show("ordering runs", input.BytesRead(), inputSize,
                               std::to_string(runs.size()) + " runs written");
    });
  }

  // Rounds of merges, each of consecutive runs, until one merge takes all.
  const std::size_t most = MostRunsAtOnce(request.budget);
  while (runs.size() > most) {
    std::vector<Run> merged;
    auto mergedStore = std::make_unique<TemporaryFile>(request.temporaryFolder);
    std::uint64_t mergedEnd = 0;
    const std::size_t readBytes = BufferBytes(request.budget / 4 / most);
    for (std::size_t begin = 0; begin < runs.size(); begin += most) {
      const std::size_t end = std::min(runs.size(), begin + most);
      const auto [run, runEnd] =
          MergeIntoRun(std::span<const Run>(runs).subspan(begin, end - begin), *mergedStore,
                       mergedEnd, readBytes, BufferBytes(request.budget / 16));
      merged.push_back(run);
      mergedEnd = runEnd;
      if (request.progress)
        request.progress->Show("merging runs", end, runs.size(),
                               std::to_string(runs.size()) + " runs into " +
                                   std::to_string((runs.size() + most - 1) / most));
    }
    runs = std::move(merged);
    store = std::move(mergedStore);
  }

  // The last merge replays every group and writes it: the merge of the
  // runs on this thread hands the replay's steps, in blocks, to a thread
  // that turns the queue and writes the result (on one processor, this
  // thread replays each block when it is full).
  std::vector<RunCursor> cursors;
  cursors.reserve(runs.size());
  const std::size_t readBytes =
      BufferBytes(request.budget / 4 / std::max<std::size_t>(runs.size(), 1));
  for (const Run& run : runs) cursors.emplace_back(run, readBytes);
  ReplayQueue queue(request.temporaryFolder, static_cast<std::size_t>(std::min<std::uint64_t>(
                                                 request.budget / 3, SIZE_MAX / 2)));
  ResultWriter result(output, request.lines, BufferBytes(request.budget / 16));
  const std::size_t stepBytes = BufferBytes(request.budget / (16 * (kBlocksInFlight + 2)));
  bool replayApart = ThreadsFor(request.budget) > 1;
  BlockChannel channel(kBlocksInFlight);
  ReplaySteps steps(stepBytes, [&](std::string& block) {
    if (!replayApart) {
      ReplayBlock(block, queue, result);
      block.clear();
    } else if (!channel.Put(block)) {
      throw ReplayStopped();
    }
  });
  // What the replay throws on its thread is rethrown here once it has ended;
  // what the merge throws stops the replay.
  std::exception_ptr replayFailure;
  std::thread replaying;
  try {
    if (replayApart) {
      queue.MakeFile();
      try {
        replaying = std::thread([&] {
          try {
            std::string block;
            while (channel.Take(block)) ReplayBlock(block, queue, result);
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
    std::uint64_t written = 0;
    MergeRuns(cursors, [&](const MergedGroup& group) {
      const std::size_t width = ReplayQueue::SlotWidth(group.longestRecord);
      steps.StartGroup(width);
      std::uint64_t queued = 0;
      std::uint64_t lastB = 0;
      ForEachBatch(group, [&](std::uint64_t b, std::uint64_t size, FileReader& reader) {
        std::uint64_t rotation = queued > 0 ? (b - lastB) % queued : 0;
        for (std::uint64_t left = size; left > 0;) {
          const std::uint64_t had = left;
          const std::string_view records = reader.TakeRecords(left);
          steps.Batch(rotation, records, had - left, width);
          rotation = 0;
        }
        queued += size;
        lastB = b;
      });
      steps.EndGroup((group.greaterCount - lastB) % queued);
      written += group.size;
      if (request.progress)
        request.progress->Show("merging", written, survey.items,
                               std::to_string(runs.size()) + " runs");
    });
    steps.Hand();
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
  if (!request.lines) output.Write(std::vector<std::string_view>{"\n"});
  if (request.progress) request.progress->Clear();
}

namespace {

// Calls `visit(item, place)` for every item of the inputs as the program
// writes them: one a line with --lines (`lines`), or else each followed by a
// space, on lines as the result box shows them. `place()` says where the
// item begins. A line break ends the last item of a line that has no space
// after it.
template <typename Visit>
void ForEachWrittenItem(InputChunks& input, std::size_t chunkBytes, bool lines, Progress* progress,
                        Visit visit) {
  std::string chunk;
  std::string pending;  // an item that began in an earlier chunk
  bool hasPending = false;
  std::string pendingFile;
  std::uint64_t pendingLine = 0;
  const char* const ends = lines ? "\n" : " \n";
  while (input.Next(chunkBytes, chunk)) {
    if (progress) progress->Show("checking", input.BytesRead(), input.KnownSize());
    const std::string_view text(chunk);
    std::size_t begin = 0;
    for (;;) {
      const std::size_t end = text.find_first_of(ends, begin);
      if (end == std::string_view::npos) break;
      std::string_view item = text.substr(begin, end - begin);
      if (hasPending) {
        pending.append(item);
        item = pending;
      }
      const bool isItem = lines || text[end] == ' ' || !item.empty();
      if (isItem) {
        visit(item, [&]() -> TextPlace {
          if (hasPending) return {pendingFile, pendingLine};
          return input.Locate(chunk, begin);
        });
      }
      hasPending = false;
      pending.clear();
      begin = end + 1;
    }
    if (begin < text.size() || hasPending) {
      if (!hasPending) {
        const TextPlace place = input.Locate(chunk, begin);
        pendingFile = place.file;
        pendingLine = place.line;
        hasPending = true;
      }
      pending.append(text.substr(begin));
    }
  }
  if (hasPending)
    visit(std::string_view(pending), [&]() -> TextPlace { return {pendingFile, pendingLine}; });
}

}  // namespace

std::optional<std::string> CheckOrder(const ExternalRequest& request,
                                      const std::locale& collation) {
  const std::collate<char>& collate = std::use_facet<std::collate<char>>(collation);
  const std::size_t chunkBytes = ChunkBytes(request);
  InputChunks input(request.files, request.temporaryFolder);
  // The first reading: the compared length, and the first bad character.
  std::size_t compareLength = quirkrank::MaxCompareLength;
  ForEachWrittenItem(input, chunkBytes, request.lines, request.progress,
                     [&](std::string_view item, const auto& place) {
                       try {
                         compareLength = std::min(compareLength,
                                                  quirkrank::CompareLengthOf(std::span(&item, 1)));
                       } catch (const quirkrank::EConvertError& error) {
                         throw BadCharacter(place(), error.what());
                       }
                     });
  input.Rewind();
  // The second: every cut key against the one before it.
  std::string previous;
  std::string current;
  bool first = true;
  std::optional<std::string> disorder;
  ForEachWrittenItem(input, chunkBytes, request.lines, request.progress,
                     [&](std::string_view item, const auto& place) {
                       if (disorder) return;
                       current.clear();
                       quirkrank::AppendKeyPrefix(item, compareLength, current);
                       if (!first && current != previous &&
                           collate.compare(previous.data(), previous.data() + previous.size(),
                                           current.data(), current.data() + current.size()) > 0) {
                         const TextPlace where = place();
                         disorder = std::string(where.file) + ":" + std::to_string(where.line) +
                                    ": disorder: " + std::string(item);
                       }
                       previous.swap(current);
                       first = false;
                     });
  if (request.progress) request.progress->Clear();
  return disorder;
}

}  // namespace quirkrank::cli
