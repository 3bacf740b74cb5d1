// Collations unlike any alphabet, for tests: the sort must follow whatever
// order and whatever equalities a collation defines.

#ifndef QUIRKRANK_TESTS_TEST_COLLATIONS_H_
#define QUIRKRANK_TESTS_TEST_COLLATIONS_H_

#include <algorithm>
#include <functional>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "quirkrank/engine.h"
#include "test_cases.h"

namespace quirkrank::testing {

// A collation defined by its transform alone.
class KeyedCollate : public std::collate<char> {
 protected:
  int do_compare(const char* lo1, const char* hi1, const char* lo2,
                 const char* hi2) const override {
    const std::string a = do_transform(lo1, hi1);
    const std::string b = do_transform(lo2, hi2);
    return a < b ? -1 : (b < a ? 1 : 0);
  }
  long do_hash(const char* lo, const char* hi) const override {
    return static_cast<long>(std::hash<std::string>{}(do_transform(lo, hi)));
  }
};

// Letters in reverse alphabetical order.
class ReversedCollate : public KeyedCollate {
 protected:
  std::string do_transform(const char* lo, const char* hi) const override {
    std::string key(lo, hi);
    for (char& c : key) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return key;
  }
};

// Only the space and two letters count, so that different prefixes are equal.
class CoarseCollate : public KeyedCollate {
 protected:
  std::string do_transform(const char* lo, const char* hi) const override {
    return {lo, std::min(hi, lo + 3)};
  }
};

/// The collation of the installed locale `name`, or nothing when it is not installed.
inline std::optional<std::locale> InstalledCollation(const char* name) {
  try {
    return std::locale(std::locale::classic(), name, std::locale::collate);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

/// Locales that the tests need; scripts/install-deps.sh generates them.
inline constexpr const char* kEnglish = "en_US.UTF-8";
/// Albanian puts "th" after every other "t", so " two" comes before " three".
inline constexpr const char* kAlbanian = "sq_AL.UTF-8";

/// A collation that the fast order is checked against the passes under,
/// with the series lengths to check, each `rounds` times (`longRounds`
/// from 200 items on).
struct TestCollation : NamedCase {
  std::function<std::optional<std::locale>()> make;
  std::vector<std::size_t> counts;
  int rounds = 1;
  int longRounds = 1;
};

inline std::vector<TestCollation> TestCollations() {
#if !defined(_WIN32)
  const auto installed = [](const char* name) {
    return [name] { return InstalledCollation(name); };
  };
#endif
  const auto facet = [](auto* collate) {
    const std::locale locale(std::locale::classic(), collate);
    return [locale] { return std::optional<std::locale>(locale); };
  };
  const std::vector<std::size_t> fewCounts{2, 7, 50, 400};
  return {
    {{"C"},
     [] { return std::optional<std::locale>(std::locale::classic()); },
     {0, 1, 2, 3, 5, 7, 8, 13, 30, 40, 100, 101, 102, 400, 600, 1500, 2500},
     30,
     2},
#if defined(_WIN32)
        // Windows names no collation by a locale's name: the user's is the
        // system's comparison.
        {{"User"}, [] { return std::optional<std::locale>(UserCollation()); }, fewCounts},
#else
        {{"CUtf8"}, installed("C.UTF-8"), fewCounts}, {{"English"}, installed(kEnglish), fewCounts},
        {{"Albanian"}, installed(kAlbanian), fewCounts},
#endif
        {{"Reversed"}, facet(new ReversedCollate), {2, 3, 9, 60, 300}},
        // Groups that a collation merges are counted again after the merge.
        {{"Coarse"}, facet(new CoarseCollate), {2, 3, 7, 9, 30, 60, 101, 300, 400, 1500}},
  };
}

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_TEST_COLLATIONS_H_
