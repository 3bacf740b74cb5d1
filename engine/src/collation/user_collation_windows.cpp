// The user's collation on Windows: the system's string comparison for the
// user's default locale (locale_compare.h), as a std::collate<char> facet.

#include <functional>
#include <string>
#include <string_view>

#include "quirkrank/engine.h"
#include "quirkrank/platform/locale_compare.h"

namespace quirkrank {
namespace {

class UserDefaultCollate : public std::collate<char> {
 protected:
  int do_compare(const char* lo1, const char* hi1, const char* lo2,
                 const char* hi2) const override {
    return platform::CompareInUserLocale(Text(lo1, hi1), Text(lo2, hi2));
  }

  std::string do_transform(const char* lo, const char* hi) const override {
    return platform::UserLocaleSortKey(Text(lo, hi));
  }

  long do_hash(const char* lo, const char* hi) const override {
    const std::string key = do_transform(lo, hi);
    return static_cast<long>(std::hash<std::string>{}(key));
  }

 private:
  static std::string_view Text(const char* lo, const char* hi) {
    return {lo, static_cast<std::size_t>(hi - lo)};
  }
};

}  // namespace

std::locale UserCollation() {
  // Windows keeps the user's default locale itself; the facet asks for it at
  // each comparison, as other programs see it.
  return {std::locale::classic(), new UserDefaultCollate};
}

}  // namespace quirkrank
