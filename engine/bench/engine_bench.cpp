// Benchmarks of the engine, each against a baseline measured in the same run.
//
// Every shape is timed twice: SortSeries, and what it is measured against
// (std::stable_sort of the same item texts, unless the name says otherwise).
// The table printed at the end gives the median of each pair as a ratio.
// SortSeries uses the user's collation, so the environment's LC_ALL decides
// which one is measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "collation/collation_model.h"
#include "order/count_tree.h"
#include "order/greater_counter.h"
#include "order/prefix_groups.h"
#include "order/tie_replay.h"
#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "tuning.h"

// Allocation accounting, for the peak memory of one call.
namespace {
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void Count(std::size_t size) noexcept {
  const std::size_t live = liveBytes.fetch_add(size) + size;
  std::size_t peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
}

void* Allocate(std::size_t size) {
  // A header in front of each block remembers its size for the release.
  constexpr std::size_t kHeader = alignof(std::max_align_t);
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  Count(size);
  return block + kHeader;
}

void Release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  constexpr std::size_t kHeader = alignof(std::max_align_t);
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

// Over-aligned blocks come from aligned_alloc, as they do without these
// replacements, so that the blocks the engine asks huge pages for stay
// aligned to them. Each keeps its size one alignment in front of it, in
// space of its own that is never touched beyond that word.
void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  auto* block = static_cast<unsigned char*>(
      std::aligned_alloc(align, align + (size + align - 1) / align * align));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  Count(size);
  return block + align;
}

void ReleaseAligned(void* pointer, std::align_val_t alignment) noexcept {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - static_cast<std::size_t>(alignment);
  liveBytes.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void operator delete(void* pointer, std::align_val_t alignment) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::align_val_t alignment) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete(void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t alignment) noexcept {
  ReleaseAligned(pointer, alignment);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }

