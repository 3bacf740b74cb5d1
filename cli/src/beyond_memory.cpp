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
#include "hash_log.h"
#include "in_memory.h"
#include "input_chunks.h"
#include "long_items.h"
#include "merge.h"
#include "quirkrank/engine.h"
#include "quirkrank/platform/parallel.h"
#include "records.h"
#include "replay.h"
#include "run_format.h"
#include "temporary_file.h"

namespace quirkrank::cli {
namespace {

// Hands what `next(unit)` reads, until it says that the input has ended, to
// `work(unit)` on `workers` threads of their own, one a unit and as many
// units at a time (so that with the one being read `workers` + 1 are held),
// and the results to `retire(result)` on the calling thread, in the units'
// order. With no worker, each unit's work is done on the calling thread when
// it is retired, one unit at a time, as it is where no thread can be had.
// What a work throws is rethrown by the retiring; whatever ends the call,
// every work has ended when it returns.
template <typename Unit, typename Next, typename Work, typename Retire>
void ForEachInOrder(std::size_t workers, Next next, Work& work, Retire retire) {
  using Result = std::invoke_result_t<Work&, Unit>;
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
  Unit unit;
  while (next(unit)) {
    if (pending.size() == atOnce) retireFirst();
    // A worker's steps in the engine take no threads beyond it.
    pending.push_back(std::async(policy, [&work, taken = std::move(unit), workers]() mutable {
      const platform::ThreadsBound bound(workers > 0 ? 1 : 0);
      return work(std::move(taken));
    }));
    unit = Unit();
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

// The input that `piece` begins in.
std::size_t FirstSource(const InputChunks::Piece& piece) {
  const std::vector<InputChunks::PartHash> hashes = InputChunks::HashesOf(piece);
  return hashes.empty() ? 0 : hashes.front().source;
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
    hashes.Append(chunk.hashes, chunk.items);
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
  ForEachInOrder<InputChunks::Piece>(
      workers,
      [&](InputChunks::Piece& piece) {
        if (!input.Next(pieceBytes, piece)) return false;
        join(piece);
        return true;
      },
      work, retire);
  if (joining) return survey;
  if (failure) throw *failure;
  return survey;
}

// A run's worth of the second reading: consecutive pieces, or a long item,
// each with the hashes that the first reading found of it in `expected`.
using PieceList = std::vector<InputChunks::Piece>;

// The pieces of `list`, each held against what the first reading found of
// it, joined into one chunk: the text between the first one's start and the
// last one's end, which the split cuts as the whole text from the first
// one's start.
InputChunks::Piece Joined(const InputChunks& input, PieceList list) {
  std::size_t bytes = 0;
  for (const InputChunks::Piece& piece : list) {
    CheckHashes(input, piece);
    bytes += piece.text.size();
  }
  InputChunks::Piece joined = std::move(list.front());
  joined.text.reserve(bytes);
  for (std::size_t k = 1; k < list.size(); ++k) {
    joined.origin.Append(list[k].origin, joined.text.size());
    joined.text += list[k].text;
  }
  return joined;
}

// Reads the pieces of the second reading and takes consecutive ones for one
// run, as many as the memory of a worker's run holds by the items that the
// first reading found in them (the engine's view of an item and the run's
// tables for it take some 38 bytes, its bytes twice themselves), so that
// pieces cut for the densest input make runs of the size of the input's own.
// A long item is a run of its own.
class PieceJoiner {
 public:
  PieceJoiner(InputChunks& input, HashLog& log, LongItemStore& store, const MemoryPlan& plan)
      : input_(input), log_(log), store_(store), plan_(plan) {}

  bool Next(PieceList& list) {
    std::uint64_t bytes = 0;
    std::uint64_t items = 0;
    for (;;) {
      if (!held_) {
        held_.emplace();
        if (!input_.Next(plan_.pieceBytes, *held_, &store_)) {
          held_.reset();
          break;
        }
        // More pieces than the first reading found.
        if (!log_.Next(held_->expected, heldItems_)) throw input_.Changed(FirstSource(*held_));
      }
      if (!list.empty() && (held_->longItem || list.front().longItem ||
                            !Fits(bytes + held_->text.size(), items + heldItems_)))
        break;
      bytes += held_->text.size();
      items += heldItems_;
      list.push_back(std::move(*held_));
      held_.reset();
    }
    return !list.empty();
  }

 private:
  [[nodiscard]] bool Fits(std::uint64_t bytes, std::uint64_t items) const noexcept {
    return 2 * bytes + 38 * items <= plan_.runMemory;
  }

  InputChunks& input_;
  HashLog& log_;
  LongItemStore& store_;
  const MemoryPlan& plan_;
  // A piece read that did not fit the run before it, and its items.
  std::optional<InputChunks::Piece> held_;
  std::uint64_t heldItems_ = 0;
};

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
    // Several runs are cut and ordered at once, each on a thread of its
    // own, while the next is read; the runs are written in series order as
    // they are retired. Each piece is first held against what the first
    // reading found there.
    std::uint64_t end = 0;
    PieceJoiner joiner(input, hashes, longItems, plan);
    auto work = [&](PieceList pieces) {
      return EncodeRun(Joined(input, std::move(pieces)), survey.compareLength, collate);
    };
    ForEachInOrder<PieceList>(
        plan.workers, [&](PieceList& pieces) { return joiner.Next(pieces); }, work,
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
    CheckReadingEnded(input, hashes);
  }

  runs = MergeInRounds(std::move(runs), store, request);
  ReplayLastMerge(runs, survey.items, request, longItems, output);
}

}  // namespace quirkrank::cli
