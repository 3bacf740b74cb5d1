// The options of the command line, from the one table that the parser and
// --help take them from, against the manual page, which lists them too.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "command_line.h"

namespace {

// An option as a short letter (or none), a long form and its argument's name
// (or none).
using Forms = std::tuple<std::string, std::string, std::string>;

// The options that the manual page's OPTIONS section lists, each on the line
// after a .TP, as groff's font requests write them.
std::set<Forms> ManualOptions() {
  std::ifstream page(QUIRKRANK_CLI_MANUAL);
  std::set<Forms> options;
  std::string line;
  bool inOptions = false;
  bool afterTP = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
    if (!inOptions) continue;
    if (afterTP) {
      // `.BI \-o " FILE" "\fR, \fP\-\-output=" FILE` reads "-o FILE, --output= FILE".
      std::string text = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ |\\f[RPBI]|"|\\)"), "");
      std::smatch found;
      const std::string shortName =
          std::regex_search(text, found, std::regex(R"((^| )-([a-zA-Z])\b)")) ? found[2].str() : "";
      const std::string longName =
          std::regex_search(text, found, std::regex(R"(--([a-z-]+))")) ? found[1].str() : "";
      const std::string argument =
          std::regex_search(text, found, std::regex(R"((^|[ =])([A-Z]+)\b)")) ? found[2].str() : "";
      options.emplace(shortName, longName, argument);
    }
    afterTP = line == ".TP";
  }
  return options;
}

TEST(OptionsTest, ManualPageListsTheTableOfOptions) {
  std::set<Forms> table;
  for (const quirkrank::cli::OptionSpec& spec : quirkrank::cli::Options())
    table.emplace(spec.shortName != 0 ? std::string(1, spec.shortName) : "", spec.longName,
                  spec.argument != nullptr ? spec.argument : "");
  EXPECT_EQ(ManualOptions(), table);
}

TEST(OptionsTest, HelpFitsATerminalAndNamesEveryOption) {
  std::istringstream help(quirkrank::cli::HelpText());
  std::string text;
  for (std::string line; std::getline(help, line);) {
    EXPECT_LE(line.size(), 79U) << line;
    text += line + "\n";
  }
  for (const quirkrank::cli::OptionSpec& spec : quirkrank::cli::Options())
    EXPECT_NE(text.find(std::string("--") + spec.longName), std::string::npos) << spec.longName;
}

}  // namespace
