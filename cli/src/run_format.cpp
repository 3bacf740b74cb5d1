#include "run_format.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "order/count_tree.h"
#include "order/greater_counter.h"
#include "quirkrank/engine.h"
#include "records.h"

namespace quirkrank::cli {
namespace {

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

// Appends `number`'s bytes to `out`.
template <typename Number>
void AppendNumber(Number number, std::string& out) {
  out.append(reinterpret_cast<const char*>(&number), sizeof number);
}

// The run of one long item, whose digits the store keeps: a group of one
// member, which no greater item in the run precedes.
EncodedRun EncodeLongItemRun(const InputChunks::LongItem& item, std::size_t compareLength,
                             const std::collate<char>& collate) {
  std::string spelling;
  quirkrank::AppendKeyPrefix(item.head, compareLength, spelling);
  const std::string key = collate.transform(spelling.data(), spelling.data() + spelling.size());
  EncodedRun run;
  run.items = 1;
  std::string batch;
  AppendBatchHeader(0, 1, batch);
  AppendReference(item.digits, item.offset, batch);
  const std::uint64_t record = ReferenceSize(item.digits);
  AppendGroupHeader({key, 1, record, batch.size(), record, item.digits}, run.bytes);
  run.bytes += batch;
  return run;
}

}  // namespace

EncodedRun EncodeRun(InputChunks::Piece piece, std::size_t compareLength,
                     const std::collate<char>& collate) {
  if (piece.longItem) return EncodeLongItemRun(*piece.longItem, compareLength, collate);
  std::string& chunk = piece.text;
  const ChunkItems chunkItems(chunk, piece.origin);
  const std::span<const std::string_view> items = chunkItems.items;
  EncodedRun run;
  run.items = items.size();
  if (items.empty()) return run;
  const ChunkGroups groups = GroupChunk(items, compareLength, collate);
  const std::size_t groupCount = groups.keys.size();
  const auto count = static_cast<std::uint32_t>(items.size());
  // Two passes over the items in series order, which reads them where they
  // lie, one after another. The first finds each member's b within the run
  // (the items of greater groups before it), the batches, the first member
  // of each with its batch's size, and each group's bytes; the second
  // writes every member's batch header, where one begins, and its record
  // into its group's part of the run.
  std::vector<std::uint32_t> greaterBefore(count);
  std::vector<std::uint32_t> batchSize(count, 0);  // at a batch's first member
  struct Group {
    std::uint64_t members = 0;
    std::uint64_t longest = 0;
    std::uint64_t recordBytes = 0;
    std::uint64_t digits = 0;
    std::uint64_t headerBytes = 0;  // of its batches
    std::uint32_t lastB = 0;
    std::uint32_t openBatch = 0;  // its last batch's first member
    char* write = nullptr;
  };
  std::vector<Group> shares(groupCount);
  const auto closeBatch = [&](Group& group) {
    if (group.members == 0) return;
    const std::uint32_t first = group.openBatch;
    group.headerBytes += BatchHeaderSize(greaterBefore[first] - group.lastB, batchSize[first]);
  };
  const auto takeMember = [&](std::uint32_t i, std::uint32_t b) {
    greaterBefore[i] = b;
    Group& group = shares[groups.groupOf[i]];
    if (group.members == 0 || b != greaterBefore[group.openBatch]) {
      if (group.members > 0) {
        const std::uint32_t previous = group.openBatch;
        closeBatch(group);
        group.lastB = greaterBefore[previous];
      }
      group.openBatch = i;
    }
    ++batchSize[group.openBatch];
    ++group.members;
    group.longest = std::max<std::uint64_t>(group.longest, items[i].size());
    group.recordBytes += PackedRecordSize(items[i].size());
    group.digits += items[i].size();
  };
  if (groupCount <= quirkrank::detail::GreaterCounter::kKeys) {
    quirkrank::detail::GreaterCounter greater;
    for (std::uint32_t i = 0; i < count; ++i) takeMember(i, greater.Take(groups.groupOf[i]));
  } else {
    quirkrank::detail::CountTree seen;
    seen.Reset(groupCount, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t g = groups.groupOf[i];
      takeMember(i, i - seen.Sum(g));
      seen.Add(g, 1);
    }
  }
  // The last batch of each group, and where each group goes.
  std::size_t bytes = 0;
  for (std::size_t g = 0; g < groupCount; ++g) {
    Group& group = shares[g];
    closeBatch(group);
    group.lastB = 0;
    bytes += GroupHeaderSize(groups.keys[g].size()) + group.headerBytes + group.recordBytes;
  }
  std::string& out = run.bytes;
  out.resize(bytes);
  char* at = out.data();
  for (std::size_t g = 0; g < groupCount; ++g) {
    Group& group = shares[g];
    std::string header;
    AppendGroupHeader({groups.keys[g], group.members, PackedRecordSize(group.longest),
                       group.headerBytes + group.recordBytes, group.recordBytes, group.digits},
                      header);
    at = std::copy(header.begin(), header.end(), at);
    group.write = at;
    at += group.headerBytes + group.recordBytes;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    Group& group = shares[groups.groupOf[i]];
    if (batchSize[i] > 0) {
      group.write = PutBatchHeader(greaterBefore[i] - group.lastB, batchSize[i], group.write);
      group.lastB = greaterBefore[i];
    }
    group.write = PutRecord(items[i], group.write);
  }
  return run;
}

RunCursor::RunCursor(const Run& run, std::size_t bufferBytes, bool releasesWhatIsRead)
    : reader(*run.file, run.offset,
             static_cast<std::size_t>(std::min<std::uint64_t>(bufferBytes, run.bytes)),
             releasesWhatIsRead ? run.offset + run.bytes : 0),
      total(run.items) {}

bool RunCursor::NextGroup() {
  if (passed == total) return false;
  const auto length = reader.TakeNumber<std::uint32_t>();
  key.assign(reader.Take(length));
  groupSize = reader.TakeNumber<std::uint64_t>();
  longestRecord = reader.TakeNumber<std::uint64_t>();
  batchBytes = reader.TakeNumber<std::uint64_t>();
  recordBytes = reader.TakeNumber<std::uint64_t>();
  digits = reader.TakeNumber<std::uint64_t>();
  batchesAt = reader.Position();
  return true;
}

void AppendGroupHeader(const GroupHeader& header, std::string& out) {
  AppendNumber(static_cast<std::uint32_t>(header.key.size()), out);
  out += header.key;
  AppendNumber(header.size, out);
  AppendNumber(header.longestRecord, out);
  AppendNumber(header.batchBytes, out);
  AppendNumber(header.recordBytes, out);
  AppendNumber(header.digits, out);
}

}  // namespace quirkrank::cli
