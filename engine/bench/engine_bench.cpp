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
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"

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
  return entry->second;
}

std::string Joined(const Items& items) {
  std::string text;
  for (const auto& item : items) text += item + ",";
  return text;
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

void SortSeriesMemory(benchmark::State& state) {
  const Items& items = Shape("long_items_101x300K");
  const std::size_t textSize = Joined(items).size();
  double extraPeak = 0;
  for (auto _ : state) {
    const std::size_t before = liveBytes.load();
    peakBytes.store(before);
    const std::string result = quirkrank::SortSeries(items);
    extraPeak = static_cast<double>(peakBytes.load() - before);
    benchmark::DoNotOptimize(result.data());
  }
  state.counters["extra_peak_per_text_byte"] = extraPeak / static_cast<double>(textSize);
}

void SplitSeriesOfLongItems(benchmark::State& state) {
  const std::string text = Joined(Shape("long_items_101x300K"));
  for (auto _ : state) benchmark::DoNotOptimize(quirkrank::SplitSeries(text));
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
};

const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs{
      {"random_1M", "random_1M/stable_sort", 0.1},
      {"six_values_1M", "six_values_1M/stable_sort", 0.2},
      {"far_apart_ties_1M", "far_apart_ties_1M/stable_sort", 0.5},
      {"distinct_30_digits_100K", "distinct_30_digits_100K/stable_sort", 1.5},
      {"long_items_101x300K", "long_items_101x300K/SplitSeries", 1.0},
      {"random_10K", "random_10K/bubble_passes", 0},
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
  benchmark::RegisterBenchmark("long_items_101x300K/SplitSeries", SplitSeriesOfLongItems)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("long_items_101x300K/SortSeries_memory", SortSeriesMemory)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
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

  void PrintRatios() const {
    const char* locale = std::getenv("LC_ALL");
    std::printf("\nSortSeries against its baseline (LC_ALL=%s), median times:\n",
                locale ? locale : "");
    std::printf("%-26s %-36s %8s %8s\n", "shape", "baseline", "ratio", "goal");
    for (const Pair& pair : Pairs()) {
      const auto fast = times_.find(pair.shape + "/SortSeries");
      const auto base = times_.find(pair.baseline);
      if (fast == times_.end() || base == times_.end()) continue;
      std::printf("%-26s %-36s %8.4g ", pair.shape.c_str(), pair.baseline.c_str(),
                  fast->second / base->second);
      if (pair.goal > 0)
        std::printf("%8.2f\n", pair.goal);
      else
        std::printf("%8s\n", "-");
    }
  }

 private:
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
