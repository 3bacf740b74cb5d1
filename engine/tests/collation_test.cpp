/*
 * Sorts short series under collations from three sources: the one the environment variables name,
 * an installed English locale, and facets built in the test program. Expected results are either
 * literal strings, for series small enough to order by hand, or the output of SortSeriesByPasses
 * on the same random items. The environment and English tests are compiled only off Windows, while
 * the facet tests run everywhere. The environment tests change variables of the whole process, so
 * nothing else may read or write the environment while they run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quirkrank/bubble_passes.h"
#include "quirkrank/engine.h"
#include "random_series.h"
#include "test_collations.h"

namespace {

using quirkrank::SortSeries;
using quirkrank::SortSeriesByPasses;
using quirkrank::UserCollation;
using quirkrank::testing::CoarseCollate;
using quirkrank::testing::Items;
using quirkrank::testing::ReversedCollate;

#if !defined(_WIN32)
// Elsewhere than on Windows, the environment names the collation by the name
// of an installed locale.

constexpr const char* kEnglish = "en_US.UTF-8";

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // A copy would hold the same saved values and write them to the environment a second time when
  // it is destroyed.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void Set(const std::string& name, const char* value) {
    // The old value is copied into saved_ before the change, because setenv and unsetenv may
    // invalidate the pointer that getenv returned.
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }

 private:
  // An empty optional means the variable was unset, which differs from one set to an empty string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A locale whose categories differ has a composite name on this platform, such as
// "LC_CTYPE=C;LC_COLLATE=en_US.UTF-8;LC_TIME=C", from which this cuts "en_US.UTF-8". A locale with
// one name for all categories, such as "C", has no such entry and is returned whole.
std::string CollateName(const std::locale& locale) {
  const std::string name = locale.name();
  const auto entry = name.find("LC_COLLATE=");
  if (entry == std::string::npos) return name;
  const auto begin = entry + std::string("LC_COLLATE=").size();
  // If the entry is the last one, find returns npos and the length becomes huge, which substr
  // limits to the end of the name.
  return name.substr(begin, name.find(';', begin) - begin);
}

// The constructor throws for a name the system does not know; that becomes an empty optional, so
// the caller decides what absence means. Every category but collation stays classic.
std::optional<std::locale> InstalledCollation(const char* name) {
  try {
    return std::locale(std::locale::classic(), name, std::locale::collate);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

struct EnvironmentCase {
  std::string name;
  std::vector<std::pair<std::string, const char*>> variables;  // null: unset
  // The expected name, in the form CollateName returns.
  std::string collation;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const EnvironmentCase& c, std::ostream* out) { *out << c.name; }

class UserCollationTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(UserCollationTest, IsTheCollationTheEnvironmentNames) {
  ScopedEnvironment environment;
  // All three are cleared first, since an LC_ALL inherited from the shell would outrank the
  // LC_COLLATE or LANG that a case sets.
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) environment.Set(variable, nullptr);
  for (const auto& [variable, value] : GetParam().variables) environment.Set(variable, value);
  EXPECT_EQ(CollateName(UserCollation()), GetParam().collation);
  // Whatever the environment says, sorting works.
  EXPECT_EQ(SortSeries(Items{"1", "2", "3"}), "1 3 2 ");
}

// Must name a locale that is not installed: the cases that select it expect the fallback to "C".
constexpr const char* kMissing = "xx_XX.UTF-8";

INSTANTIATE_TEST_SUITE_P(
    Environments, UserCollationTest,
    testing::Values(
        EnvironmentCase{"Nothing", {}, "C"},
        EnvironmentCase{"LcAll", {{"LC_ALL", kEnglish}}, kEnglish},
        EnvironmentCase{"LcCollate", {{"LANG", "C"}, {"LC_COLLATE", kEnglish}}, kEnglish},
        EnvironmentCase{"Lang", {{"LANG", kEnglish}}, kEnglish},
        EnvironmentCase{"LcAllBeforeLcCollate", {{"LC_ALL", "C"}, {"LC_COLLATE", kEnglish}}, "C"},
        EnvironmentCase{
            "BrokenOtherCategory", {{"LC_CTYPE", kMissing}, {"LC_COLLATE", kEnglish}}, kEnglish},
        EnvironmentCase{"MissingInLcAll", {{"LC_ALL", kMissing}}, "C"},
        EnvironmentCase{"MissingInLcCollate", {{"LC_COLLATE", kMissing}}, "C"},
        EnvironmentCase{"MissingInLang", {{"LANG", kMissing}}, "C"}),
    [](const testing::TestParamInfo<EnvironmentCase>& test) { return test.param.name; });

class EnglishCollationTest : public testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test sorts with
  // english_ still holding its default, the global locale.
  void SetUp() override {
    const auto installed = InstalledCollation(kEnglish);
    // The test setup generates this locale; without it these tests would
    // prove nothing, so its absence is a failure, not a skip.
    ASSERT_TRUE(installed) << kEnglish
                           << " is not installed; run scripts/test.sh, which generates it";
    english_ = *installed;
  }
  std::locale english_;
};

TEST_F(EnglishCollationTest, OrdersAlphabetically) {
  EXPECT_EQ(SortSeries(Items{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, english_),
            "8 5 4 9 1 7 6 3 2 0 ");
  EXPECT_EQ(SortSeries(Items{"1", "10"}, english_), "10 1 ");
  // The empty item contributes only its trailing space, hence the two spaces between 1 and 3.
  EXPECT_EQ(SortSeries(Items{"3", "", "1"}, english_), "1  3 ");
  EXPECT_EQ(SortSeries(Items{"12", "3"}, english_), "12 3 ");
}

TEST_F(EnglishCollationTest, MatchesTheBubblePasses) {
  // One generator with a fixed seed runs through all shapes and counts, so adding or reordering
  // either changes the series drawn after it.
  std::mt19937 random(11);
  for (const auto& shape : quirkrank::testing::SeriesShapes()) {
    for (const std::size_t count : std::vector<std::size_t>{2, 7, 50, 400}) {
      const Items items = shape.make(random, count);
      ASSERT_EQ(SortSeries(items, english_), SortSeriesByPasses(items, english_))
          << shape.name << ", " << count << " items";
    }
  }
}

#endif  // !defined(_WIN32)

struct CustomCollation {
  std::string name;
  std::locale locale;
};

void PrintTo(const CustomCollation& c, std::ostream* out) { *out << c.name; }

class CustomCollationTest : public testing::TestWithParam<CustomCollation> {};

TEST_P(CustomCollationTest, MatchesTheBubblePasses) {
  const std::locale& collation = GetParam().locale;
  std::mt19937 random(13);
  for (const auto& shape : quirkrank::testing::SeriesShapes()) {
    for (const std::size_t count : std::vector<std::size_t>{2, 3, 9, 60, 300}) {
      const Items items = shape.make(random, count);
      ASSERT_EQ(SortSeries(items, collation), SortSeriesByPasses(items, collation))
          << shape.name << ", " << count << " items";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Facets, CustomCollationTest,
    testing::Values(
        CustomCollation{"Reversed", std::locale(std::locale::classic(), new ReversedCollate)},
        CustomCollation{"Coarse", std::locale(std::locale::classic(), new CoarseCollate)}),
    [](const testing::TestParamInfo<CustomCollation>& test) { return test.param.name; });

TEST(CustomCollationTest, ReversedAlphabetReversesTheWords) {
  const std::locale reversed(std::locale::classic(), new ReversedCollate);
  // The exact mirror of the order expected under English: these ten words are all distinct, so no
  // ties blur the reversal.
  EXPECT_EQ(SortSeries(Items{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, reversed),
            "0 2 3 6 7 1 9 4 5 8 ");
}

}  // namespace
