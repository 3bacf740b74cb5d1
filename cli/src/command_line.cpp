/*
 * Turns the program's arguments into a CommandLine and produces the texts for --help and
 * --version. One constant table describes the options: the parser builds getopt_long()'s two
 * option lists from it, finds each returned code in it again and runs that entry's function on the
 * command line, while the help text is laid out from the same entries. Sizes are read by a
 * function that reports failure as a status, which the -S entry turns into an exception. Bad usage
 * leaves by one throwing helper, so a CommandLine is returned only when every option was accepted.
 */
#include "command_line.h"

#include <getopt.h>

#include <charconv>
#include <iterator>
#include <limits>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "memory_budget.h"

namespace quirkrank::cli {
namespace {

[[noreturn]] void ThrowUsage(const std::string& message) {
  throw CliError(kTrouble, message + "\nTry '" + kProgramName + " --help' for more information.");
}

// The whole text must be a decimal number from 1 to the largest unsigned: from_chars() takes no
// leading blank or plus sign, the end check refuses leftovers such as "4x", and 0 is refused too.
unsigned ParseThreads(std::string_view text) {
  unsigned threads = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || threads == 0)
    ThrowUsage("invalid number after '--parallel': '" + std::string(text) + "'");
  return threads;
}

// Sets no lower bound: "0" passes here as 0 bytes.
std::uint64_t ParseBufferSize(std::string_view text) {
  const SizeReading size = ParseSize(text, PhysicalMemory());
  if (size.status == SizeReading::Status::kNotASize)
    ThrowUsage("invalid -S argument '" + std::string(text) + "'");
  if (size.status == SizeReading::Status::kTooLarge)
    ThrowUsage("-S argument '" + std::string(text) + "' too large");
  return size.bytes;
}

// The options: what getopt_long() takes, what --help says, and what each
// does to the command line, from this table alone.
constexpr OptionSpec kOptions[] = {
    {'c', "check", nullptr,
     "say whether the input is already in that order, as this program writes its result "
     "(with -l, one number a line), instead of ordering it",
     [](CommandLine& command, std::string_view) { command.check = true; }},
    {'l', "lines", nullptr, "write one number a line instead",
     [](CommandLine& command, std::string_view) { command.lines = true; }},
    {'o', "output", "FILE",
     "write the result to FILE instead of standard output, replacing FILE only once the whole "
     "result is known; FILE may be one of the inputs",
     [](CommandLine& command, std::string_view file) { command.output = std::string(file); }},
    {'S', "buffer-size", "SIZE",
     "use no more than SIZE of memory; an input that needs more is ordered through temporary "
     "files, with the same result",
     [](CommandLine& command, std::string_view size) {
       command.bufferSize = ParseBufferSize(size);
     }},
    {'T', "temporary-directory", "DIR", "put the temporary files in DIR, not in $TMPDIR or /tmp",
     [](CommandLine& command, std::string_view folder) {
       command.temporaryDirectory = std::string(folder);
     }},
    {0, "parallel", "N", "run no more than N threads at once",
     [](CommandLine& command, std::string_view threads) {
       command.parallel = ParseThreads(threads);
     }},
    {0, "progress", nullptr, "show how far a long run has come, on a terminal",
     [](CommandLine& command, std::string_view) { command.progress = true; }},
    {0, "help", nullptr, "display this help and exit",
     [](CommandLine& command, std::string_view) { command.action = CommandLine::Action::kHelp; }},
    {0, "version", nullptr, "output version information and exit",
     [](CommandLine& command, std::string_view) {
       command.action = CommandLine::Action::kVersion;
     }},
};

// getopt_long() gives an option's short letter, or for one that has none
// this code and its place in the table.
constexpr int kLongOnly = 256;

// Letters lie below 256, so the two kinds of code cannot clash: "parallel", at place 5 of the
// table, gets 261.
int CodeOf(std::size_t index) {
  return kOptions[index].shortName != 0 ? kOptions[index].shortName
                                        : kLongOnly + static_cast<int>(index);
}

// The inverse of CodeOf(). Null for getopt_long()'s own answers '?' and ':' and for an optopt of
// 0, which holds only as long as no option takes one of those two characters as its letter.
const OptionSpec* OptionOf(int code) {
  for (std::size_t index = 0; index < std::size(kOptions); ++index)
    if (CodeOf(index) == code) return &kOptions[index];
  return nullptr;
}

}  // namespace

// The span views a static table, so it stays valid for the whole run.
std::span<const OptionSpec> Options() noexcept { return kOptions; }

