// Internal: writing the result.

#ifndef QUIRKRANK_CLI_OUTPUT_H_
#define QUIRKRANK_CLI_OUTPUT_H_

#include <span>
#include <string>
#include <string_view>

namespace quirkrank::cli {

/// Writes `pieces`, one after another, to standard output, in as few calls
/// as the system takes. Throws CliError with status kTrouble when a write
/// fails; when the reader of a pipe has gone, ends the program as SIGPIPE
/// ends a filter, quietly, also where SIGPIPE is ignored.
void WriteToStandardOutput(std::span<const std::string_view> pieces);

/// Writes `pieces` into the file at `path`, replacing what it held only once
/// all of them are written: they go into a new file in the same folder,
/// which then takes the place of `path`, so that a failure leaves `path` as
/// it was. A regular file keeps its permissions; where `path` is a symbolic
/// link, the file it names is replaced. Anything else that exists at `path`
/// (a device, a pipe) is written to directly. Throws CliError with status
/// kTrouble, naming the file, when any step fails.
void WriteFileReplacing(const std::string& path, std::span<const std::string_view> pieces);

}  // namespace quirkrank::cli

#endif  // QUIRKRANK_CLI_OUTPUT_H_
