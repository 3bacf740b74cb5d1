// Random series of the shapes that exercise the sort: distinct and tied
// prefixes, empty items, long keys, and tie groups that rotate far.

#ifndef QUIRKRANK_TESTS_RANDOM_SERIES_H_
#define QUIRKRANK_TESTS_RANDOM_SERIES_H_

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "test_cases.h"

namespace quirkrank::testing {

using Items = std::vector<std::string>;

struct SeriesShape : NamedCase {
  std::function<Items(std::mt19937& random, std::size_t count)> make;
};

inline std::string RandomDigits(std::mt19937& random, std::size_t length,
                                const std::string& digits = "0123456789") {
  std::uniform_int_distribution<std::size_t> pick(0, digits.size() - 1);
  std::string text(length, '0');
  for (char& c : text) c = digits[pick(random)];
  return text;
}

inline std::size_t Between(std::mt19937& random, std::size_t low, std::size_t high) {
  return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

inline Items FromValues(std::mt19937& random, std::size_t count, const Items& values) {
  Items items;
  for (std::size_t i = 0; i < count; ++i)
    items.push_back(values[Between(random, 0, values.size() - 1)]);
  return items;
}

inline std::vector<SeriesShape> SeriesShapes() {
  return {
      {{"RandomNumbers"},
       [](std::mt19937& r, std::size_t n) {
         Items items;
         for (std::size_t i = 0; i < n; ++i) items.push_back(RandomDigits(r, Between(r, 1, 6)));
         return items;
       }},
      {{"FewValues"},
       [](std::mt19937& r, std::size_t n) {
         return FromValues(r, n, {"1", "10", "2", "22", "7", "3"});
       }},
      {{"WithEmptyItems"},
       [](std::mt19937& r, std::size_t n) {
         Items items = FromValues(r, n, {"", "5", "51", "6", "0", "1"});
         if (!items.empty()) items[Between(r, 0, n - 1)] = "";
         return items;
       }},
      // No single digit with a three-letter word: five letters are compared,
      // and the last of them is only a first letter, which ties "two" and
      // "three", "four" and "five", "six" and "seven".
      {{"FiveLettersCompared"},
       [](std::mt19937& r, std::size_t n) {
         Items items;
         for (std::size_t i = 0; i < n; ++i)
           items.push_back(Between(r, 0, 3) == 0 ? RandomDigits(r, 1, "0459") : RandomDigits(r, 2));
         return items;
       }},
      // Keys hundreds of letters long that share most of their length, so the
      // cut falls deep inside them.
      {{"LongCommonStems"},
       [](std::mt19937& r, std::size_t n) {
         const Items stems{RandomDigits(r, 40), RandomDigits(r, 40), RandomDigits(r, 17)};
         Items items;
         for (std::size_t i = 0; i < n; ++i)
           items.push_back(stems[Between(r, 0, stems.size() - 1)] +
                           RandomDigits(r, Between(r, 0, 3)));
         return items;
       }},
      // Runs of a few values: members of a tie group stand far apart with
      // many greater items between them, so its rotations are long.
      {{"RunsOfValues"},
       [](std::mt19937& r, std::size_t n) {
         const Items values =
             FromValues(r, Between(r, 2, 8), {"8", "5", "4", "9", "1", "7", "6", "3", "2", "0"});
         Items items;
         while (items.size() < n) {
           const std::string& value = values[Between(r, 0, values.size() - 1)];
           for (std::size_t run = Between(r, 1, 1 + n / 8); run > 0 && items.size() < n; --run)
             items.push_back(value);
         }
         return items;
       }},
      // Members of the lowest group spaced out between greater items: each
      // joins the rotating part many passes after the one before it.
      {{"SpacedLowestGroup"},
       [](std::mt19937& r, std::size_t n) {
         Items items;
         const std::size_t gap = Between(r, 1, 40);
         for (std::size_t i = 0; i < n; ++i)
           items.push_back(i % (gap + 1) == 0 ? "8" : RandomDigits(r, Between(r, 1, 2), "0123"));
         return items;
       }},
  };
}

}  // namespace quirkrank::testing

#endif  // QUIRKRANK_TESTS_RANDOM_SERIES_H_
