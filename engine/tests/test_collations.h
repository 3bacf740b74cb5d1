// Collations unlike any alphabet, for tests: the sort must follow whatever
// order and whatever equalities a collation defines.

#ifndef QUIRKRANK_TESTS_TEST_COLLATIONS_H_
#define QUIRKRANK_TESTS_TEST_COLLATIONS_H_

#include <algorithm>
#include <functional>
#include <locale>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// A collation of the kind that locales define: a text is cut into
// collating elements, longest first, and compares by the elements' weights
// at the first level, then, where those are equal, at the second. An element
// not in the table is a character that weighs itself at both levels; an
// empty weight is ignorable at its level. The second level may be read from
// its end, as French accents are.
class LevelledCollate : public KeyedCollate {
 public:
  struct Weights {
    std::string first;
    std::string second;
  };

  explicit LevelledCollate(std::map<std::string, Weights> elements, bool backwardSecond = false)
      : elements_(std::move(elements)), backwardSecond_(backwardSecond) {}

 protected:
  std::string do_transform(const char* lo, const char* hi) const override {
    std::string first;
    std::string second;
    for (const char* at = lo; at < hi;) {
      const std::string_view rest(at, static_cast<std::size_t>(hi - at));
      const Weights* longest = nullptr;
      std::size_t length = 1;
      for (const auto& [element, weights] : elements_) {
        if (element.size() >= length && rest.starts_with(element)) {
          length = element.size();
          longest = &weights;
        }
      }
      first += longest ? std::string_view(longest->first) : rest.substr(0, 1);
      second += longest ? std::string_view(longest->second) : rest.substr(0, 1);
      at += length;
    }
    if (backwardSecond_) std::reverse(second.begin(), second.end());
    // The levels' weights are letters and spaces, all above this separator.
    return first + '\x01' + second;
  }

 private:
  std::map<std::string, Weights> elements_;
  bool backwardSecond_;
};

/// Like Albanian's "th", "th" is a letter of its own, here after "z".
inline LevelledCollate* ThAfterZ() { return new LevelledCollate({{"th", {"{", "{"}}}); }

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
/// Hausa puts "ts" after every other "t", and "eightsix" holds one.
inline constexpr const char* kHausa = "ha_NG.UTF-8";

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
        {{"Albanian"}, installed(kAlbanian), fewCounts}, {{"Hausa"}, installed(kHausa), fewCounts},
#endif
        {{"Reversed"}, facet(new ReversedCollate), {2, 3, 9, 60, 300}},
        // Groups that a collation merges are counted again after the merge.
        {{"Coarse"}, facet(new CoarseCollate), {2, 3, 7, 9, 30, 60, 101, 300, 400, 1500}},
        {{"ThAfterZ"}, facet(ThAfterZ()), {2, 3, 9, 60, 300}},
  };
}

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_TEST_COLLATIONS_H_
