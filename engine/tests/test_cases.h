// What the engine's table-driven tests share: cases that print and name
// their tests by a name of their own, and the check of a conversion error.

#ifndef QUIRKRANK_TESTS_TEST_CASES_H_
#define QUIRKRANK_TESTS_TEST_CASES_H_

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "quirkrank/engine.h"
#include "series_cases.h"

namespace quirkrank::testing {

template <std::derived_from<NamedCase> Case>
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

/// Names each test of INSTANTIATE_TEST_SUITE_P after its case, or after the
/// cases of a testing::Combine, joined by underscores.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return Join(info.param);
  }

 private:
  template <std::derived_from<NamedCase> Case>
  static std::string Join(const Case& c) {
    return c.name;
  }
  template <typename... Cases>
  static std::string Join(const std::tuple<Cases...>& cases) {
    std::string name;
    std::apply([&](const auto&... c) { ((name += (name.empty() ? "" : "_") + Join(c)), ...); },
               cases);
    return name;
  }
};

/// Asserts that `sort()` throws the EConvertError whose message is `message`,
/// for the item at place `item` of its series.
template <typename Sort>
void ExpectConvertError(Sort sort, const std::string& message, std::size_t item) {
  try {
    const std::string result = sort();
    ADD_FAILURE() << "no error; sorted into '" << result << "'";
  } catch (const EConvertError& error) {
    EXPECT_EQ(error.what(), message);
    EXPECT_EQ(error.item(), item) << "the item's place";
  }
}

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_TEST_CASES_H_
