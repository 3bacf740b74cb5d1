#include "cli_error.h"

#include <cstring>

namespace quirkrank::cli {

CliError SystemError(const std::string& name, int error) {
  // An empty name would leave the message naming nothing.
  return {kTrouble, (name.empty() ? "''" : name) + ": " + std::strerror(error)};
}

}  // namespace quirkrank::cli
