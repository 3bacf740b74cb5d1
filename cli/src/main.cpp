// quirkrank-cli: the series in the files named on the command line, or on
// standard input, through the steps of a click on the window's button, for
// inputs of any size. See HelpText() and the manual page quirkrank-cli(1).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "command_line.h"
#include "input.h"
#include "output.h"
#include "signals.h"
#include "quirkrank/engine.h"

namespace {

using quirkrank::cli::CliError;
using quirkrank::cli::CommandLine;
using quirkrank::cli::InputText;

// The failure for a character that is not a digit, named where it stands.
CliError BadCharacter(const InputText& input, std::size_t offset, const char* message) {
  const InputText::Place place = input.Locate(offset);
  return {quirkrank::cli::kBadCharacter,
          std::string(place.file) + ":" + std::to_string(place.line) + ": " + message};
}

// The ordered series, as a click shows it: the items, each followed by a space.
std::string SortInput(InputText& input) {
  // In place: the text may be as large as memory.
  quirkrank::NormalizeSeriesInPlace(input.bytes());
  // For the split a NUL ends the text, which would drop whatever follows it
  // without a word; a file is all it holds, so a NUL is a character like any
  // other that is not a digit, and reported after those in the items before it.
  const std::string_view text = input.text();
  const quirkrank::SeriesItems series(text);
  const std::size_t nul = series.SplitLength();
  std::string result;
  try {
    result = quirkrank::SortSeries(series.items());
  } catch (const quirkrank::EConvertError& error) {
    throw BadCharacter(input, series.SourceOffset(error.item()), error.what());
  }
  if (nul < text.size()) {
    throw BadCharacter(input, nul, quirkrank::EConvertError(text.substr(nul, 1)).what());
  }
  return result;
}

void Write(const CommandLine& command, const std::vector<std::string_view>& pieces) {
  quirkrank::cli::ResultOutput output(command.output);
  output.Write(pieces);
  output.Commit();
}

// A standard descriptor that the program was started without would be taken
// by the first file it opens, and read or written as if it were that one. It
// gets a descriptor of its own that fails as a closed one does: standard
// input open for writing only, the others for reading only.
void HoldClosedStandardDescriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

int Run(int argc, char* argv[]) {
  HoldClosedStandardDescriptors();
  quirkrank::cli::CatchEndingSignals();
  const CommandLine command = quirkrank::cli::ParseCommandLine(argc, argv);
  if (command.action != CommandLine::Action::kSort) {
    const std::string text = command.action == CommandLine::Action::kHelp
                                 ? quirkrank::cli::HelpText()
                                 : quirkrank::cli::VersionText();
    Write({}, {text});
    return 0;
  }
  InputText input = InputText::Read(command.files);
  std::string result = SortInput(input);
  if (command.lines) {
    // Items hold digits only, so every space in the result ends one.
    std::replace(result.begin(), result.end(), ' ', '\n');
    Write(command, {result});
  } else {
    Write(command, {result, "\n"});
  }
  return 0;
}

void Report(const char* message) {
  std::fprintf(stderr, "%s: %s\n", quirkrank::cli::kProgramName, message);
}

}  // namespace

int main(int argc, char* argv[]) {
  try {
    return Run(argc, argv);
  } catch (const CliError& error) {
    Report(error.what());
    return error.status();
  } catch (const std::bad_alloc&) {
    Report("memory exhausted");
  } catch (const std::exception& error) {
    Report(error.what());
  }
  return quirkrank::cli::kTrouble;
}
