// Collations unlike any alphabet, for tests: the sort must follow whatever
// order and whatever equalities a collation defines.

#ifndef QUIRKRANK_TESTS_TEST_COLLATIONS_H_
#define QUIRKRANK_TESTS_TEST_COLLATIONS_H_

#include <algorithm>
#include <functional>
#include <locale>
#include <string>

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

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_TEST_COLLATIONS_H_
