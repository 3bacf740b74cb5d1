// A collation's checked model: which collations the check vouches for, that
// the sort orders alike whether it asks the collation or follows the model
// (each path forced in turn, against the literal passes too), and the model
// kept per locale under threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "collation/bucket_order.h"
#include "collation/collation_model.h"
#include "order/sort_series.h"
#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "random_series.h"
#include "test_cases.h"
#include "test_collations.h"

namespace {

using quirkrank::DigitWords;
using quirkrank::detail::BucketOrder;
using quirkrank::detail::CheckModel;
using quirkrank::detail::CollationPath;
using quirkrank::detail::kByteBucketOrder;
using quirkrank::detail::NamedCollationModel;
using quirkrank::detail::ReplayStrategy;
using quirkrank::testing::CaseName;
using quirkrank::testing::InstalledCollation;
using quirkrank::testing::LevelledCollate;
using quirkrank::testing::NamedCase;
using Elements = std::map<std::string, LevelledCollate::Weights>;

enum class Verdict { kByteRanks, kOwnRanks, kRejected };

struct ModelCase : NamedCase {
  std::function<std::optional<std::locale>()> make;
  Verdict verdict;
  // Whether the sort's tests below order series under it too, beyond the
  // collations that every test of the sort runs under.
  bool sortUnder = false;
};

std::function<std::optional<std::locale>()> Own(std::collate<char>* facet) {
  const std::locale collation(std::locale::classic(), facet);
  return [collation] { return std::optional<std::locale>(collation); };
}

std::function<std::optional<std::locale>()> Facet(Elements elements, bool backward = false) {
  return [elements, backward] {
    return std::optional<std::locale>(
        std::locale(std::locale::classic(), new LevelledCollate(elements, backward)));
  };
}

#if !defined(_WIN32)
std::function<std::optional<std::locale>()> Installed(const char* name) {
  return [name] { return InstalledCollation(name); };
}
#endif

std::vector<ModelCase> ModelCases() {
  return {
    {{"C"}, [] { return std::optional<std::locale>(std::locale::classic()); }, Verdict::kByteRanks},
#if !defined(_WIN32)
        {{"CUtf8"}, Installed("C.UTF-8"), Verdict::kByteRanks},
        {{"English"}, Installed(quirkrank::testing::kEnglish), Verdict::kByteRanks},
        // "th" is a letter after "t", but within a word: "three" after "two".
        {{"Albanian"}, Installed(quirkrank::testing::kAlbanian), Verdict::kOwnRanks},
        // "ts" is a letter after "t", and spans "eight" and "six".
        {{"Hausa"}, Installed(quirkrank::testing::kHausa), Verdict::kRejected},
#endif
        {{"NoElements"}, Facet({}), Verdict::kByteRanks},
        {{"PermutedLetters"}, Own(new quirkrank::testing::ReversedCollate), Verdict::kOwnRanks},
        {{"ContractionWithinAWord"}, Own(quirkrank::testing::ThAfterZ()), Verdict::kOwnRanks},
        // "seven" weighs "sixen": "six" is the start of it.
        {{"ContractionMakesAWordTheStartOfAnother"},
         Facet({{"ev", {"ix", "ev"}}}),
         Verdict::kRejected},
        {{"ContractionAcrossWords"}, Facet({{"ts", {"{", "{"}}}), Verdict::kRejected},
        // "five" and "nine" tie at the first level, and the words after them decide there.
        {{"LettersEqualAtTheFirstLevel"},
         Facet({{"f", {"n", "f"}}, {"v", {"n", "v"}}}),
         Verdict::kRejected},
        {{"BackwardSecondLevel"},
         Facet({{"f", {"n", "f"}}, {"v", {"n", "v"}}}, true),
         Verdict::kRejected},
        // "i" and "o" tie only where a word is cut after them ("fi", "fo"),
        // the end of a key, so the second level decides the same either way.
        {{"EqualLettersAtTheCut"}, Facet({{"o", {"i", "o"}}}, true), Verdict::kOwnRanks, true},
        // "six" weighs "s", the start of "seven".
        {{"IgnorableLetters"}, Facet({{"i", {"", "i"}}, {"x", {"", "x"}}}), Verdict::kRejected},
        // No word is the start of another without its "h"s, and "th" still
        // comes before "tw".
        {{"HarmlessIgnorableLetter"}, Facet({{"h", {"", "h"}}}), Verdict::kByteRanks, true},
  };
}

class CheckModelTest : public testing::TestWithParam<ModelCase> {};

TEST_P(CheckModelTest, VouchesOnlyForCollationsItModels) {
  const auto collation = GetParam().make();
  ASSERT_TRUE(collation) << "not installed; run scripts/install-deps.sh";
  const auto& collate = std::use_facet<std::collate<char>>(*collation);
  for (const bool inParallel : {false, true}) {
    const std::optional<BucketOrder> order = CheckModel(collate, inParallel);
    switch (GetParam().verdict) {
      case Verdict::kByteRanks:
        ASSERT_TRUE(order);
        EXPECT_EQ(*order, kByteBucketOrder);
        break;
      case Verdict::kOwnRanks:
        ASSERT_TRUE(order);
        EXPECT_NE(*order, kByteBucketOrder);
        break;
      case Verdict::kRejected:
        EXPECT_FALSE(order);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Collations, CheckModelTest, testing::ValuesIn(ModelCases()), CaseName());

// Under the model's ranks, the sort orders as the collation does: whether it
// follows the model or asks, the order is that of the literal passes.
class ModelPathTest
    : public testing::TestWithParam<
          std::tuple<quirkrank::testing::TestCollation, quirkrank::testing::SeriesShape>> {};

TEST_P(ModelPathTest, OrdersAsAskingAndAsThePasses) {
  const auto& [testCollation, shape] = GetParam();
  const auto collation = testCollation.make();
  ASSERT_TRUE(collation) << testCollation.name
                         << "'s locale is not installed; run scripts/install-deps.sh";
  std::mt19937 random(11);
  for (const std::size_t count : testCollation.counts) {
    // The passes are quadratic; longer series add nothing that the oracle's
    // tests do not already try on the path the sort picks itself.
    if (count > 400) continue;
    const auto items = shape.make(random, count);
    const std::string modelled = quirkrank::detail::SortSeries(
        items, *collation, ReplayStrategy::kCheapest, CollationPath::kModel);
    EXPECT_EQ(modelled, quirkrank::detail::SortSeries(items, *collation, ReplayStrategy::kCheapest,
                                                      CollationPath::kAsking))
        << count << " items";
    ASSERT_EQ(modelled, quirkrank::SortSeriesByPasses(items, *collation)) << count << " items";
  }
}

// The collations of the sort's tests, and more that the check accepts.
std::vector<quirkrank::testing::TestCollation> ModelledCollations() {
  std::vector<quirkrank::testing::TestCollation> collations = quirkrank::testing::TestCollations();
  for (const ModelCase& c : ModelCases())
    if (c.sortUnder) collations.push_back({{c.name}, c.make, {2, 9, 60, 300}});
  return collations;
}

INSTANTIATE_TEST_SUITE_P(All, ModelPathTest,
                         testing::Combine(testing::ValuesIn(ModelledCollations()),
                                          testing::ValuesIn(quirkrank::testing::SeriesShapes())),
                         CaseName());

// A locale's model is checked once and then kept by its name, whichever
// thread asks first and however the locale's other categories are named.
TEST(NamedCollationModelTest, KeepsOneModelPerLocaleUnderThreads) {
  struct Named {
    std::locale collation;
    std::string name;
    bool modelled;
  };
  std::vector<Named> collations{{std::locale::classic(), "C", true}};
#if !defined(_WIN32)
  for (const auto& [name, modelled] : {std::pair{quirkrank::testing::kEnglish, true},
                                       std::pair{quirkrank::testing::kAlbanian, true},
                                       std::pair{quirkrank::testing::kHausa, false}}) {
    const auto collation = InstalledCollation(name);
    ASSERT_TRUE(collation) << name << " is not installed; run scripts/install-deps.sh";
    // Named for its collation alone, and for every category.
    collations.push_back({*collation, name, modelled});
    collations.push_back({std::locale(name), name, modelled});
  }
#endif
  constexpr std::size_t kThreads = 8;
  std::vector<std::vector<const BucketOrder*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (const Named& named : collations)
        seen[t].push_back(NamedCollationModel(named.collation, true));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::map<std::string, const BucketOrder*> keptByName;
  for (std::size_t c = 0; c < collations.size(); ++c) {
    const auto& [collation, name, modelled] = collations[c];
    const BucketOrder* kept = seen[0][c];
    EXPECT_EQ(kept != nullptr, modelled) << name;
    for (std::size_t t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t][c], kept) << name;
    EXPECT_EQ(keptByName.try_emplace(name, kept).first->second, kept) << name;
    // Once checked, it is known without checking again.
    EXPECT_EQ(NamedCollationModel(collation, false), kept) << name;
    if (kept) {
      EXPECT_EQ(*kept, CheckModel(std::use_facet<std::collate<char>>(collation), false)) << name;
    }
  }
  // A facet of a program's own is never kept, as it may order anything.
  const std::locale own(std::locale::classic(), quirkrank::testing::ThAfterZ());
  EXPECT_EQ(NamedCollationModel(own, true), nullptr);
}

}  // namespace

namespace {

// Reverse alphabetical order, counting every question it is asked.
class CountingReversedCollate : public quirkrank::testing::ReversedCollate {
 public:
  mutable std::atomic<long> questions{0};

