#include "collations.h"

#include <clocale>
#include <map>
#include <mutex>

namespace quirkrank::python {

namespace {

// The name as a message quotes it: a NUL, which would end the message, as \0.
std::string Quoted(const std::string& name) {
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\0' ? std::string("\\0") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

UnknownLocale::UnknownLocale(const std::string& name)
    : std::invalid_argument("unknown locale " + Quoted(name) +
                            " ('locale -a' lists those installed)") {}

std::string CurrentCollationName() {
  const char* name = std::setlocale(LC_COLLATE, nullptr);
  // The C library always has a current locale; "C" is what it starts with.
  return name != nullptr ? name : "C";
}

std::locale CollationNamed(const std::string& name) {
  // Making a locale reads its collation's data anew, which costs as much as
  // ordering thousands of short items: each is made once, and a copy only
  // counts a reference. Names that fail are not kept, so that a locale
  // generated later is found.
  static std::mutex mutex;
  static std::map<std::string, std::locale, std::less<>> made;
  // A name with a NUL in it would be cut short there: it names no locale.
  if (name.find('\0') != std::string::npos) throw UnknownLocale(name);
  const std::lock_guard lock(mutex);
  if (const auto found = made.find(name); found != made.end()) return found->second;
  try {
    // The collation alone, as the engine's own user collation takes it: a
    // locale whose other categories are broken still collates.
    return made
        .emplace(name, std::locale(std::locale::classic(), name.c_str(), std::locale::collate))
        .first->second;
  } catch (const std::runtime_error&) {
    throw UnknownLocale(name);
  }
}

}  // namespace quirkrank::python
