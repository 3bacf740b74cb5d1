// The browser's collation as the page sorts with it: Intl.Collator, here
// node's, which has the same full ICU data as the browsers, brought to the
// engine as a facet and followed through the collation model. The order
// must be that of the literal bubble passes under the same facet.
#include <gtest/gtest.h>

#include <quirkrank/bubble_passes.h>
#include <quirkrank/engine.h>

#include <cstddef>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "click.h"
#include "collation/collation_model.h"
#include "intl_collation.h"
#include "random_series.h"

namespace {

using quirkrank::testing::Items;
using quirkrank::web::IntlCollation;
using quirkrank::web::OrderByBrowserCollation;
using quirkrank::web::PlacesByBrowserCollation;

struct Language {
  std::string name;
  std::string tags;
  std::string digitsInOrder;  // what 0 to 9 in counting order give
  bool modelled;               // whether the model's check vouches for it
};

void PrintTo(const Language& language, std::ostream* out) { *out << language.name; }

class BrowserCollationTest : public testing::TestWithParam<Language> {};

TEST_P(BrowserCollationTest, OrdersTheDigitsAsTheLanguageSpellsThem) {
  const std::locale collation = IntlCollation(GetParam().tags);
  const Items digits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  EXPECT_EQ(OrderByBrowserCollation(digits, collation), GetParam().digitsInOrder);
  EXPECT_EQ(quirkrank::SortSeriesByPasses(digits, collation), GetParam().digitsInOrder);
}

TEST_P(BrowserCollationTest, OrdersAsTheLiteralPasses) {
  const std::locale collation = IntlCollation(GetParam().tags);
  std::mt19937 random(20261225);
  for (const auto& shape : quirkrank::testing::SeriesShapes()) {
    for (const std::size_t count : {2U, 3U, 9U, 40U, 150U}) {
      const Items items = shape.make(random, count);
      const std::string byPasses = quirkrank::SortSeriesByPasses(items, collation);
      ASSERT_EQ(OrderByBrowserCollation(items, collation), byPasses)
          << shape.name << ", " << count << " items";
      std::string inPlaces;
      for (const std::size_t place : PlacesByBrowserCollation(items, collation))
        inPlaces.append(items[place]).push_back(' ');
      ASSERT_EQ(inPlaces, byPasses) << shape.name << ", " << count << " items, as places";
    }
  }
}

TEST_P(BrowserCollationTest, IsFollowedThroughTheModelWhereItsCheckVouches) {
  EXPECT_EQ(quirkrank::detail::ForcedModel(IntlCollation(GetParam().tags)) != nullptr,
            GetParam().modelled);
}

// Forwards to the browser's collation and counts the questions.
class CountingCollate final : public std::collate<char> {
 public:
  explicit CountingCollate(std::locale inner) : inner_(std::move(inner)) {}
  mutable std::size_t asked = 0;

 protected:
  int do_compare(const char* lo1, const char* hi1, const char* lo2,
                 const char* hi2) const override {
    ++asked;
    return std::use_facet<std::collate<char>>(inner_).compare(lo1, hi1, lo2, hi2);
  }

 private:
  std::locale inner_;
};

TEST_P(BrowserCollationTest, ALongSeriesAsksTheCollatorNothingOnceChecked) {
  auto* counting = new CountingCollate(IntlCollation(GetParam().tags));
  const std::locale collation(std::locale::classic(), counting);
  static_cast<void>(OrderByBrowserCollation(Items{"1", "2"}, collation));
  std::mt19937 random(7);
  Items items;
  for (int i = 0; i < 20000; ++i)
    items.push_back(quirkrank::testing::RandomDigits(random, quirkrank::testing::Between(random, 2, 9)));
  counting->asked = 0;
  static_cast<void>(OrderByBrowserCollation(items, collation));
  if (GetParam().modelled)
    EXPECT_EQ(counting->asked, 0U);
  else
    EXPECT_GT(counting->asked, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, BrowserCollationTest,
    testing::Values(
        Language{"English", "en-US,en", "8 5 4 9 1 7 6 3 2 0 ", true},
        // "th" is a letter of its own, after every other "t".
        Language{"Albanian", "sq", "8 5 4 9 1 7 6 2 3 0 ", true},
        // "z" comes right after "s", before "t".
        Language{"Estonian", "et", "8 5 4 9 1 7 6 0 3 2 ", true},
        // "ts" is a letter of its own, and "eightsix" holds one across two
        // words, which no ranking of the words can model: it is asked.
        Language{"Hausa", "ha", "8 5 4 9 1 7 6 3 2 0 ", false},
        // The first language that the collator has data for counts.
        Language{"UnknownThenAlbanian", "qaa,sq", "8 5 4 9 1 7 6 2 3 0 ", true}),
    [](const testing::TestParamInfo<Language>& info) { return info.param.name; });

TEST(IntlCollateTest, NamesTheLanguageItChose) {
  // The collator's data for Albanian serves Albania's too.
  const quirkrank::web::IntlCollate albanian("qaa,sq-AL");
  EXPECT_EQ(albanian.Language(), "sq");
}

TEST(IntlCollateTest, RefusesWhatIsNoLanguageTagOrNoCollatorsOptions) {
  EXPECT_THROW(static_cast<void>(IntlCollation("en,not a tag")), std::invalid_argument);
  for (const char* options : {"{", "[]", "12", R"({"sensitivity": "none such"})"})
    EXPECT_THROW(static_cast<void>(IntlCollation("en", options)), std::invalid_argument) << options;
}

TEST(IntlCollateTest, TakesTheCollatorsOptions) {
  const auto compare = [](const std::locale& collation, const std::string& a, const std::string& b) {
    return std::use_facet<std::collate<char>>(collation).compare(a.data(), a.data() + a.size(),
                                                                  b.data(), b.data() + b.size());
  };
  const std::locale byBase = IntlCollation("en", R"({"sensitivity": "base"})");
  EXPECT_EQ(compare(byBase, "a", "A"), 0);
  EXPECT_EQ(compare(byBase, "e", "\xC3\xA9"), 0);
  EXPECT_LT(compare(byBase, "a", "b"), 0);
  // The options that a collator's resolvedOptions() give are taken as they are.
  const std::locale resolved = IntlCollation(
      "sq", R"({"usage":"sort","sensitivity":"variant","ignorePunctuation":false,)"
            R"("collation":"default","numeric":false,"caseFirst":"false"})");
  EXPECT_EQ(OrderByBrowserCollation(Items{"2", "3"}, resolved), "2 3 ");
}

TEST(IntlCollateTest, ComparesAsTheCollatorWithEveryDifferenceCounting) {
  const std::locale english = IntlCollation("en");
  const auto& collate = std::use_facet<std::collate<char>>(english);
  const auto compare = [&](const std::string& a, const std::string& b) {
    return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
  };
  EXPECT_LT(compare(" eight", " five"), 0);
  EXPECT_GT(compare(" two", " three"), 0);
  EXPECT_EQ(compare(" one", " one"), 0);
  EXPECT_LT(compare("a", "A"), 0);                  // case counts
  EXPECT_LT(compare("e", "\xC3\xA9"), 0);           // accents count: e before é
  EXPECT_NE(compare(std::string("a\0b", 3), "a"), 0);  // a NUL is a character
}

}  // namespace
