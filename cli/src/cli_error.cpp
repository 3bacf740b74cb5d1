#include "cli_error.h"

#include <cstring>

namespace quirkrank::cli {

CliError SystemError(const std::string& name, int error) {
  return {kTrouble, name + ": " + std::strerror(error)};
}

}  // namespace quirkrank::cli
