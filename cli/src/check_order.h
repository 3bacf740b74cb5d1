// Internal: the check of -c, whether the inputs stand in order.

#ifndef QUIRKRANK_CLI_CHECK_ORDER_H_
#define QUIRKRANK_CLI_CHECK_ORDER_H_

#include <functional>
#include <locale>
#include <string_view>

#include "request.h"

namespace quirkrank::cli {

/// Reads the inputs as the program writes its result (one item a line with
/// `request.lines`, else each item followed by a space, on lines) and says
/// whether the items stand in order: whether every cut key is equal to or
/// orders after the one before it. Returns true when they do; else passes
/// the message "FILE:LINE: disorder: ITEM" for the first item that does not
/// to `report`, in pieces, as the item is read (an item far longer than
/// memory holds is never held whole), and returns false. Reads the inputs
/// twice, once for the compared length and once to compare, in the same
/// chunks, the second held against the first. Throws CliError for a bad
/// character (status kBadCharacter) and for a failing read or a file that
/// changed between the readings (status kTrouble).
[[nodiscard]] bool CheckOrder(const Request& request, const std::locale& collation,
                              const std::function<void(std::string_view)>& report);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_CHECK_ORDER_H_
