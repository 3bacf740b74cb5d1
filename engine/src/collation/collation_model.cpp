#include "collation/collation_model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collation/collation.h"
#include "quirkrank/platform/parallel.h"
#include "spell/spelling.h"
#include "tuning.h"

namespace quirkrank::detail {
namespace {

// A collation's model is a ranking of the tokens (bucket_order.h) whose
// order of rank sequences is the collation's order of the cut keys; then the
// radix sort groups the keys by those ranks, and the collation is never
// asked. The ranks are read off the collation, ten tokens for each number of
// letters left, and then checked: on every text of a space and the words of
// one to kCheckedDigits digits, cut at every length, compare() must give the
// model's sign, equality included. The texts of each cut length are taken in
// the model's order and each is compared with the one before; as both orders
// are transitive, they then agree on every pair of texts of the set.
//
// Why that vouches for keys of any length, and for which collations. glibc's
// named locales (localedef's LC_COLLATE) and Windows' CompareStringEx compare
// level by level: a text is cut into collating elements - a letter, or a
// contraction of a few letters such as Albanian's "th" or Hausa's "ts" -,
// each element weighs the same at each level wherever it stands (or nothing,
// where it is ignorable), and two texts compare as the weights of their first
// level, then, where those are equal, of the second, and so on, a level read
// from its end where the locale says so (French accents). Where no element
// spans the boundary between two words, a key's weights at a level are those
// of its space and its tokens one after another, and the model holds when
// (1) tokens that it ranks equal weigh alike at every level, and (2) of two
// tokens that it ranks apart, with as many letters left, the lower one's
// first-level weights are lower at a place within both. Two keys then
// compare, at the first level, as their first tokens of different rank do,
// and keys whose tokens all rank alike weigh alike; no other level ever
// decides. The check's texts show every way this fails:
// - tokens equal at the first level but not at another (letters that only
//   accents or case tell apart, a level read backwards): the model ranks
//   them apart, and where they are words, the texts of each followed by
//   another word compare by that word instead (where they end the key, the
//   other levels decide as the model does);
// - a token whose first-level weights are the start of another's, which
//   takes ignorable letters, as no word is the start of another: texts of
//   the two followed by more words compare by those words against the
//   other's remaining weights, which shows unless every word weighs below
//   them - and then it changes no order;
// - an element within a word that ranks elsewhere than its letters (Albanian
//   "th"): the model ranks the words so, and the check confirms it;
// - an element across the boundary of two words (Hausa "ts" of "eight" and
//   "six"): it weighs otherwise than its letters, or it would change nothing,
//   so the texts of those two words order against those of the first word and
//   any other as no ranking of the single tokens does.
// A word has three letters at least, so an element of up to four letters
// touches three words at most; the texts of four words give it the words it
// touches and the next, and one within two words the words on both sides.
// What the check does not claim is a collation whose order depends on more
// than such a window - on an element of five letters or more, or on a chain
// of ignorable letters through several words - or one whose compare() is not
// of this kind at all: a facet of a program's own (named "*") may be
// anything, and on Windows the user's collation is such a facet, which asks
// the system for the user's locale at every comparison and so may change
// between two of them. Those are asked, as is every collation that fails the
// check.

// The checked texts of one cut length whose first tokens have one rank:
// whether the collation agrees with the model on them, and the first and the
// last of them in the model's order (empty when there are none).
struct CheckedPart {
  bool agrees = true;
  std::string first;
  std::string last;
};

// Walks the checked texts of a part in the model's order - token after
// token, each rank in turn, with all the tokens of a rank at once, so that
// texts which the model makes equal come out together - and compares each
// text with the one before it.
class OrderCheck {
 public:
  OrderCheck(const std::collate<char>& collate, const BucketOrder& order)
      : collate_(collate), order_(order) {}

  // The texts cut `compareLength` characters long whose first tokens' rank is `firstBucket`.
  CheckedPart Check(std::size_t compareLength, std::size_t firstBucket) {
    part_ = CheckedPart{};
    firstBucket_ = firstBucket;
    texts_[0].assign(1, " ");
    Walk(0, compareLength - 1);
    return part_;
  }

 private:
  // Goes on from the texts so far of one rank sequence after `digits`
  // digits, texts_[digits], with `letters` letters left.
  void Walk(std::size_t digits, std::size_t letters) {
    if (!part_.agrees) return;
    std::vector<std::string>& prefixes = texts_[digits];
    if (letters == 0) {
      Compare(prefixes);
      return;
    }
    if (digits == kCheckedDigits) return;
    // The strings of each depth are kept from one rank to the next.
    std::vector<std::string>& texts = texts_[digits + 1];
    for (std::size_t bucket = 0; bucket < BucketOrder::kBuckets; ++bucket) {
      if (digits == 0 && bucket != firstBucket_) continue;
      std::size_t count = 0;
      for (std::size_t d = 0; d < DigitWords.size(); ++d) {
        if (order_.BucketOf(d, letters) != bucket) continue;
        for (const std::string& prefix : prefixes) {
          if (count == texts.size()) texts.emplace_back();
          texts[count].assign(prefix).append(TokenOf(d, letters));
          ++count;
        }
      }
      if (count == 0) continue;
      texts.resize(count);
      Walk(digits + 1, order_.LettersAfter(bucket, letters));
    }
  }

