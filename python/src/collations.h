// The collation that a call of the module names: the C library's current
// LC_COLLATE, or a locale given by its name.

#ifndef QUIRKRANK_PYTHON_COLLATIONS_H_
#define QUIRKRANK_PYTHON_COLLATIONS_H_

#include <locale>
#include <stdexcept>
#include <string>

namespace quirkrank::python {

/// Thrown by CollationNamed() for a name that no installed locale has.
class UnknownLocale : public std::invalid_argument {
 public:
  explicit UnknownLocale(const std::string& name);
};

/// The name of the C library's current LC_COLLATE, as setlocale(LC_COLLATE,
/// NULL) gives it: what Python's locale.setlocale() last set it to, and what
/// locale.strcoll() compares by. Call it with the interpreter's lock held:
/// Python changes the locale under that lock, and setlocale is not safe
/// against a change on another thread. Never throws but std::bad_alloc.
[[nodiscard]] std::string CurrentCollationName();

/// The collation of the locale `name` (as setlocale names locales; "" for the
/// one the environment names), made once per name and process and shared by
/// every thread after that, without changing the process's locale. Safe to
/// call from several threads at once, without the interpreter's lock.
/// Throws UnknownLocale when no installed locale has that name.
[[nodiscard]] std::locale CollationNamed(const std::string& name);

}  // namespace quirkrank::python

#endif  // QUIRKRANK_PYTHON_COLLATIONS_H_
