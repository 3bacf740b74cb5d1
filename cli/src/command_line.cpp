#include "command_line.h"

#include <getopt.h>

#include <charconv>
#include <limits>
#include <string_view>

#include "cli_error.h"
#include "memory_budget.h"

namespace quirkrank::cli {
namespace {

// Codes of the long options that have no short form.
enum : int {
  kHelpOption = 256,
  kVersionOption,
  kParallelOption,
  kProgressOption
};

constexpr option kLongOptions[] = {
    {"buffer-size", required_argument, nullptr, 'S'},
    {"check", no_argument, nullptr, 'c'},
    {"lines", no_argument, nullptr, 'l'},
    {"output", required_argument, nullptr, 'o'},
    {"parallel", required_argument, nullptr, kParallelOption},
    {"progress", no_argument, nullptr, kProgressOption},
    {"temporary-directory", required_argument, nullptr, 'T'},
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

std::string LongName(int code) {
  for (const option& o : kLongOptions) {
    if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
  }
  return {};
}

[[noreturn]] void ThrowUsage(const std::string& message) {
  throw CliError(kTrouble, message + "\nTry '" + kProgramName + " --help' for more information.");
}

}  // namespace

CommandLine ParseCommandLine(int argc, char* argv[]) {
  CommandLine command;
  // The messages are ours, so that they name the program as it names itself;
  // the leading ':' tells a missing argument from an unknown option.
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, ":clo:S:T:", kLongOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case 'l':
        command.lines = true;
        break;
      case 'o':
        command.output = optarg;
        break;
      case 'c':
        command.check = true;
        break;
      case 'S': {
        const SizeReading size = ParseSize(optarg, PhysicalMemory());
        if (size.status == SizeReading::Status::kNotASize)
          ThrowUsage(std::string("invalid -S argument '") + optarg + "'");
        if (size.status == SizeReading::Status::kTooLarge)
          ThrowUsage(std::string("-S argument '") + optarg + "' too large");
        command.bufferSize = size.bytes;
        break;
      }
      case 'T':
        command.temporaryDirectory = optarg;
        break;
      case kParallelOption: {
        const std::string_view text(optarg);
        unsigned threads = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
            threads == 0)
          ThrowUsage(std::string("invalid number after '--parallel': '") + optarg + "'");
        command.parallel = threads;
        break;
      }
      case kProgressOption:
        command.progress = true;
        break;
      case kHelpOption:
        command.action = CommandLine::Action::kHelp;
        break;
      case kVersionOption:
        command.action = CommandLine::Action::kVersion;
        break;
      case ':':
        if (std::string_view(argv[optind - 1]).starts_with("--"))
          ThrowUsage("option '" + LongName(optopt) + "' requires an argument");
        ThrowUsage(std::string("option requires an argument -- '") + static_cast<char>(optopt) +
                   "'");
      default:
        // An unknown long option sets no code; a known option that takes no
        // argument and got one can only have been a long one.
        if (optopt == 0) ThrowUsage(std::string("unrecognized option '") + argv[optind - 1] + "'");
        if (optopt == 'l' || optopt == 'c' || optopt == kHelpOption || optopt == kVersionOption ||
            optopt == kProgressOption)
          ThrowUsage("option '" + LongName(optopt) + "' doesn't allow an argument");
        ThrowUsage(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
    }
  }
  command.files.assign(argv + optind, argv + argc);
  if (command.files.empty()) command.files.emplace_back("-");
  return command;
}

SizeReading ParseSize(std::string_view text, std::uint64_t physicalMemory) {
  using Status = SizeReading::Status;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end == text.data() || error == std::errc::invalid_argument) return {};
  const bool tooLarge = error == std::errc::result_out_of_range;
  const std::string_view suffix = text.substr(static_cast<std::size_t>(end - text.data()));
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  if (suffix == "%") {
    if (tooLarge || number > 100) return {};
    return {Status::kSize, physicalMemory / 100 * number + physicalMemory % 100 * number / 100};
  }
  constexpr std::string_view kUnits = "bKMGTPE";
  std::size_t power = 1;
  if (suffix.size() == 1) {
    power = kUnits.find(suffix[0] == 'k' ? 'K' : suffix[0]);
    if (power == std::string_view::npos) return {};
  } else if (!suffix.empty()) {
    return {};
  }
  if (tooLarge) return {Status::kTooLarge, 0};
  for (std::size_t p = 0; p < power; ++p) {
    if (number > kMost / 1024) return {Status::kTooLarge, 0};
    number *= 1024;
  }
  return {Status::kSize, number};
}

std::string HelpText() {
  return std::string("Usage: ") + kProgramName + R"( [OPTION]... [FILE]...
Order the whole numbers in the FILEs by how their digits read as English words.

Reads the FILEs in turn, or standard input when there is none or a FILE is -,
as one series: every space becomes a comma, and the numbers are separated by
commas and by blanks (a line break among them; the end of a file is one too).
Each number is spelled digit by digit (12 reads "onetwo"), every spelled form
is cut to the length of the shortest one, and the numbers are ordered by those
cut forms with the collation of the locale (LC_ALL, LC_COLLATE, LANG); numbers
whose cut forms are equal change places. The result is the ordered numbers,
each followed by a space, on one line.

  -c, --check          say whether the input is already in that order, as this
                         program writes its result (with -l, one number a
                         line), instead of ordering it
  -l, --lines          write one number a line instead
  -o, --output=FILE    write the result to FILE instead of standard output,
                         replacing FILE only once the whole result is known;
                         FILE may be one of the inputs
  -S, --buffer-size=SIZE  use no more than SIZE of memory; an input that needs
                         more is ordered through temporary files, with the
                         same result
  -T, --temporary-directory=DIR  put the temporary files in DIR, not in
                         $TMPDIR or /tmp
      --parallel=N     run no more than N threads at once
      --progress       show how far a long run has come, on a terminal
      --help           display this help and exit
      --version        output version information and exit

SIZE is a number with one of the suffixes b (bytes), K, M, G, T, P, E (1024,
1024^2 and so on; K when there is none), or % of the physical memory; less
than 1M is taken as 1M. Without -S the program takes three quarters of the
memory that is available, or that its control group's limit leaves; never
more than a limit on its address space leaves (ulimit -v, ulimit -d).

Exit status:
 0  if the numbers were ordered (with -c: if they are in order),
 1  if a number holds a character that is not a digit 0 to 9 (the message
    names it and where the number stands, as FILE:LINE), or, with -c, if
    they are not in order (the message names the first number out of place,
    as FILE:LINE: disorder: NUMBER),
 2  if a file cannot be read, an option is wrong, the result cannot be
    written, the temporary files cannot be written, or memory runs out.
)";
}

std::string VersionText() {
  return std::string(kProgramName) + " (quirkRank) " QUIRKRANK_VERSION R"(
Copyright (c) 2026 quirkRank developers
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";
}

}  // namespace quirkrank::cli
