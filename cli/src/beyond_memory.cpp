#include "beyond_memory.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli_error.h"
#include "in_memory.h"
#include "input_chunks.h"
#include "long_items.h"
#include "merge.h"
#include "quirkrank/engine.h"
#include "records.h"
#include "replay.h"
#include "run_format.h"
#include "temporary_file.h"

namespace quirkrank::cli {
namespace {

// Hands the pieces of `input`, chunks of `chunkBytes` each and long items
// (whose digits go into `store`, where there is one), to `work(piece)` on
// `workers` threads of their own, one a piece and as many pieces at a time
// (so that with the one being read `workers` + 1 chunks are held), and the
// results to `retire(result)` on the calling thread, in the pieces' order.
// With no worker, each piece's work is done on the calling thread when it is
// retired, one piece at a time, as it is where no thread can be had. What a
// work throws is rethrown by the retiring; whatever ends the call, every
// work has ended when it returns.
template <typename Read, typename Work, typename Retire>
void ForEachPieceInOrder(InputChunks& input, std::size_t chunkBytes, std::size_t workers,
                         LongItemStore* store, Read onRead, Work& work, Retire retire) {
  using Result = std::invoke_result_t<Work&, InputChunks::Piece>;
  // Where no thread can be had, the work waits for its retiring.
  const std::launch policy =
      workers > 0 ? std::launch::async | std::launch::deferred : std::launch::deferred;
  const std::size_t atOnce = std::max<std::size_t>(workers, 1);
  std::deque<std::future<Result>> pending;
  const auto retireFirst = [&] {
    std::future<Result> first = std::move(pending.front());
    pending.pop_front();
    retire(first.get());
  };
  InputChunks::Piece piece;
  while (input.Next(chunkBytes, piece, store)) {
    onRead(piece);
    if (pending.size() == atOnce) retireFirst();
    pending.push_back(std::async(
        policy, [&work, taken = std::move(piece)]() mutable { return work(std::move(taken)); }));
    piece = InputChunks::Piece();
  }
  while (!pending.empty()) retireFirst();
}

// The first reading: the compared length, the items, and the first failure,
// which waits until the whole input is read, as in memory, where a file that
// cannot be read is reported before any bad character.
struct Survey {
  std::size_t compareLength = quirkrank::MaxCompareLength;
  std::uint64_t items = 0;
};

// What the first reading finds in one piece: the piece's compared length
// and items, or the first bad character, and the hashes of its bytes.
struct ChunkSurvey {
  std::size_t compareLength = quirkrank::MaxCompareLength;
  std::uint64_t items = 0;
  std::optional<CliError> failure;
  std::vector<InputChunks::PartHash> hashes;
};

// The hashes of the first reading's pieces, in order, in a temporary file,
// for the second reading to compare its pieces' with.
class HashLog {
 public:
  HashLog(const std::string& folder, std::size_t bufferBytes)
      : file_(folder), bufferBytes_(bufferBytes), writer_(file_, 0, bufferBytes) {}

  void Append(const std::vector<InputChunks::PartHash>& hashes) {
    std::string entry;
    AppendVarint(hashes.size(), entry);
    for (const InputChunks::PartHash& part : hashes) {
      AppendVarint(part.source, entry);
      AppendNumber(part.hash, entry);
    }
    writer_.Append(entry);
    ++entries_;
  }

  // From here on, the entries are read back in order.
  void Rewind() {
    writer_.Flush();
    reader_.emplace(file_, 0, bufferBytes_);
  }

  // The next entry into `hashes`; false when every one has been read.
  bool Next(std::vector<InputChunks::PartHash>& hashes) {
    hashes.clear();
    if (entries_ == 0) return false;
    --entries_;
    for (std::uint64_t parts = reader_->TakeVarint(); parts > 0; --parts) {
      const std::uint64_t source = reader_->TakeVarint();
      hashes.push_back({static_cast<std::size_t>(source), reader_->TakeNumber<std::uint64_t>()});
    }
    return true;
  }

