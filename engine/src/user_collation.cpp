// The user's collation where the environment names it: everywhere but on
// Windows, which has user_collation_windows.cpp instead.

#include <cstdlib>
#include <stdexcept>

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

}  // namespace quirkrank