CommandLine ParseCommandLine(int argc, char* argv[]) {
  // The short options, after a ':' that tells a missing argument from an
  // unknown option, and the long ones.
  std::string shortOptions = ":";
  std::vector<option> longOptions;
  for (std::size_t index = 0; index < std::size(kOptions); ++index) {
    const OptionSpec& spec = kOptions[index];
    const int argument = spec.argument != nullptr ? required_argument : no_argument;
    if (spec.shortName != 0) {
      shortOptions += spec.shortName;
      // A ':' after a letter marks a required argument; the present table gives ":clo:S:T:".
      if (spec.argument != nullptr) shortOptions += ':';
    }
    // With a null flag pointer getopt_long() returns the last field, so long and short forms of an
    // option arrive as the same code.
    longOptions.push_back({spec.longName, argument, nullptr, CodeOf(index)});
  }
  // getopt_long() is given no count and stops at this all-zero entry.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  CommandLine command;
  // The messages are ours, so that they name the program as it names itself.
  opterr = 0;
  for (;;) {
    const int code = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (code == -1) break;
    if (const OptionSpec* spec = OptionOf(code)) {
      // An option given twice is applied twice, so the later value replaces the earlier one.
      spec->apply(command, optarg != nullptr ? optarg : "");
      continue;
    }
    // On an error the code is only ':' or '?', and optopt tells which option it was about.
    const OptionSpec* spec = OptionOf(optopt);
    if (code == ':') {
      // With its argument missing, the option was the last element read, so its dashes show which
      // form was typed. The long message takes the name from the table, so an abbreviated "--out"
      // is reported as "--output".
      if (std::string_view(argv[optind - 1]).starts_with("--"))
        ThrowUsage(std::string("option '--") + spec->longName + "' requires an argument");
      ThrowUsage(std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'");
    }
    // An unknown long option sets no code; a known option that takes no
    // argument and got one can only have been a long one.
    if (optopt == 0) ThrowUsage(std::string("unrecognized option '") + argv[optind - 1] + "'");
    if (spec != nullptr && spec->argument == nullptr)
      ThrowUsage(std::string("option '--") + spec->longName + "' doesn't allow an argument");
    // Only an unknown short letter gets this far, so optopt fits in a char; the codes from 256 up
    // were dealt with above.
    ThrowUsage(std::string("invalid option -- '") + static_cast<char>(optopt) + "'");
  }
  // getopt_long() has by now moved the operands behind the options, so they are what stands from
  // optind on.
  command.files.assign(argv + optind, argv + argc);
  if (command.files.empty()) command.files.emplace_back("-");
  return command;
}

SizeReading ParseSize(std::string_view text, std::uint64_t physicalMemory) {
  using Status = SizeReading::Status;
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end == text.data() || error == std::errc::invalid_argument) return {};
  // Held back until the suffix is known to be good, so that a huge number with a bad suffix counts
  // as no size, not as one too large. from_chars() has still moved `end` past all the digits.
  const bool tooLarge = error == std::errc::result_out_of_range;
  const std::string_view suffix = text.substr(static_cast<std::size_t>(end - text.data()));
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  if (suffix == "%") {
    if (tooLarge || number > 100) return {};
    // Multiplying the whole memory by the percentage first could overflow. Hundreds and remainder
    // are taken apart instead, with the same rounded-down result: 50% of 250 is 2 * 50 + 50 * 50 /
    // 100 = 125.
    return {Status::kSize, physicalMemory / 100 * number + physicalMemory % 100 * number / 100};
  }
  // A unit's place is its power of 1024: b is 0, K is 1, M is 2. Only K may also be written small,
  // so "5m" is not a size.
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
    // Tested before multiplying, since unsigned overflow would wrap unnoticed. "15E" fits, while
    // "16E" is 2^64 and fails at its sixth step.
    if (number > kMost / 1024) return {Status::kTooLarge, 0};
    number *= 1024;
  }
  return {Status::kSize, number};
}

std::string HelpText() {
  std::string text = std::string("Usage: ") + kProgramName + R"( [OPTION]... [FILE]...
Order the whole numbers in the FILEs by how their digits read as English words.

Reads the FILEs in turn, or standard input when there is none or a FILE is -,
as one series: every space becomes a comma, and the numbers are separated by
commas and by blanks (a line break among them; the end of a file is one too).
Each number is spelled digit by digit (12 reads "onetwo"), every spelled form
is cut to the length of the shortest one, and the numbers are ordered by those
cut forms with the collation of the locale (LC_ALL, LC_COLLATE, LANG); numbers
whose cut forms are equal change places. The result is the ordered numbers,
each followed by a space, on one line.

)";
  // Each option's forms, and what it does in words wrapped to the width of
  // a terminal, from the column where the forms leave room.
  constexpr std::size_t kWidth = 79;
  constexpr std::size_t kColumn = 23;
  constexpr std::size_t kIndent = 25;
  for (const OptionSpec& spec : kOptions) {
    // Six columns either way, so that the long forms line up.
    std::string line = spec.shortName != 0 ? std::string("  -") + spec.shortName + ", " : "      ";
    line += std::string("--") + spec.longName;
    if (spec.argument != nullptr) line += std::string("=") + spec.argument;
    // At least two spaces part the forms from the words. "  -l, --lines" has 13 characters and is
    // padded to 23; "  -S, --buffer-size=SIZE" has 24, so its words start beyond the column.
    line += line.size() + 2 <= kColumn ? std::string(kColumn - line.size(), ' ') : "  ";
    std::string_view words(spec.help);
    bool first = true;
    while (!words.empty()) {
      const std::size_t space = words.find(' ');
      const std::string_view word = words.substr(0, space);
      // The 1 is the space before the word. The first word of a line is placed without this test,
      // so a word too wide for the terminal overruns its line instead of leaving an empty one.
      if (!first && line.size() + 1 + word.size() > kWidth) {
        text += line + "\n";
        line = std::string(kIndent, ' ');
        first = true;
      }
      if (!first) line += ' ';
      line += word;
      first = false;
      words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    }
    text += line + "\n";
  }
  return text + R"(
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
 2  if a file cannot be read or changes while it is read, an option is
    wrong, the result cannot be written, the temporary files cannot be
    written, or memory runs out.
)";
}

std::string VersionText() {
  // QUIRKRANK_VERSION must be a string literal, because it is joined to its neighbours by literal
  // concatenation; the raw string's first character is the line break after it.
  return std::string(kProgramName) + " (quirkRank) " QUIRKRANK_VERSION R"(
Copyright (c) 2026 quirkRank developers
License MIT: <https://opensource.org/licenses/MIT>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";
}

}  // namespace quirkrank::cli
