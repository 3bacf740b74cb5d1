#include "collation.h"

#include <string>
#include <string_view>

namespace quirkrank::detail {

bool CollatesByBytes(const std::locale& collation) {
  // A locale's name is either one name for every category or a list of
  // "LC_CATEGORY=name" entries separated by semicolons.
  const std::string name = collation.name();
  std::string_view collateName = name;
  constexpr std::string_view kEntry = "LC_COLLATE=";
  if (const auto entry = collateName.find(kEntry); entry != std::string_view::npos) {
    collateName.remove_prefix(entry + kEntry.size());
    collateName = collateName.substr(0, collateName.find(';'));
  } else if (collateName.find('=') != std::string_view::npos) {
    return false;
  }
  return collateName == "C" || collateName == "POSIX";
}

}  // namespace quirkrank::detail
