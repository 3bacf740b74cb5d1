// Internal: the check of -c, whether the inputs stand in order.

#ifndef QUIRKRANK_CLI_CHECK_ORDER_H_
#define QUIRKRANK_CLI_CHECK_ORDER_H_

#include <locale>
#include <optional>
#include <string>

#include "request.h"

namespace quirkrank::cli {

/// Reads the inputs as the program writes its result (one item a line with
/// `request.lines`, else each item followed by a space, on lines) and says
/// whether the items stand in order: whether every cut key is equal to or
/// orders after the one before it. Returns nothing when they do, and the
/// message "FILE:LINE: disorder: ITEM" for the first item that does not.
/// Reads the inputs twice, once for the compared length and once to compare,
/// as the ordering beyond memory does; throws CliError for a bad character
/// (status kBadCharacter) and for a failing read (status kTrouble).
[[nodiscard]] std::optional<std::string> CheckOrder(const Request& request,
                                                    const std::locale& collation);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_CHECK_ORDER_H_
