#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "order/prefix_groups.h"
#include "order/sort_series.h"
#include "order/tie_replay.h"
#include "quirkrank/engine.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"
#include "spell/spelling.h"
#include "tuning.h"

namespace quirkrank {
namespace {

// Copies `text` to `out`. Most items are a few dozen bytes long at most,
// and a call of memcpy for each would cost more than the copy (where memcpy
// is no instruction, as in WebAssembly, far more): those are copied with two
// overlapping loads and stores of a fixed size.
void CopyShort(std::string_view text, char* out) noexcept {
  const char* in = text.data();
  const std::size_t size = text.size();
  const auto copyPair = [&](auto word) {
    std::memcpy(&word, in, sizeof word);
    std::memcpy(out, &word, sizeof word);
    std::memcpy(&word, in + size - sizeof word, sizeof word);
    std::memcpy(out + size - sizeof word, &word, sizeof word);
  };
  if (size > 32) {
    std::memcpy(out, in, size);
  } else if (size >= 16) {
    copyPair(std::array<std::uint64_t, 2>{});
  } else if (size >= 8) {
    copyPair(std::uint64_t{});
  } else if (size >= 4) {
    copyPair(std::uint32_t{});
  } else if (size > 0) {
    out[0] = in[0];
    out[size / 2] = in[size / 2];
    out[size - 1] = in[size - 1];
  }
}

}  // namespace

namespace {

detail::CollationPath PathFor(CollationUse use) noexcept {
  return use == CollationUse::kModelWherePossible ? detail::CollationPath::kModel
                                                  : detail::CollationPath::kCheapest;
}

// The options' collation, or the user's, read only when it is the one.
std::locale CollationOf(const SortOptions& options) {
  return options.collation ? *options.collation : UserCollation();
}

}  // namespace

// The overloads of a collation call no UserCollation(), so that a program
// that names its collation does not link it.
std::string SortSeries(std::span<const std::string> items, const std::locale& collation,
                       CollationUse use) {
  return detail::SortSeries(items, collation, detail::ReplayStrategy::kCheapest, PathFor(use));
}

std::string SortSeries(std::span<const std::string_view> items, const std::locale& collation,
                       CollationUse use) {
  return detail::SortSeries(items, collation, detail::ReplayStrategy::kCheapest, PathFor(use));
}

std::vector<std::size_t> OrderSeries(std::span<const std::string> items,
                                     const std::locale& collation, CollationUse use) {
  return detail::OrderSeries(items, collation, detail::ReplayStrategy::kCheapest, PathFor(use));
}

std::vector<std::size_t> OrderSeries(std::span<const std::string_view> items,
                                     const std::locale& collation, CollationUse use) {
  return detail::OrderSeries(items, collation, detail::ReplayStrategy::kCheapest, PathFor(use));
}

std::string SortSeries(std::span<const std::string> items, const SortOptions& options) {
  return SortSeries(items, CollationOf(options), options.use);
}

std::string SortSeries(std::span<const std::string_view> items, const SortOptions& options) {
  return SortSeries(items, CollationOf(options), options.use);
}

std::vector<std::size_t> OrderSeries(std::span<const std::string> items,
                                     const SortOptions& options) {
  return OrderSeries(items, CollationOf(options), options.use);
}

std::vector<std::size_t> OrderSeries(std::span<const std::string_view> items,
                                     const SortOptions& options) {
  return OrderSeries(items, CollationOf(options), options.use);
}

void OrderSeriesInto(std::span<const std::string_view> items, std::span<std::size_t> order,
                     const SortOptions& options) {
  detail::OrderSeriesInto(items, order, CollationOf(options), detail::ReplayStrategy::kCheapest,
                          PathFor(options.use));
}

namespace detail {
namespace {

constexpr std::size_t kNoItem = std::numeric_limits<std::size_t>::max();
// The lengths are kept compactly for the result, where they turn into the
// items' places in it.
constexpr std::size_t kCompactLimit = std::numeric_limits<std::uint32_t>::max();

// What the first pass finds in a run of items: the shortest key's length, the
// length of the items with their spaces, and where it stopped early, if it
// did: at the first item whose counted digits hold something else, or at the
// item that takes the length beyond what a size_t holds.
struct ItemsSurvey {
  std::size_t compareLength = MaxCompareLength;
  std::size_t resultLength = 0;
  std::size_t firstNonDigit = kNoItem;
  std::size_t firstTooLong = kNoItem;