namespace {

using Items = std::vector<std::string>;

std::mt19937_64& Random() {
  static std::mt19937_64 random(20261222);
  return random;
}

std::string Digits(std::size_t length, std::string_view alphabet = "0123456789") {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text(length, '0');
  for (char& c : text) c = alphabet[pick(Random())];
  return text;
}

Items RandomNumbers(std::size_t count, std::uint64_t below) {
  std::uniform_int_distribution<std::uint64_t> value(0, below - 1);
  Items items(count);
  for (auto& item : items) item = std::to_string(value(Random()));
  return items;
}

Items FromValues(std::size_t count, const Items& values) {
  std::uniform_int_distribution<std::size_t> pick(0, values.size() - 1);
  Items items(count);
  for (auto& item : items) item = values[pick(Random())];
  return items;
}

// Several hundred tie groups, each met once per round, in a fresh order every
// round: between two members of a group stand hundreds of greater items, so
// every pass that adds a member rotates a long queue.
Items FarApartTies(std::size_t count) {
  constexpr std::size_t kGroups = 600;
  Items values;
  while (values.size() < kGroups) {
    // Six digits with three-letter words: keys of equal length, every one a
    // compared prefix of its own.
    std::string value = Digits(6, "126");
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
  }
  Items items;
  items.reserve(count);
  while (items.size() < count) {
    std::shuffle(values.begin(), values.end(), Random());
    for (const auto& value : values) items.push_back(value);
  }
  items.resize(count);
  return items;
}

Items LongDistinct(std::size_t count, std::size_t digits) {
  Items items(count);
  for (auto& item : items) item = Digits(digits, "0123456789");
  return items;
}

const Items& Shape(const std::string& name) {
  static std::map<std::string, Items> shapes;
  auto [entry, added] = shapes.try_emplace(name);
  if (!added) return entry->second;
  if (name == "random_1M") entry->second = RandomNumbers(1'000'000, 1'000'000);
  if (name == "six_values_1M")
    entry->second = FromValues(1'000'000, {"1", "10", "2", "22", "7", "3"});
  if (name == "far_apart_ties_1M") entry->second = FarApartTies(1'000'000);
  if (name == "distinct_30_digits_100K") entry->second = LongDistinct(100'000, 30);
  if (name == "long_items_101x300K") entry->second = LongDistinct(101, 300'000);
  if (name == "random_10K") entry->second = RandomNumbers(10'000, 1'000'000);
  if (name == "distinct_300_digits_33K") entry->second = LongDistinct(33'000, 300);
  return entry->second;
}

void SortSeriesOf(benchmark::State& state, const std::string& shape) {
  const Items& items = Shape(shape);
  for (auto _ : state) benchmark::DoNotOptimize(quirkrank::SortSeries(items));
}

void StableSortOf(benchmark::State& state, const std::string& shape) {
  const Items& items = Shape(shape);
  for (auto _ : state) {
    state.PauseTiming();
    Items copy = items;
    state.ResumeTiming();
    std::stable_sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
    state.PauseTiming();
    copy = Items();
    state.ResumeTiming();
  }
}

// The same shape under the en_US.UTF-8 collation, whatever the environment names.
void EnglishSortSeriesOf(benchmark::State& state, const std::string& shape) {
  const Items& items = Shape(shape);
  const std::locale english(std::locale::classic(), "en_US.UTF-8", std::locale::collate);
  for (auto _ : state) benchmark::DoNotOptimize(quirkrank::SortSeries(items, english));
}

// The peak memory of one call beyond its items, in bytes of the result it returns.
void SortSeriesMemory(benchmark::State& state, const std::string& shape) {
  const Items& items = Shape(shape);
  double extraPeak = 0;
  double resultSize = 1;
  for (auto _ : state) {
    const std::size_t before = liveBytes.load();
    peakBytes.store(before);
    const std::string result = quirkrank::SortSeries(items);
    extraPeak = static_cast<double>(peakBytes.load() - before);
    resultSize = static_cast<double>(result.size());
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["extra_peak_per_result_byte"] = extraPeak / resultSize;
  state.counters["extra_peak_bytes_beyond_result_per_item"] =
      (extraPeak - resultSize) / static_cast<double>(items.size());
}

// What any program that shows the items must do at the least: write every
// item and its space into one text.
void ConcatenationOf(benchmark::State& state, const std::string& shape) {
  const Items& items = Shape(shape);
  for (auto _ : state) {
    std::size_t length = 0;
    for (const auto& item : items) length += item.size() + 1;
    std::string text;
    text.reserve(length);
    for (const auto& item : items) text.append(item) += ' ';
    benchmark::DoNotOptimize(text.data());
  }
}

// The costs that the tie replay weighs its two ways by, measured on one
// group of 2048 members, about the size of the far-apart shape's groups,
// whose work stays in the first caches: each member a batch of its own,
// which costs the queue a batch and one member moved per member; 16 batches
// whose rotations move some 17,000 members in all; and the backward replay,
// whose cost is two tree walks per member whatever the rotations are.
constexpr std::uint32_t kReplayMembers = 1 << 11;

// The group's members, in series order, and its count of greater items.
struct ReplayGroupShape {
  std::vector<quirkrank::detail::GroupMember> members;
  std::uint32_t greaterCount = 0;
};

ReplayGroupShape ReplayGroupOf(bool longRotations) {
  ReplayGroupShape group;
  std::uint32_t greaterBefore = 0;
  for (std::uint32_t k = 0; k < kReplayMembers; ++k) {
    if (longRotations && k % (kReplayMembers / 16) == 0 && k > 0) greaterBefore += k - 1;
    if (!longRotations && k > 0) ++greaterBefore;
    group.members.push_back({k, greaterBefore});
  }
  // The last batch turns by all greater items left: one, or nearly a whole turn.
  group.greaterCount = greaterBefore + (longRotations ? kReplayMembers - 1 : 1);
  return group;
}

double MembersMoved() {
  // Batch j (from 1) joins with j / 16 of the members queued and turns by
  // one less than that.
  double moved = 0;
  for (std::uint32_t j = 1; j < 16; ++j) moved += kReplayMembers / 16.0 * j - 1;
  return moved + kReplayMembers - 1;
}

void ReplayOf(benchmark::State& state, quirkrank::detail::ReplayStrategy strategy,
              bool longRotations) {
  // A replay permutes the members' items and leaves their counts, so the
  // same members serve every run alike.
  ReplayGroupShape group = ReplayGroupOf(longRotations);
  for (auto _ : state) {
    quirkrank::detail::ReplayGroup(group.members, group.greaterCount, strategy);
    benchmark::DoNotOptimize(group.members.data());
  }
}

// The counts of greater keys before each of 2^20 random keys below 16, as the
// radix sort's counter takes them and as a tree of counts would.
std::vector<std::uint32_t> SmallKeys() {
  std::uniform_int_distribution<std::uint32_t> key(0, 15);
  std::vector<std::uint32_t> keys(1 << 20);
  for (auto& k : keys) k = key(Random());
  return keys;
}

void GreaterCounterOf(benchmark::State& state) {
  const std::vector<std::uint32_t> keys = SmallKeys();
  for (auto _ : state) {
    quirkrank::detail::GreaterCounter counter;
    std::uint64_t sum = 0;
    for (const std::uint32_t k : keys) sum += counter.Take(k);
    benchmark::DoNotOptimize(sum);
  }
}

void CountTreeOf(benchmark::State& state) {
  const std::vector<std::uint32_t> keys = SmallKeys();
  for (auto _ : state) {
    quirkrank::detail::CountTree seen;
    seen.Reset(16, 0);
    std::uint64_t sum = 0;
    std::uint32_t taken = 0;
    for (const std::uint32_t k : keys) {
      sum += taken++ - seen.Sum(k);
      seen.Add(k, 1);
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The check of the user's collation's model, which a sort runs once per
// locale and process, on every processor the process may use.
void ModelCheckOf(benchmark::State& state) {
  const std::locale collation = quirkrank::UserCollation();
  const auto& collate = std::use_facet<std::collate<char>>(collation);
  for (auto _ : state) benchmark::DoNotOptimize(quirkrank::detail::CheckModel(collate, true));
}

void BubblePassesOf(benchmark::State& state, const std::string& shape) {
  const Items& items = Shape(shape);
  const std::locale collation = quirkrank::UserCollation();
  for (auto _ : state) benchmark::DoNotOptimize(quirkrank::SortSeriesByPasses(items, collation));
}

struct Pair {
  std::string shape;
  std::string baseline;  // the baseline's benchmark name
  double goal;           // the ratio SortSeries should stay within; 0 for none
  std::string series;    // the shape, and the baseline, as the table names them
  std::string against;
};

const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs{
      {"random_1M", "random_1M/stable_sort", 0.05, "1,000,000 random numbers of up to six digits",
       "`std::stable_sort` of the item texts"},
      {"six_values_1M", "six_values_1M/stable_sort", 0.1,
       "1,000,000 items of the six values 1, 10, 2, 22, 7, 3", "`std::stable_sort`"},
      {"far_apart_ties_1M", "far_apart_ties_1M/stable_sort", 0.25,
       "1,000,000 items in 600 tie groups, each met once per round", "`std::stable_sort`"},
      {"distinct_30_digits_100K", "distinct_30_digits_100K/stable_sort", 0.5,
       "100,000 random numbers of 30 digits", "`std::stable_sort`"},
      {"long_items_101x300K", "long_items_101x300K/concatenation", 1.15,
       "101 items of 300,000 digits", "writing every item and its space into one text"},
      {"distinct_300_digits_33K", "distinct_300_digits_33K/SortSeries_en_US", 3,
       "33,000 random numbers of 300 digits", "the same series under `en_US.UTF-8`"},
      {"random_10K", "random_10K/bubble_passes", 0, "10,000 random numbers", "the literal passes"},
  };
  return pairs;
}

void RegisterBenchmarks() {
  for (const Pair& pair : Pairs()) {
    const std::string shape = pair.shape;
    benchmark::RegisterBenchmark((shape + "/SortSeries").c_str(), SortSeriesOf, shape)
        ->Unit(benchmark::kMillisecond);
    if (pair.baseline.ends_with("/stable_sort"))
      benchmark::RegisterBenchmark(pair.baseline.c_str(), StableSortOf, shape)
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("long_items_101x300K/concatenation", ConcatenationOf,
                               std::string("long_items_101x300K"))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("distinct_300_digits_33K/SortSeries_en_US", EnglishSortSeriesOf,
                               std::string("distinct_300_digits_33K"))
      ->Unit(benchmark::kMillisecond);
  for (const char* shape : {"long_items_101x300K", "distinct_300_digits_33K"}) {
    benchmark::RegisterBenchmark((std::string(shape) + "/SortSeries_memory").c_str(),
                                 SortSeriesMemory, std::string(shape))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  using quirkrank::detail::ReplayStrategy;
  benchmark::RegisterBenchmark("replay/queue_batches", ReplayOf, ReplayStrategy::kQueue, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("replay/queue_moves", ReplayOf, ReplayStrategy::kQueue, true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("replay/backwards", ReplayOf, ReplayStrategy::kBackwards, false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("count/GreaterCounter", GreaterCounterOf)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("count/CountTree", CountTreeOf)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("model/check", ModelCheckOf)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("random_10K/bubble_passes", BubblePassesOf,
                               std::string("random_10K"))
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

// Keeps the median (or, without repetitions, the only) time of every benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }

  // The ratios of SortSeries' median time to its baselines', as a Markdown
  // table with a column for the collation the environment names.
  void PrintRatios() const {
    const char* locale = std::getenv("LC_ALL");
    const char* collation = locale != nullptr && *locale != '\0' ? locale : "(environment)";
    std::printf("\nSortSeries against its baseline, median times:\n\n");
    std::printf("| Series | Against | Goal | %s |\n|---|---|---|---|\n", collation);
    for (const Pair& pair : Pairs()) {
      const auto fast = times_.find(pair.shape + "/SortSeries");
      const auto base = times_.find(pair.baseline);
      if (fast == times_.end() || base == times_.end()) continue;
      std::printf("| %s | %s | ", pair.series.c_str(), pair.against.c_str());
      if (pair.goal > 0)
        std::printf("%g", pair.goal);
      else
        std::printf("\u2013");
      std::printf(" | %.2g |\n", fast->second / base->second);
    }
    PrintReplayCosts();
  }

 private:
  // The tie replay's cost model, in units of one member moved by the queue.
  void PrintReplayCosts() const {
    const auto time = [&](const char* name) {
      const auto found = times_.find(name);
      return found == times_.end() ? 0.0 : found->second;
    };
    const double moves = time("replay/queue_moves");
    const double batches = time("replay/queue_batches");
    const double backwards = time("replay/backwards");
    if (moves > 0 && batches > 0 && backwards > 0) {
      const double move = moves / MembersMoved();
      const double batch = batches / kReplayMembers - move;
      const double treeStep = backwards / (2.0 * kReplayMembers * std::bit_width(kReplayMembers));
      std::printf(
          "\nTie replay, in members moved: a batch %.3g (the model takes %zu), "
          "a tree step %.3g (the model takes %zu)\n",
          batch / move, quirkrank::detail::kReplayBatchCost, treeStep / move,
          quirkrank::detail::kReplayTreeStepCost);
    }
    if (const double tree = time("count/CountTree"); tree > 0 && time("count/GreaterCounter") > 0)
      std::printf("GreaterCounter against CountTree on 16 keys: %.3g\n",
                  time("count/GreaterCounter") / tree);
  }

  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
