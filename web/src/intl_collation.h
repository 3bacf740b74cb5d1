// The user's collation in a browser: the order of JavaScript's Intl.Collator
// for the page's languages, as a std::collate<char> facet that the engine
// sorts with.
#ifndef QUIRKRANK_WEB_INTL_COLLATION_H_
#define QUIRKRANK_WEB_INTL_COLLATION_H_

#include <locale>
#include <string>
#include <string_view>

namespace quirkrank::web {

/// Compares UTF-8 texts as `new Intl.Collator(languages, options)` does; with
/// its default options every difference counts, case and accents included,
/// as the system's comparison with no flags does on Windows.
///
/// Intl.Collator gives no sort keys, so transform() throws std::logic_error
/// and hash() is the same for every text (texts that the collator makes
/// equal must hash alike); the engine asks neither. A facet belongs to the
/// thread that made it, as JavaScript's objects do.
class IntlCollate final : public std::collate<char> {
 public:
  /// Takes the languages as a comma-separated list of BCP 47 tags, most
  /// preferred first, as navigator.languages lists them; "" for the
  /// JavaScript engine's default. Tags that it does not know are passed over
  /// as Intl.Collator passes them over. Takes the collator's options as the
  /// text of a JSON object, as a collator's resolvedOptions() gives them
  /// ("sensitivity", "collation", ...), "" for its defaults. Throws
  /// std::invalid_argument for a tag that is not well-formed, or options
  /// that are no JSON object or that Intl.Collator refuses.
  explicit IntlCollate(std::string_view languages, std::string_view options = {},
                       std::size_t refs = 0);
  ~IntlCollate() override;

  IntlCollate(const IntlCollate&) = delete;
  IntlCollate& operator=(const IntlCollate&) = delete;

  /// The language whose collation Intl.Collator chose, as "sq" or "en-US".
  [[nodiscard]] const std::string& Language() const noexcept { return language_; }

 protected:
  int do_compare(const char* lo1, const char* hi1, const char* lo2,
                 const char* hi2) const override;
  [[nodiscard]] std::string do_transform(const char* lo, const char* hi) const override;
  [[nodiscard]] long do_hash(const char* lo, const char* hi) const override;

 private:
  int collator_;
  std::string language_;
};

/// A locale whose collation is IntlCollate's for `languages` and `options`
/// (see there). Throws std::invalid_argument as IntlCollate does.
[[nodiscard]] std::locale IntlCollation(std::string_view languages, std::string_view options = {});

}  // namespace quirkrank::web

#endif  // QUIRKRANK_WEB_INTL_COLLATION_H_