  [[nodiscard]] bool Stopped() const noexcept {
    return firstNonDigit != kNoItem || firstTooLong != kNoItem;
  }
};

// The first pass over items [begin, end): the compared length and every
// digit that the ordering reads are known before anything is ordered, so an
// item's first kCountedDigits characters are checked here, and the rest of a
// longer item, which only the result shows, while it is copied there. Each
// item's length goes into `places` and its first digit into `firstDigits`.
template <typename Item>
ItemsSurvey SurveyItems(std::span<const Item> items, std::size_t begin, std::size_t end,
                        VectorPath path, std::span<std::uint32_t> places,
                        std::span<char> firstDigits) noexcept {
  ItemsSurvey survey;
  for (std::size_t i = begin; i < end; ++i) {
    const std::string_view item = items[i];
    // A short item whose key cannot be shorter than the shortest so far
    // needs only its check.
    if (item.size() <= 8 && 1 + kShortestWord * item.size() >= survey.compareLength) {
      if (!ShortTextIsDigits(item)) {
        survey.firstNonDigit = i;
        return survey;
      }
    } else {
      const std::size_t keyLength = KeyLength(item.substr(0, kCountedDigits), path);
      if (keyLength == 0) {
        survey.firstNonDigit = i;
        return survey;
      }
      survey.compareLength = std::min(survey.compareLength, keyLength);
    }
    places[i] = static_cast<std::uint32_t>(std::min(item.size(), kCompactLimit));
    firstDigits[i] = item.empty() ? '0' : item.front();
    // Where size_t has 32 bits, the items with their spaces may count more.
    if (item.size() >= std::numeric_limits<std::size_t>::max() - survey.resultLength) {
      survey.firstTooLong = i;
      return survey;
    }
    survey.resultLength += item.size() + 1;
  }
  return survey;
}

// Throws what the first pass stopped at, as a pass in item order meets it.
template <typename Item>
[[noreturn]] void ThrowSurveyFailure(std::span<const Item> items, const ItemsSurvey& survey) {
  // An earlier long item may hold a bad character beyond its first digits.
  if (survey.firstNonDigit != kNoItem) ThrowFirstNonDigit(items.first(survey.firstNonDigit + 1));
  throw std::length_error("quirkrank: the result is longer than a string can be");
}

// The first pass over all items, in pieces on several threads for long
// series: the shortest key is the least of the pieces', and the first
// non-digit the first piece's that met one. Only when a length would
// overflow is the series surveyed again in one piece, which finds exactly
// what a pass in item order meets first.
template <typename Item>
ItemsSurvey SurveyAllItems(std::span<const Item> items, VectorPath path,
                           std::span<std::uint32_t> places, std::span<char> firstDigits,
                           const platform::Parallelism& parallelism) {
  const std::size_t pieces = parallelism.PieceCount(items.size(), kItemsPerPiece);
  std::vector<ItemsSurvey> surveys(pieces);
  platform::ForEachPieceOf(
      items.size(), pieces, [&](std::size_t piece, std::size_t begin, std::size_t end) {
        surveys[piece] = SurveyItems(items, begin, end, path, places, firstDigits);
      });
  ItemsSurvey all;
  for (const ItemsSurvey& survey : surveys) {
    if (survey.firstTooLong != kNoItem ||
        survey.resultLength >= std::numeric_limits<std::size_t>::max() - all.resultLength) {
      ThrowSurveyFailure(items, SurveyItems(items, 0, items.size(), path, places, firstDigits));
    }
    if (survey.firstNonDigit != kNoItem && all.firstNonDigit == kNoItem)
      all.firstNonDigit = survey.firstNonDigit;
    all.compareLength = std::min(all.compareLength, survey.compareLength);
    all.resultLength += survey.resultLength;
  }
  if (all.Stopped()) ThrowSurveyFailure(items, all);
  return all;
}

// A text of `length` spaces, for `count` items to be copied into. Its fresh
// pages are first touched on several threads for a long series, in as many
// pieces as the other steps: the kernel's clearing of them is a good part of
// a large sort.
std::string SpacesText(std::size_t length, std::size_t count,
                       const platform::Parallelism& parallelism) {
  std::string text;
  text.reserve(length);
  platform::AdviseHugePagesWithin(text.data(), length);
  if (const std::size_t pieces = parallelism.PieceCount(count, kItemsPerPiece); pieces > 1) {
    platform::ForEachPieceOf(length, pieces,
                             [&](std::size_t /*piece*/, std::size_t begin, std::size_t end) {
                               platform::PrefaultWithin(text.data() + begin, end - begin);
                             });
  }
  text.assign(length, ' ');
  return text;
}

// Turns each item's length in `places` into its place in the result, where
// the items follow each other in the order of `members`, each with a space:
// a sum of the lengths in that order, in pieces on several threads for long
// series, each piece starting at the sum of the pieces before it.
void PlaceInSortedOrder(std::span<const GroupMember> members, std::span<std::uint32_t> places,
                        const platform::Parallelism& parallelism) {
  const std::size_t pieces = parallelism.PieceCount(members.size(), kItemsPerPiece);
  std::vector<std::uint32_t> pieceStarts(pieces, 0);
  if (pieces > 1) {
    platform::ForEachPieceOf(members.size(), pieces,
                             [&](std::size_t piece, std::size_t begin, std::size_t end) {
                               std::uint32_t length = 0;
                               for (std::size_t k = begin; k < end; ++k)
                                 length += places[members[k].item] + 1;
                               pieceStarts[piece] = length;
                             });
    std::exclusive_scan(pieceStarts.begin(), pieceStarts.end(), pieceStarts.begin(),
                        std::uint32_t{0});
  }
  platform::ForEachPieceOf(members.size(), pieces,
                           [&](std::size_t piece, std::size_t begin, std::size_t end) {
                             std::uint32_t place = pieceStarts[piece];
                             for (std::size_t k = begin; k < end; ++k) {
                               const std::uint32_t length = places[members[k].item];
                               places[members[k].item] = place;
                               place += length + 1;
                             }
                           });
}

// Calls `visit(i, item)` for every item and its place i in series order, in
// pieces on several threads for long series, and checks on the way the digits
// of each item beyond those that the order reads. Throws for the first
// character, in item order, that is not a digit, once every piece is done.
template <typename Item, typename Visit>
void VisitCheckingDigits(std::span<const Item> items, VectorPath path,
                         const platform::Parallelism& parallelism, Visit visit) {
  const std::size_t pieces = parallelism.PieceCount(items.size(), kItemsPerPiece);
  std::vector<std::uint8_t> digits(pieces, 1);
  platform::ForEachPieceOf(items.size(), pieces,
                           [&](std::size_t piece, std::size_t begin, std::size_t end) {
                             bool allDigits = true;
                             for (std::size_t i = begin; i < end; ++i) {
                               const std::string_view item = items[i];
                               visit(i, item);
                               if (item.size() > kCountedDigits) allDigits &= AllDigits(item, path);
                             }
                             digits[piece] = allDigits;
                           });
  if (!std::all_of(digits.begin(), digits.end(), [](std::uint8_t d) { return d != 0; }))
    ThrowFirstNonDigit(items);
}

// Short items in sorted order lie all over memory; instead of gathering them
// in that order, each item's place in the result is worked out from the
// compact lengths, and the items are then copied there in series order, in
// pieces on several threads for long series.
template <typename Item>
std::string JoinShortItems(std::span<const Item> items, std::span<const GroupMember> members,
                           std::span<std::uint32_t> places, std::size_t resultLength,
                           VectorPath path, const platform::Parallelism& parallelism) {
  PlaceInSortedOrder(members, places, parallelism);
  std::string result = SpacesText(resultLength, items.size(), parallelism);
  VisitCheckingDigits(items, path, parallelism, [&](std::size_t i, std::string_view item) {
    CopyShort(item, result.data() + places[i]);
  });
  return result;
}

// Long items are copied each from one place, in sorted order, and checked
// beyond their first digits on the way, right after each piece is copied,
// while it is in the cache. This stays on one thread: a string gets its
// length only by being written from end to end, and one thread's copy takes
// most of what the memory can move, so that neither writing the text twice
// (once for its length, then with the items, on threads) nor checking on
// other threads while one copies was found to gain anything.
template <typename Item>
std::string JoinLongItems(std::span<const Item> items, std::span<const GroupMember> members,
                          std::size_t resultLength, VectorPath path) {
  std::string result;
  result.reserve(resultLength);
  bool digits = true;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const std::string_view next =
        k + 1 < members.size() ? std::string_view(items[members[k + 1].item]) : std::string_view();
    digits &= AppendCheckedDigits(items[members[k].item], next, result, path);
    result += ' ';
  }
  if (!digits) ThrowFirstNonDigit(items);
  return result;
}

// The steps that order items held as strings or as views, up to the order
// itself, which `finish(items, survey, members, places, path, parallelism)`
// turns into what the caller wants, while the steps' threads still stand.
// Both are read where they are rather than turned into one another: a
// short string holds its text in the same cache line as its size, and the
// sort reads items in scattered order.
template <typename Item, typename Finish>
auto OrderItems(std::span<const Item> items, const std::locale& collation, ReplayStrategy strategy,
                CollationPath collationPath, const platform::Parallelism& parallelism,
                Finish finish) {
  if (items.size() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("quirkrank: a series holds fewer than 2^32 items");

  // The steps of a long series share one team of threads, started once, as
  // many as the steps cut their work into.
  std::optional<platform::ThreadTeam> team;
  if (const std::size_t threads = parallelism.PieceCount(items.size(), kItemsPerPiece); threads > 1)
    team.emplace(threads);
  const platform::TeamScope scope(team ? &*team : nullptr);

  platform::Buffer<std::uint32_t> places(items.size());
  // The first digits too, which the ordering starts from.
  platform::Buffer<char> firstDigits(items.size());
  const VectorPath path = BestVectorPath();
  const ItemsSurvey survey = SurveyAllItems(items, path, places, firstDigits, parallelism);
  const std::size_t CompareLength = survey.compareLength;

  PrefixGroups groups =
      GroupByPrefix<Item>(items, firstDigits, CompareLength, collation, collationPath, parallelism);
  ReplayTies(groups, strategy, parallelism);
  return finish(survey, std::span<const GroupMember>(groups.members), std::span(places), path);
}

template <typename Item>
std::string SortItems(std::span<const Item> items, const std::locale& collation,
                      ReplayStrategy strategy, CollationPath collationPath,
                      const platform::Parallelism& parallelism) {
  if (items.empty()) return {};
  return OrderItems(items, collation, strategy, collationPath, parallelism,
                    [&](const ItemsSurvey& survey, std::span<const GroupMember> members,
                        std::span<std::uint32_t> places, VectorPath path) {
                      if (survey.resultLength > kCompactLimit ||
                          survey.resultLength / items.size() >= kLongItemAverage)
                        return JoinLongItems(items, members, survey.resultLength, path);
                      return JoinShortItems(items, members, places, survey.resultLength, path,
                                            parallelism);
                    });
}

// The order as the items' places, written into `order`. The digits beyond
// those that the order reads are checked on the way, as the result's copy
// checks them.
template <typename Item>
void WritePlacesInOrder(std::span<const Item> items, std::span<std::size_t> order,
                        const std::locale& collation, ReplayStrategy strategy,
                        CollationPath collationPath, const platform::Parallelism& parallelism) {
  if (order.size() != items.size())
    throw std::invalid_argument("quirkrank: the order holds as many places as there are items");
  if (items.empty()) return;
  OrderItems(items, collation, strategy, collationPath, parallelism,
             [&](const ItemsSurvey& /*survey*/, std::span<const GroupMember> members,
                 std::span<std::uint32_t> /*places*/, VectorPath path) {
               VisitCheckingDigits(
                   items, path, parallelism,
                   [&](std::size_t k, std::string_view /*item*/) { order[k] = members[k].item; });
             });
}

template <typename Item>
std::vector<std::size_t> ItemPlacesInOrder(std::span<const Item> items,
                                           const std::locale& collation, ReplayStrategy strategy,
                                           CollationPath collationPath,
                                           const platform::Parallelism& parallelism) {
  std::vector<std::size_t> order(items.size());
  WritePlacesInOrder(items, std::span(order), collation, strategy, collationPath, parallelism);
  return order;
}

}  // namespace

std::string SortSeries(std::span<const std::string> items, const std::locale& collation,
                       ReplayStrategy strategy, CollationPath collationPath,
                       const platform::Parallelism& parallelism) {
  return SortItems(items, collation, strategy, collationPath, parallelism);
}

std::string SortSeries(std::span<const std::string_view> items, const std::locale& collation,
                       ReplayStrategy strategy, CollationPath collationPath,
                       const platform::Parallelism& parallelism) {
  return SortItems(items, collation, strategy, collationPath, parallelism);
}

std::vector<std::size_t> OrderSeries(std::span<const std::string> items,
                                     const std::locale& collation, ReplayStrategy strategy,
                                     CollationPath collationPath,
                                     const platform::Parallelism& parallelism) {
  return ItemPlacesInOrder(items, collation, strategy, collationPath, parallelism);
}

std::vector<std::size_t> OrderSeries(std::span<const std::string_view> items,
                                     const std::locale& collation, ReplayStrategy strategy,
                                     CollationPath collationPath,
                                     const platform::Parallelism& parallelism) {
  return ItemPlacesInOrder(items, collation, strategy, collationPath, parallelism);
}

void OrderSeriesInto(std::span<const std::string_view> items, std::span<std::size_t> order,
                     const std::locale& collation, ReplayStrategy strategy,
                     CollationPath collationPath, const platform::Parallelism& parallelism) {
  WritePlacesInOrder(items, order, collation, strategy, collationPath, parallelism);
}

}  // namespace detail

}  // namespace quirkrank
