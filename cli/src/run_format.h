// Internal: the runs of an ordering beyond memory, as they are written and
// read: the items of a piece of the input, ordered by group.

#ifndef QUIRKRANK_CLI_RUN_FORMAT_H_
#define QUIRKRANK_CLI_RUN_FORMAT_H_

#include <cstdint>
#include <locale>
#include <string>

#include "input_chunks.h"
#include "temporary_file.h"

namespace quirkrank::cli {

/// A run: where it lies in a file that holds runs one after another, and
/// how many items it holds.
///
/// A run holds its groups of equal cut keys in ascending order, each as its
/// header (the length of its key as the collation transforms it, the key,
/// its member count, the size of its longest record, the bytes of its
/// batches and of its records among them, and its members' digits) and then
/// its members in series
/// order, in batches of equal b (the items of greater groups before them in
/// the run), each batch as its header (the growth of b since the batch
/// before, since 0 for the first, and its size: AppendBatchHeader()) and its
/// members' records (records.h). Texts whose transforms are equal are equal
/// to the collation, and their order is the transforms' byte order, so that
/// runs merge by their keys' bytes.
struct Run {
  TemporaryFile* file;
  std::uint64_t offset;
  std::uint64_t items;
  std::uint64_t bytes;
};

/// The bytes of a run, and how many items it holds.
struct EncodedRun {
  std::string bytes;
  std::uint64_t items = 0;
};

/// The run of `piece`, its items' keys cut to `compareLength` and ordered
/// by `collate`: a chunk's items, or one long item, whose record refers to
/// its digits in the store.
[[nodiscard]] EncodedRun EncodeRun(InputChunks::Piece piece, std::size_t compareLength,
                                   const std::collate<char>& collate);

/// A run being read, group after group, as a merge reads it.
struct RunCursor {
  /// A run shorter than `bufferBytes` has a buffer of its size. With
  /// `releasesWhatIsRead`, the run's room is given back as it is read.
  RunCursor(const Run& run, std::size_t bufferBytes, bool releasesWhatIsRead = false);

  /// Reads the next group's header; false when the run has ended. Then its
  /// batches follow in the reader: TakeBatchHeader() and its records.
  bool NextGroup();

  FileReader reader;
  std::uint64_t total;
  std::uint64_t passed = 0;  // in the groups taken so far
  std::string key;           // of its next group
  // Of its next group: the members, the longest record, the bytes of the
  // batches and of the records among them, and the members' digits.
  std::uint64_t groupSize = 0;
  std::uint64_t longestRecord = 0;
  std::uint64_t batchBytes = 0;
  std::uint64_t recordBytes = 0;
  std::uint64_t digits = 0;
  std::uint64_t batchesAt = 0;  // where its batches begin in the run's file
};

/// A group's header in a run, for a merge that writes one.
struct GroupHeader {
  std::string_view key;
  std::uint64_t size;
  std::uint64_t longestRecord;
  std::uint64_t batchBytes;
  std::uint64_t recordBytes;
  std::uint64_t digits;
};

/// Appends `header` to `out`; where its batches' bytes are not known yet,
/// they go at BatchBytesAt() of what it appended.
void AppendGroupHeader(const GroupHeader& header, std::string& out);

/// Where the bytes of the batches stand in a header of a key of
/// `keyBytes` bytes.
[[nodiscard]] constexpr std::size_t BatchBytesAt(std::size_t keyBytes) noexcept {
  return sizeof(std::uint32_t) + keyBytes + 2 * sizeof(std::uint64_t);
}

/// The bytes of the header of a group of a key of `keyBytes` bytes.
[[nodiscard]] constexpr std::size_t GroupHeaderSize(std::size_t keyBytes) noexcept {
  return BatchBytesAt(keyBytes) + 3 * sizeof(std::uint64_t);
}

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_RUN_FORMAT_H_
