// The user's collation where the environment names it: everywhere but on
// Windows, which has user_collation_windows.cpp instead.

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

#include "quirkrank/engine.h"

namespace quirkrank {

namespace {

std::locale CollationNamed(const char* name) {
  try {
    return {std::locale::classic(), name, std::locale::collate};
  } catch (const std::runtime_error&) {
    // The environment names a locale that is not installed here.
    return std::locale::classic();
  }
}

}  // namespace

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
  // Making a locale reads its collation's data anew, which costs as much as
  // sorting thousands of short items (docs/performance.md). The last one
  // made is kept for as long as the environment names the same locale; a
  // copy only counts a reference.
  static std::mutex mutex;
  static std::string lastName;
  static std::locale last = std::locale::classic();
  const std::lock_guard lock(mutex);
  if (lastName != name) {
    last = CollationNamed(name);
    lastName = name;
  }
  return last;
}

}  // namespace quirkrank