 protected:
  int do_compare(const char* lo1, const char* hi1, const char* lo2,
                 const char* hi2) const override {
    ++questions;
    return ReversedCollate::do_compare(lo1, hi1, lo2, hi2);
  }
  std::string do_transform(const char* lo, const char* hi) const override {
    ++questions;
    return ReversedCollate::do_transform(lo, hi);
  }
};

TEST(CollationUseTest, AFacetOfOnesOwnIsCheckedOnceThenNeverAsked) {
  auto* counting = new CountingReversedCollate;  // the locale owns it
  const std::locale collation(std::locale::classic(), counting);
  std::mt19937 random(5);
  std::vector<std::string> items(2000);
  for (std::string& item : items) item = std::to_string(random() % 1000000);

  const std::string asked = quirkrank::SortSeries(items, collation);
  const long questionsAsked = counting->questions;
  EXPECT_GT(questionsAsked, 0);
  const std::string modelled =
      quirkrank::SortSeries(items, collation, quirkrank::CollationUse::kModelWherePossible);
  EXPECT_EQ(modelled, asked);
  ASSERT_EQ(modelled, quirkrank::SortSeriesByPasses(items, collation));
  // The check asked once; the next sort asks nothing.
  const long afterCheck = counting->questions;
  EXPECT_EQ(quirkrank::SortSeries(items, collation, quirkrank::CollationUse::kModelWherePossible),
            asked);
  EXPECT_EQ(counting->questions, afterCheck);
  // Sorting as SortSeries(items, collation) does asks the facet again.
  EXPECT_EQ(quirkrank::SortSeries(items, collation, quirkrank::CollationUse::kCheapest), asked);
  EXPECT_GT(counting->questions, afterCheck);
}

}  // namespace
