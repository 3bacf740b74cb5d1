#include "collation.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quirkrank/engine.h"

namespace quirkrank {

std::locale UserCollation() {
  // The environment names the collation as POSIX says: LC_ALL, else
  // LC_COLLATE, else LANG. Asking for that name alone means that a broken
  // setting of another category does not cost the user their collation.
  const char* name = "C";
  for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  try {
    return {std::locale::classic(), name, std::locale::collate};
  } catch (const std::runtime_error&) {
    // The environment names a locale that is not installed here.
    return std::locale::classic();
  }
}

namespace detail {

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

}  // namespace detail
}  // namespace quirkrank