  // The first of `texts` must come after the text before them, and the
  // others must equal it.
  void Compare(std::vector<std::string>& texts) {
    if (texts.size() > 1) {
      std::sort(texts.begin(), texts.end());
      texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    }
    for (std::size_t k = 0; k < texts.size(); ++k) {
      const std::string& text = texts[k];
      if (k > 0 || !part_.last.empty()) {
        const std::string& before = k > 0 ? texts[k - 1] : part_.last;
        const int sign = collate_.compare(before.data(), before.data() + before.size(), text.data(),
                                          text.data() + text.size());
        if (k > 0 ? sign != 0 : sign >= 0) part_.agrees = false;
      }
    }
    if (part_.first.empty()) part_.first = texts.front();
    part_.last = texts.back();
  }

  const std::collate<char>& collate_;
  const BucketOrder& order_;
  std::array<std::vector<std::string>, kCheckedDigits + 1> texts_;
  std::size_t firstBucket_ = 0;
  CheckedPart part_;
};

// A collation's checked model, computed once.
struct KeptModel {
  std::once_flag once;
  std::atomic<bool> checked{false};
  std::optional<BucketOrder> order;
};

}  // namespace

std::optional<BucketOrder> CheckModel(const std::collate<char>& collate, bool inParallel) {
  std::string a = " ";
  std::string b = " ";
  const std::optional<BucketOrder> order = RankTokens([&](std::string_view x, std::string_view y) {
    a.resize(1);
    b.resize(1);
    a += x;
    b += y;
    return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
  });
  if (!order) return std::nullopt;
  // A cut of one character leaves the space alone, the same in every key.
  // Each cut length's texts are checked in parts, one per rank of their
  // first tokens, which the processors take in turn: some cut lengths have
  // a hundred times as many texts as others. Then the last text of each part
  // must come before the first of the next.
  constexpr std::size_t kShortest = 2;
  constexpr std::size_t kLongest = 1 + kLongestWord * kCheckedDigits;
  constexpr std::size_t kBuckets = BucketOrder::kBuckets;
  std::vector<CheckedPart> parts((kLongest + 1 - kShortest) * kBuckets);
  std::atomic<std::size_t> nextPart{0};
  platform::ForEachPiece(inParallel ? parts.size() : 1, 1, [&](std::size_t, std::size_t) {
    OrderCheck check(collate, *order);
    for (std::size_t p; (p = nextPart.fetch_add(1)) < parts.size();)
      parts[p] = check.Check(kShortest + p / kBuckets, p % kBuckets);
  });
  for (std::size_t p = 0; p < parts.size(); p += kBuckets) {
    const std::string* last = nullptr;
    for (std::size_t q = p; q < p + kBuckets; ++q) {
      const CheckedPart& part = parts[q];
      if (!part.agrees) return std::nullopt;
      if (part.first.empty()) continue;
      if (last != nullptr &&
          collate.compare(last->data(), last->data() + last->size(), part.first.data(),
                          part.first.data() + part.first.size()) >= 0)
        return std::nullopt;
      last = &part.last;
    }
  }
  return order;
}

const BucketOrder* NamedCollationModel(const std::locale& collation, bool check) {
  const std::string name = CollationName(collation);
  if (name.empty() || name == "*") return nullptr;
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<KeptModel>> models;
  KeptModel* kept = nullptr;
  {
    const std::lock_guard lock(mutex);
    std::unique_ptr<KeptModel>& entry = models[name];
    if (!entry) entry = std::make_unique<KeptModel>();
    kept = entry.get();
  }
  if (!kept->checked.load(std::memory_order_acquire)) {
    if (!check) return nullptr;
    // A named locale's standard facet may be asked from several threads.
    std::call_once(kept->once, [&] {
      kept->order = CheckModel(std::use_facet<std::collate<char>>(collation), true);
      kept->checked.store(true, std::memory_order_release);
    });
  }
  return kept->order ? &*kept->order : nullptr;
}

const BucketOrder* ForcedModel(const std::locale& collation) {
  const std::string name = CollationName(collation);
  if (!name.empty() && name != "*") return NamedCollationModel(collation, true);
  // Each facet is kept by its address, with a copy of its locale that keeps
  // it alive, so that no other facet can take the address over.
  struct KeptFacet {
    std::locale collation;
    std::optional<BucketOrder> order;
  };
  static std::mutex mutex;
  static std::map<const std::collate<char>*, std::unique_ptr<KeptFacet>> facets;
  const auto& collate = std::use_facet<std::collate<char>>(collation);
  const std::lock_guard lock(mutex);
  std::unique_ptr<KeptFacet>& kept = facets[&collate];
  if (!kept) kept = std::make_unique<KeptFacet>(KeptFacet{collation, CheckModel(collate, false)});
  return kept->order ? &*kept->order : nullptr;
}

bool ModelPaysFor(std::size_t groups, std::size_t compareLength) noexcept {
  // Asking costs a comparison of two keys per group at the least. glibc's
  // strcoll stops soon after the first difference, and neighbouring groups
  // share about as many letters as their keys are long, up to a few dozen,
  // so a question costs about as much as its letters, up to a bound.
  return groups >=
         kLettersTheCheckCosts / std::clamp<std::size_t>(compareLength, 1, kLettersCountedPerGroup);
}

bool ModelPaysForRegrouping(std::size_t items) noexcept { return items >= kItemsTheCheckCosts; }

}  // namespace quirkrank::detail