 private:
  template <typename Number>
  static void AppendNumber(Number number, std::string& out) {
    out.append(reinterpret_cast<const char*>(&number), sizeof number);
  }
  TemporaryFile file_;
  std::size_t bufferBytes_;
  FileWriter writer_;
  std::optional<FileReader> reader_;
  std::uint64_t entries_ = 0;
};

// The input that `piece` begins in.
std::size_t FirstSource(const InputChunks::Piece& piece) {
  const std::vector<InputChunks::PartHash> hashes = InputChunks::HashesOf(piece);
  return hashes.empty() ? 0 : hashes.front().source;
}

// Throws the failure of a second reading whose piece's bytes are not those
// the first reading found there.
void CheckHashes(const InputChunks& input, const InputChunks::Piece& piece) {
  const std::vector<InputChunks::PartHash> hashes = InputChunks::HashesOf(piece);
  if (hashes == piece.expected) return;
  for (std::size_t part = 0; part < hashes.size(); ++part)
    if (part >= piece.expected.size() || hashes[part] != piece.expected[part])
      throw input.Changed(hashes[part].source);
  throw input.Changed(piece.expected.size() > hashes.size() ? piece.expected[hashes.size()].source
                                                            : FirstSource(piece));
}

ChunkSurvey SurveyChunk(const InputChunks& input, InputChunks::Piece piece) {
  ChunkSurvey survey;
  survey.hashes = InputChunks::HashesOf(piece);
  if (piece.longItem) {
    // Far more digits than spell the longest compared key.
    survey.items = 1;
    if (!piece.longItem->failure.empty())
      survey.failure = CliError(kBadCharacter, piece.longItem->failure);
    return survey;
  }
  std::string& chunk = piece.text;
  const InputChunks::ChunkOrigin& origin = piece.origin;
  const ChunkItems items(chunk, origin);
  const quirkrank::SeriesItems& series = items.series;
  try {
    survey.compareLength = quirkrank::CompareLengthOf(items.items);
  } catch (const quirkrank::EConvertError& error) {
    survey.failure =
        BadCharacter(input.Locate(origin, chunk, items.SourceOffset(error.item())), error.what());
    return survey;
  }
  survey.items = items.items.size();
  // A NUL ends the text for the split: nothing after it is looked at.
  if (const std::size_t nul = series.SplitLength(); nul < chunk.size()) {
    survey.failure =
        BadCharacter(input.Locate(origin, chunk, nul),
                     quirkrank::EConvertError(std::string_view(chunk).substr(nul, 1)).what());
  }
  return survey;
}

// The first reading, in pieces of `pieceBytes`, surveyed by `workers`, at a
// time; the hashes of the pieces go into `hashes`. An input of no more than
// `wholeBytes` bytes (not 0), without a long item, is handed back in `whole`
// instead, joined from its pieces, and its failures are left to the
// ordering in memory.
Survey SurveyInput(InputChunks& input, std::size_t pieceBytes, std::size_t workers,
                   Progress* progress, HashLog& hashes, std::size_t wholeBytes,
                   InputChunks::Piece* whole) {
  Survey survey;
  std::optional<CliError> failure;
  // Set once a failure is retired, when every piece before it has been:
  // the pieces after it need no work.
  std::atomic<bool> failed{false};
  const auto retire = [&](ChunkSurvey chunk) {
    if (progress) progress->Show("reading", input.BytesRead(), input.KnownSize());
    hashes.Append(chunk.hashes);
    if (failure) return;
    if (chunk.failure) {
      failure = std::move(chunk.failure);
      failed = true;
      return;
    }
    survey.compareLength = std::min(survey.compareLength, chunk.compareLength);
    survey.items += chunk.items;
  };
  bool joining = wholeBytes > 0;
  const auto join = [&](const InputChunks::Piece& piece) {
    if (!joining) return;
    if (piece.longItem || whole->text.size() + piece.text.size() > wholeBytes) {
      joining = false;
      *whole = InputChunks::Piece();
      return;
    }
    whole->origin.Append(piece.origin, whole->text.size());
    whole->text += piece.text;
  };
  auto work = [&](InputChunks::Piece piece) {
    if (failed) return ChunkSurvey{{}, 0, {}, InputChunks::HashesOf(piece)};
    return SurveyChunk(input, std::move(piece));
  };
  ForEachPieceInOrder(input, pieceBytes, workers, nullptr, join, work, retire);
  if (joining) return survey;
  if (failure) throw *failure;
  return survey;
}

constexpr std::uint32_t kPowersOfTen[] = {1, 10, 100, 1000, 10000};

}  // namespace

void SortBeyondMemory(const Request& request, const std::locale& collation, ResultOutput& output) {
  const std::collate<char>& collate = std::use_facet<std::collate<char>>(collation);
  const MemoryPlan& plan = request.plan;
  // Both readings cut the input into the same pieces, so that the second
  // compares the hashes of its pieces with the first one's.
  InputChunks input(request.files, request.temporaryFolder);
  HashLog hashes(request.temporaryFolder, plan.bufferBytes);
  InputChunks::Piece whole;
  const Survey survey = SurveyInput(input, plan.pieceBytes, plan.workers, request.progress, hashes,
                                    plan.wholeBytes, &whole);
  if (!whole.text.empty()) {
    std::string result = OrderInMemory(whole.text, [&](std::size_t offset) {
      return input.Locate(whole.origin, whole.text, offset);
    });
    WriteOrdered(result, request.lines, output);
    return;
  }
  const std::optional<std::uint64_t> inputSize = input.BytesRead();

  // The runs, in series order, one after another in one file, and the
  // digits of the long items.
  std::vector<Run> runs;
  auto store = std::make_unique<TemporaryFile>(request.temporaryFolder);
  LongItemStore longItems(request.temporaryFolder, plan.bufferBytes);
  input.Rewind();
  hashes.Rewind();
  if (request.progress) request.progress->Show("ordering runs", 0, inputSize);
  {
    // Several chunks are cut and ordered into runs at once, each on a
    // thread of its own, while the next is read; the runs are written in
    // series order as they are retired. Each piece is first held against
    // what the first reading found there.
    std::uint64_t end = 0;
    // More pieces than the first reading found.
    const auto expect = [&](InputChunks::Piece& piece) {
      if (!hashes.Next(piece.expected)) throw input.Changed(FirstSource(piece));
    };
    auto work = [&](InputChunks::Piece piece) {
      CheckHashes(input, piece);
      return EncodeRun(std::move(piece), survey.compareLength, collate);
    };
    ForEachPieceInOrder(input, plan.pieceBytes, plan.workers, &longItems, expect, work,
                        [&](EncodedRun run) {
                          if (run.items > 0) {
                            store->WriteAt(end, run.bytes);
                            runs.push_back({store.get(), end, run.items, run.bytes.size()});
                            end += run.bytes.size();
                          }
                          if (request.progress)
                            request.progress->Show("ordering runs", input.BytesRead(), inputSize,
                                                   std::to_string(runs.size()) + " runs written");
                        });
    // Fewer pieces than the first reading found, or a file changed since.
    std::vector<InputChunks::PartHash> more;
    if (hashes.Next(more)) throw input.Changed(more.empty() ? 0 : more.front().source);
    input.CheckUnchanged();
  }

  runs = MergeInRounds(std::move(runs), store, request);
  ReplayLastMerge(runs, survey.items, request, longItems, output);
}

}  // namespace quirkrank::cli
