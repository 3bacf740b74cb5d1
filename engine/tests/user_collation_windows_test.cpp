// The user's collation on Windows: the system's comparison for the user's
// default locale. The test runs with an English one (Wine takes it from
// LC_ALL or LANG).

#include <gtest/gtest.h>

#include <windows.h>

#include <compare>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "random_series.h"

namespace {

using quirkrank::SortSeries;
using quirkrank::SortSeriesByPasses;
using quirkrank::UserCollation;
using quirkrank::testing::Items;

int Sign(int value) { return (value > 0) - (value < 0); }

class WindowsCollationTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
    // Without an English locale these tests would prove nothing.
    ASSERT_EQ(std::wstring(name).substr(0, 3), L"en-")
        << "the user's default locale is not English; under Wine, set LC_ALL=en_US.UTF-8";
  }
  const std::locale collation_ = UserCollation();
  const std::collate<char>& collate_ = std::use_facet<std::collate<char>>(collation_);

  int Compare(const std::string& a, const std::string& b) const {
    return Sign(collate_.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()));
  }
  std::string Transform(const std::string& text) const {
    return collate_.transform(text.data(), text.data() + text.size());
  }
};

TEST_F(WindowsCollationTest, OrdersAlphabetically) {
  EXPECT_EQ(SortSeries(Items{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, collation_),
            "8 5 4 9 1 7 6 3 2 0 ");
  EXPECT_EQ(SortSeries(Items{"1", "10"}, collation_), "10 1 ");
  EXPECT_EQ(SortSeries(Items{"3", "", "1"}, collation_), "1  3 ");
  EXPECT_EQ(SortSeries(Items{"12", "3"}, collation_), "12 3 ");
  // The collation that SortSeries uses by default is this one.
  EXPECT_EQ(SortSeries(Items{"1", "2", "3"}), "1 3 2 ");
}

TEST_F(WindowsCollationTest, MatchesTheBubblePasses) {
  std::mt19937 random(17);
  for (const auto& shape : quirkrank::testing::SeriesShapes()) {
    for (const std::size_t count : std::vector<std::size_t>{2, 7, 50, 400}) {
      const Items items = shape.make(random, count);
      ASSERT_EQ(SortSeries(items, collation_), SortSeriesByPasses(items, collation_))
          << shape.name << ", " << count << " items";
    }
  }
}

TEST_F(WindowsCollationTest, ComparesCharactersAsTheLocaleOrdersThem) {
  // Each pair is in the locale's order, and the other way round in bytes:
  // the texts reach the system as characters, not as bytes.
  const std::vector<std::pair<std::string, std::string>> ordered = {
      {"a", "B"},         // the letter first, its case second
      {"\xC3\xA9", "f"},  // é is an e
      {"r\xC3\xA9sum\xC3\xA9", "rf"},
  };
  for (const auto& [lower, higher] : ordered) {
    EXPECT_EQ(Compare(lower, higher), -1) << lower << " < " << higher;
    EXPECT_EQ(Compare(higher, lower), 1) << higher << " > " << lower;
    EXPECT_EQ(Compare(lower, lower), 0) << lower;
  }
}

TEST_F(WindowsCollationTest, TransformOrdersAsCompare) {
  // The sort orders by transformed keys when the collation disagrees with
  // the bytes, so both must give one order.
  const std::vector<std::string> texts = {
      "",   " ",   " one",     " onetwo", " two", " zero",        "a",   "A", "B",
      "ab", "a b", "\xC3\xA9", "e",       "f",    "\xE2\x82\xAC", "\xFF"};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const auto byKeys = Transform(a) <=> Transform(b);
      const int keyOrder = byKeys < 0 ? -1 : (byKeys > 0 ? 1 : 0);
      EXPECT_EQ(keyOrder, Compare(a, b)) << "'" << a << "' against '" << b << "'";
    }
  }
}

}  // namespace
