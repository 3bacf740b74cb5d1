// Internal: what the sort needs to know of a collation.

#ifndef QUIRKRANK_SRC_COLLATION_H_
#define QUIRKRANK_SRC_COLLATION_H_

#include <locale>
#include <string>

namespace quirkrank::detail {

/// Returns the name of `collation`'s collation: "*" for a facet of its own,
/// empty when the locale does not say.
[[nodiscard]] std::string CollationName(const std::locale& collation);

/// Returns whether `collation` compares texts byte by byte, which lets the
/// sort skip asking it: the "C" and "POSIX" collations, and glibc's C.UTF-8,
/// which orders code points.
[[nodiscard]] bool CollatesByBytes(const std::locale& collation);

}  // namespace quirkrank::detail

#endif  // QUIRKRANK_SRC_COLLATION_H_
