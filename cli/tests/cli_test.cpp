// quirkrank-cli as a user meets it: each test starts the program with a
// command line, in a folder of its own, and checks what it writes to standard
// output and standard error, the files it leaves, and its exit status.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <quirkrank/engine.h>
#include <quirkrank/frontend.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr int kBadCharacter = 1;
constexpr int kTrouble = 2;

// How a run ended: its output, its messages, and its exit status, or minus
// the signal that ended it.
struct Outcome {
  std::string out;
  std::string err;
  int status = 0;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.out == b.out && a.err == b.err && a.status == b.status;
}

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << "{out " << testing::PrintToString(outcome.out) << ", err "
       << testing::PrintToString(outcome.err) << ", status " << outcome.status << "}";
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
}

int StatusOf(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

// What the window's click shows in the result box for a typed text, or the
// message of its failure report (without the report's full stop).
struct Click {
  bool fails = false;
  std::string shown;
};

Click ClickOn(const std::string& typed) {
  quirkrank::frontend::TextBoxes boxes(typed);
  try {
    quirkrank::frontend::ApplyQuirkRank(boxes);
    return {false, boxes.ResultText()};
  } catch (const quirkrank::EConvertError& error) {
    return {true, error.what()};
  }
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string folder = (fs::path(testing::TempDir()) / "quirkrank-cli-test.XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    root_ = folder;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the program in the work folder with `args`, `input` on standard
  // input and its output into files; `shell` puts the program at the end of
  // a shell command instead, for what only a shell sets up.
  Outcome Run(const std::vector<std::string>& args, const std::string& input = "",
              const std::string& shell = "") {
    return RunCommand(Command(args, shell), input);
  }

  // Runs `command` in the work folder, as Run() does.
  Outcome RunCommand(std::vector<std::string> command, const std::string& input) {
    WriteFile(root_ / "stdin", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (root_ / "stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (root_ / "stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    const pid_t child = SpawnCommand(command, actions);
    posix_spawn_file_actions_destroy(&actions);
    const int status = StatusOf(child);
    return {ReadFile(root_ / "stdout"), ReadFile(root_ / "stderr"), status};
  }

  // The command that runs the program with `args`, or the program with the
  // tests' hooks where `args` begin with it (WithHooks()).
  static std::vector<std::string> Command(const std::vector<std::string>& args,
                                          const std::string& shell = "") {
    std::vector<std::string> command;
    if (args.empty() || args.front() != QUIRKRANK_HOOKED_CLI) command.emplace_back(QUIRKRANK_CLI);
    command.insert(command.end(), args.begin(), args.end());
    if (!shell.empty()) {
      std::string line = shell + " exec";
      for (const std::string& arg : command) line += " '" + arg + "'";
      command = {"/bin/sh", "-c", line};
    }
    return command;
  }

  pid_t Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t& actions,
              const std::string& shell = "") {
    return SpawnCommand(Command(args, shell), actions);
  }

  static pid_t SpawnCommand(std::vector<std::string> command,
                            const posix_spawn_file_actions_t& actions) {
    std::vector<char*> argv;
    for (std::string& arg : command) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    return child;
  }

  // Runs `script` with the shell in the work folder, "$Q" standing for the
  // program and "$H" for the program with the tests' hooks, with `input` on
  // standard input.
  Outcome Shell(const std::string& script, const std::string& input = "") {
    setenv("Q", QUIRKRANK_CLI, 1);
    setenv("H", QUIRKRANK_HOOKED_CLI, 1);
    return RunCommand({"/bin/sh", "-c", script}, input);
  }

  // The files the work folder holds, with their texts; a symbolic link as
  // "-> " and where it leads.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> Files() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(work_))
      files.emplace_back(entry.path().filename().string(),
                         entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                            : ReadFile(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path root_;
  fs::path work_;
};

// The command of the program with the tests' hooks (hooked_program.cpp)
// and `args`; with the hook that sends the input through runs of
// `runBytes` input bytes each.
std::vector<std::string> WithHooks(const std::vector<std::string>& hooks,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> all{QUIRKRANK_HOOKED_CLI};
  all.insert(all.end(), hooks.begin(), hooks.end());
  all.emplace_back("--");
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

std::vector<std::string> WithRunBytes(std::size_t runBytes, const std::vector<std::string>& args) {
  return WithHooks({"--run-bytes=" + std::to_string(runBytes)}, args);
}

// The texts of the window's cases and the sort's, through standard input and
// through a file: the output is what the click shows, and a line break.
const std::vector<std::string> kClickTexts = {
    "4", "1 2 3", "", "3  1", " 5 , 6 ", "0 1 2 3 4 5 6 7 8 9", "\"12\",3", "5 4 3 2 1", "1,10",
    "10,1", "2 22 222", "12 3", "3 12", "007 7", "3,,1", "4 5 43", "5 13 10 12", "1\t2\n3\r\n4",
    "1 2 x", "1 -5 x", "0x1F", "\"1 2\"", "1 \xC3\xA9", "\xFF", "\"a\"\"b\"", "1,\"2,3 4",
    // Blanks between an item and its comma, and between a comma and the next.
    "1\n\n,2", "1\t\t,,2", "\n\n,1", "\"1\"\n\n,2", ",\n\n,\n,", "1 \n,2"};

TEST_F(CliTest, ShowsWhatTheClickShows) {
  for (const std::string& text : kClickTexts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const Click click = ClickOn(text);
    WriteFile(work_ / "series.txt", text);
    for (const auto& [args, name] :
         {std::pair{std::vector<std::string>{}, "-"s},
          std::pair{std::vector<std::string>{"series.txt"}, "series.txt"s}}) {
      const Outcome outcome = Run(args, text);
      if (click.fails) {
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "quirkrank-cli: " + name + ":1: " + click.shown + "\n");
        EXPECT_EQ(outcome.status, kBadCharacter);
      } else {
        EXPECT_EQ(outcome.out, click.shown + "\n");
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 0);
      }
    }
  }
}

TEST_F(CliTest, ShowsWhatTheClickShowsOnRandomTexts) {
  // Digits, every kind of separator and quotes, now and then a bad character.
  const std::string alphabet = "0123456789012345 ,,\n\n\t\"";
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 150; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = percent(random) < 2 ? 'x' : alphabet[pick(random)];
    SCOPED_TRACE(testing::PrintToString(text));
    const Click click = ClickOn(text);
    const Outcome outcome = Run({}, text);
    if (click.fails) {
      EXPECT_EQ(outcome.out, "");
      EXPECT_TRUE(outcome.err.starts_with("quirkrank-cli: -:")) << outcome.err;
      EXPECT_TRUE(outcome.err.ends_with(": " + click.shown + "\n")) << outcome.err;
      EXPECT_EQ(outcome.status, kBadCharacter);
    } else {
      EXPECT_EQ(outcome, (Outcome{click.shown + "\n", "", 0}));
    }
  }
}

// A text of many megabytes, which the program reads in pieces side by side
// and cuts on several threads: numbers of up to nine digits between line
// breaks, now and then a comma, a space, a tab, a carriage return or an
// empty item.
std::string LargeSeries() {
  std::string text;
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> separator(0, 39);
  while (text.size() < (std::size_t{20} << 20)) {
    text += std::to_string(random() % 1000000000);
    const int kind = separator(random);
    text += kind == 0   ? ","
            : kind == 1 ? " "
            : kind == 2 ? "\t"
            : kind == 3 ? "\r\n"
            : kind == 4 ? ",\n,"
                        : "\n";
  }
  return text;
}

// The line, counted from 1, of the byte at `offset`.
std::size_t LineOf(const std::string& text, std::size_t offset) {
  return static_cast<std::size_t>(
             std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n')) +
         1;
}

TEST_F(CliTest, LargeInputShowsWhatTheClickShows) {
  const std::string text = LargeSeries();
  const Click click = ClickOn(text);
  ASSERT_FALSE(click.fails);
  WriteFile(work_ / "large.txt", text);
  const Outcome expected{click.shown + "\n", "", 0};
  EXPECT_EQ(Run({"large.txt"}), expected) << "a file named";
  EXPECT_EQ(Run({}, text), expected) << "a file as standard input";
  EXPECT_EQ(Run({}, "", "cat large.txt |"), expected) << "a pipe";
  // Standard input is read from where it stands.
  const std::size_t firstLine = text.find('\n') + 1;
  EXPECT_EQ(
      Run({}, text, "dd bs=" + std::to_string(firstLine) + " count=1 of=/dev/null 2>/dev/null;"),
      (Outcome{ClickOn(text.substr(firstLine)).shown + "\n", "", 0}))
      << "standard input after its first line";
}

// Bad characters at places in a large text: the message names the line of
// the first, in item order, wherever the pieces of the text begin.
struct LargeBadCase {
  std::string name;
  std::vector<std::pair<double, std::string>> inserts;  // where, as a share of the text, and what
  std::size_t reported;                                 // which insert the message names
  std::string character;                                // and the character it names
};

void PrintTo(const LargeBadCase& c, std::ostream* out) { *out << c.name; }

class LargeBadInputTest : public CliTest, public testing::WithParamInterface<LargeBadCase> {};

TEST_P(LargeBadInputTest, NamesTheLineOfTheFirstBadCharacter) {
  std::string text = LargeSeries();
  std::vector<std::size_t> places;
  for (const auto& [share, bytes] : GetParam().inserts) {
    // At the start of a line, so that the insert begins an item.
    std::size_t place =
        text.find('\n', static_cast<std::size_t>(share * static_cast<double>(text.size()))) + 1;
    for (std::size_t& earlier : places)
      if (earlier >= place) earlier += bytes.size();
    text.insert(place, bytes);
    places.push_back(place);
  }
  WriteFile(work_ / "large.txt", text);
  const std::size_t line = LineOf(text, places[GetParam().reported]);
  EXPECT_EQ(Run({"large.txt"}),
            (Outcome{"",
                     "quirkrank-cli: large.txt:" + std::to_string(line) + ": '" +
                         GetParam().character + "' is not a valid integer value\n",
                     1}));
}

INSTANTIATE_TEST_SUITE_P(
    Places, LargeBadInputTest,
    testing::Values(
        LargeBadCase{"near_the_end", {{0.97, "x\n"}}, 0, "x"},
        LargeBadCase{"first_of_two", {{0.8, "-1\n"}, {0.3, "y\n"}}, 1, "y"},
        LargeBadCase{
            "in_every_piece", {{0.1, "a\n"}, {0.35, "b\n"}, {0.6, "c\n"}, {0.85, "d\n"}}, 0, "a"},
        // A quoted item may span lines; it stands where its quote does.
        LargeBadCase{"quoted_item_late", {{0.9, "\"12\n3\"\n"}}, 0, "\n"},
        LargeBadCase{"bad_character_before_a_nul", {{0.7, "\0"s}, {0.4, "z\n"}}, 1, "z"},
        // What follows a NUL is not cut into items, and so not looked at.
        LargeBadCase{"nul_before_a_bad_character", {{0.2, "\0"s}, {0.5, "z\n"}}, 0, "\\0"},
        LargeBadCase{"invalid_utf8", {{0.5, "\xFF\n"}}, 0, "\xFF"}),
    [](const testing::TestParamInfo<LargeBadCase>& test) { return test.param.name; });

// One command line: the files it finds in its folder, its standard input,
// and what it must write and end with.
struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;
  std::string input;
  Outcome outcome;
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CommandTest : public CliTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTest, WritesAndEndsAsExpected) {
  const CommandCase& c = GetParam();
  for (const auto& [name, text] : c.files) WriteFile(work_ / name, text);
  EXPECT_EQ(Run(c.args, c.input), c.outcome);
}

const std::string kUsageHint = "Try 'quirkrank-cli --help' for more information.\n";
const std::string kLongItem = std::string(100000, '7');

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTest,
    testing::Values(
        CommandCase{"several_files",
                    {"a.txt", "b.txt"},
                    {{"a.txt", "12\n3"}, {"b.txt", "7\n1\n"}},
                    "",
                    {"1 12 7 3 \n", "", 0}},
        // The end of a file separates two items; it starts no empty one.
        CommandCase{"file_ends_between_items",
                    {"a.txt", "b.txt"},
                    {{"a.txt", "1"}, {"b.txt", "2"}},
                    "",
                    {"1 2 \n", "", 0}},
        CommandCase{"standard_input_among_files",
                    {"a.txt", "-", "a.txt"},
                    {{"a.txt", "1"}},
                    "10",
                    {"1 10 1 \n", "", 0}},
        CommandCase{
            "double_dash_ends_the_options", {"--", "-l"}, {{"-l", "3 1"}}, "", {"1 3 \n", "", 0}},
        CommandCase{"lines", {"--lines"}, {}, "1 2 3", {"1\n3\n2\n", "", 0}},
        CommandCase{"lines_short", {"-l"}, {}, "3  1", {"1\n\n3\n", "", 0}},
        CommandCase{"lines_abbreviated", {"--li"}, {}, "12 3", {"12\n3\n", "", 0}},
        CommandCase{"empty_input", {}, {}, "", {"\n", "", 0}},
        CommandCase{"empty_input_lines", {"-l"}, {}, "", {"", "", 0}},
        CommandCase{"empty_file", {"empty.txt"}, {{"empty.txt", ""}}, "", {"\n", "", 0}},
        CommandCase{"item_far_longer_than_the_compared_prefix",
                    {},
                    {},
                    kLongItem + "\n1\n" + kLongItem + "0",
                    {"1 " + kLongItem + "0 " + kLongItem + " \n", "", 0}},
        CommandCase{"bad_character_names_file_and_line",
                    {"numbers.txt"},
                    {{"numbers.txt", "1\n2\n3x\n4\n"}},
                    "",
                    {"", "quirkrank-cli: numbers.txt:3: 'x' is not a valid integer value\n", 1}},
        CommandCase{"bad_character_in_a_later_file",
                    {"a.txt", "b.txt"},
                    {{"a.txt", "1\n2\n"}, {"b.txt", "5\n\n7\n-8\n"}},
                    "",
                    {"", "quirkrank-cli: b.txt:4: '-' is not a valid integer value\n", 1}},
        CommandCase{"bad_character_on_standard_input",
                    {},
                    {},
                    "1\n\n2 \xC3\xA9",
                    {"", "quirkrank-cli: -:3: '\xC3\xA9' is not a valid integer value\n", 1}},
        CommandCase{"first_bad_character_in_item_order",
                    {},
                    {},
                    "1\n2y\n3z",
                    {"", "quirkrank-cli: -:2: 'y' is not a valid integer value\n", 1}},
        CommandCase{"bad_character_far_beyond_the_compared_prefix",
                    {},
                    {},
                    "1\n" + kLongItem + "#" + "\n2",
                    {"", "quirkrank-cli: -:2: '#' is not a valid integer value\n", 1}},
        // A quoted item stands where its opening quote does.
        CommandCase{"bad_quoted_item_spanning_lines",
                    {},
                    {},
                    "1\n\"2\n3\"",
                    {"", "quirkrank-cli: -:2: '\n' is not a valid integer value\n", 1}},
        CommandCase{"invalid_utf8",
                    {"bytes.txt"},
                    {{"bytes.txt", "7\n\xE2\x82\n"}},
                    "",
                    {"", "quirkrank-cli: bytes.txt:2: '\xE2' is not a valid integer value\n", 1}},
        CommandCase{"nul_is_a_bad_character",
                    {},
                    {},
                    "1\n2\0\n3"s,
                    {"", "quirkrank-cli: -:2: '\\0' is not a valid integer value\n", 1}},
        CommandCase{"bad_character_before_a_nul_comes_first",
                    {},
                    {},
                    "1\nx\n\0"s,
                    {"", "quirkrank-cli: -:2: 'x' is not a valid integer value\n", 1}},
        CommandCase{"missing_file",
                    {"a.txt", "missing.txt"},
                    {{"a.txt", "1"}},
                    "",
                    {"", "quirkrank-cli: missing.txt: No such file or directory\n", 2}},
        CommandCase{"directory", {"."}, {}, "", {"", "quirkrank-cli: .: Is a directory\n", 2}},
        CommandCase{"full_disk",
                    {"-o", "/dev/full"},
                    {},
                    "1 2",
                    {"", "quirkrank-cli: /dev/full: No space left on device\n", 2}},
        CommandCase{"unknown_option",
                    {"--bogus"},
                    {},
                    "1",
                    {"", "quirkrank-cli: unrecognized option '--bogus'\n" + kUsageHint, 2}},
        CommandCase{"unknown_short_option",
                    {"-x"},
                    {},
                    "1",
                    {"", "quirkrank-cli: invalid option -- 'x'\n" + kUsageHint, 2}},
        CommandCase{"missing_argument",
                    {"-o"},
                    {},
                    "1",
                    {"", "quirkrank-cli: option requires an argument -- 'o'\n" + kUsageHint, 2}},
        CommandCase{
            "missing_long_argument",
            {"--output"},
            {},
            "1",
            {"", "quirkrank-cli: option '--output' requires an argument\n" + kUsageHint, 2}},
        CommandCase{
            "argument_to_a_flag",
            {"--lines=yes"},
            {},
            "1",
            {"", "quirkrank-cli: option '--lines' doesn't allow an argument\n" + kUsageHint, 2}}),
    [](const testing::TestParamInfo<CommandCase>& test) { return test.param.name; });

TEST_F(CliTest, FullStandardOutput) {
  EXPECT_EQ(Run({}, "1 2", "exec >/dev/full;"),
            (Outcome{"", "quirkrank-cli: standard output: No space left on device\n", kTrouble}));
}

TEST_F(CliTest, ClosedStandardOutput) {
  EXPECT_EQ(Run({}, "1 2", "exec >&-;"),
            (Outcome{"", "quirkrank-cli: standard output: Bad file descriptor\n", kTrouble}));
}

TEST_F(CliTest, HelpAndVersion) {
  const Outcome help = Run({"--help"}, "1");
  EXPECT_TRUE(help.out.starts_with("Usage: quirkrank-cli [OPTION]... [FILE]...\n")) << help.out;
  EXPECT_NE(help.out.find("\n  -S, --buffer-size=SIZE  use no more"), std::string::npos)
      << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);

  const Outcome version = Run({"--version", "missing.txt"});
  EXPECT_TRUE(version.out.starts_with("quirkrank-cli (quirkRank) " QUIRKRANK_VERSION "\n"))
      << version.out;
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);

  EXPECT_EQ(Run({"--help"}, "", "exec >/dev/full;").status, kTrouble);
}

TEST_F(CliTest, OutputReplacesOneOfItsInputs) {
  WriteFile(work_ / "numbers.txt", "1 2 3\n");
  EXPECT_EQ(Run({"-o", "numbers.txt", "numbers.txt"}), (Outcome{}));
  EXPECT_EQ(Files(), (decltype(Files()){{"numbers.txt", "1 3 2 \n"}}));
  EXPECT_EQ(Run({"--output=numbers.txt", "-l", "numbers.txt"}), (Outcome{}));
  EXPECT_EQ(Files(), (decltype(Files()){{"numbers.txt", "1\n3\n2\n"}}));
}

TEST_F(CliTest, OutputOfANewFileAndThroughALink) {
  EXPECT_EQ(Run({"-o", "new.txt"}, "12 3"), (Outcome{}));
  EXPECT_EQ(ReadFile(work_ / "new.txt"), "12 3 \n");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(work_ / "new.txt").permissions(), fs::perms(0666 & ~mask));

  fs::permissions(work_ / "new.txt", fs::perms(0640));
  fs::create_symlink("new.txt", work_ / "link.txt");
  EXPECT_EQ(Run({"-o", "link.txt"}, "1 10"), (Outcome{}));
  EXPECT_TRUE(fs::is_symlink(work_ / "link.txt"));
  EXPECT_EQ(ReadFile(work_ / "new.txt"), "10 1 \n");
  EXPECT_EQ(fs::status(work_ / "new.txt").permissions(), fs::perms(0640));
}

TEST_F(CliTest, FailedRunLeavesTheOutputAsItWas) {
  WriteFile(work_ / "result.txt", "old result\n");
  WriteFile(work_ / "bad.txt", "1\nx\n");
  const std::vector<std::pair<std::string, std::string>> before = Files();
  for (const auto& args : {std::vector<std::string>{"-o", "result.txt", "bad.txt"},
                           std::vector<std::string>{"-o", "result.txt", "missing.txt"},
                           std::vector<std::string>{"-o", "result.txt", "--bogus"}}) {
    const Outcome outcome = Run(args, "1");
    EXPECT_NE(outcome.status, 0) << args.back();
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Files(), before) << args.back();
  }
}

TEST_F(CliTest, OutputIntoAFolderThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::create_directory(work_ / "locked");
  fs::permissions(work_ / "locked", fs::perms(0500));
  const Outcome outcome = Run({"-o", "locked/result.txt"}, "1");
  fs::permissions(work_ / "locked", fs::perms(0700));
  EXPECT_EQ(outcome,
            (Outcome{"", "quirkrank-cli: cannot create a file in 'locked/': Permission denied\n",
                     kTrouble}));
}

// What -o does with the name it is given, and with the descriptors the
// program starts with: a shell script, "in" holding "1 2 3" before it runs,
// and the files the folder holds afterwards ("?" for a text not compared).
struct ShellCase {
  std::string name;
  std::string script;
  Outcome outcome;
  std::vector<std::pair<std::string, std::string>> files;
};

void PrintTo(const ShellCase& c, std::ostream* out) { *out << c.name; }

class ShellTest : public CliTest, public testing::WithParamInterface<ShellCase> {};

TEST_P(ShellTest, WritesAndLeavesExpectedFiles) {
  const ShellCase& c = GetParam();
  WriteFile(work_ / "in", "1 2 3");
  EXPECT_EQ(Shell(c.script), c.outcome);
  auto files = Files();
  for (std::size_t i = 0; i < files.size() && i < c.files.size(); ++i)
    if (c.files[i].second == "?") files[i].second = "?";
  EXPECT_EQ(files, c.files);
}

const std::string kLongName(255, 'n');

INSTANTIATE_TEST_SUITE_P(
    Targets, ShellTest,
    testing::Values(
        // The file size limit ends the program by SIGXFSZ in the middle of the write.
        // A file size limit makes writes beyond it fail.
        ShellCase{"file_size_limit_while_writing_leaves_no_new_file",
                  "seq 100000 >s; printf keep >fz; ulimit -f 10; exec \"$Q\" -o fz s",
                  {"", "quirkrank-cli: fz: File too large\n", kTrouble},
                  {{"fz", "keep"}, {"in", "?"}, {"s", "?"}}},
        ShellCase{"file_size_limit_on_standard_output",
                  "seq 100000 >s; ulimit -f 10; exec \"$Q\" s >out",
                  {"", "quirkrank-cli: standard output: File too large\n", kTrouble},
                  {{"in", "?"}, {"out", "?"}, {"s", "?"}}},
        ShellCase{"standard_output_appended_to",
                  "echo old >log; exec \"$Q\" -o /dev/stdout in >>log",
                  {},
                  {{"in", "?"}, {"log", "old\n1 3 2 \n"}}},
        ShellCase{"standard_output_written_where_it_stands",
                  "{ echo header; \"$Q\" -o /dev/stdout in; echo footer; } >log",
                  {},
                  {{"in", "?"}, {"log", "header\n1 3 2 \nfooter\n"}}},
        ShellCase{"descriptor_by_number",
                  "exec 3>log; echo header >&3; exec \"$Q\" -o /dev/fd/3 in",
                  {},
                  {{"in", "?"}, {"log", "header\n1 3 2 \n"}}},
        ShellCase{"standard_error",
                  "exec \"$Q\" --output=/dev/stderr in",
                  {"", "1 3 2 \n", 0},
                  {{"in", "?"}}},
        ShellCase{"dangling_link_gets_its_file",
                  "ln -s nowhere d; exec \"$Q\" -o d in",
                  {},
                  {{"d", "-> nowhere"}, {"in", "?"}, {"nowhere", "1 3 2 \n"}}},
        ShellCase{"longest_name",
                  "exec \"$Q\" -o " + kLongName + " in",
                  {},
                  {{"in", "?"}, {kLongName, "1 3 2 \n"}}},
        ShellCase{"closed_standard_input_after_a_file",
                  "printf 5 >a; exec \"$Q\" a - <&-",
                  {"", "quirkrank-cli: -: Bad file descriptor\n", kTrouble},
                  {{"a", "5"}, {"in", "?"}}},
        ShellCase{"closed_standard_output_is_not_the_output_file",
                  "exec \"$Q\" -o out in >&-",
                  {},
                  {{"in", "?"}, {"out", "1 3 2 \n"}}},
        ShellCase{"empty_output_name",
                  "exec \"$Q\" -o '' in",
                  {"", "quirkrank-cli: '': No such file or directory\n", kTrouble},
                  {{"in", "?"}}}),
    [](const testing::TestParamInfo<ShellCase>& test) { return test.param.name; });

TEST_F(CliTest, ChainOfLinksReplacesTheLastFile) {
  fs::create_directory(work_ / "sub");
  fs::create_symlink("sub/b", work_ / "a");
  fs::create_symlink("c", work_ / "sub" / "b");
  EXPECT_EQ(Run({"-o", "a"}, "10 1"), (Outcome{}));
  EXPECT_TRUE(fs::is_symlink(work_ / "sub" / "b"));
  EXPECT_EQ(ReadFile(work_ / "sub" / "c"), "1 10 \n");
}

TEST_F(CliTest, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
  WriteFile(work_ / "secret.txt", "1");
  fs::permissions(work_ / "secret.txt", fs::perms(0));
  EXPECT_EQ(Run({"secret.txt"}),
            (Outcome{"", "quirkrank-cli: secret.txt: Permission denied\n", kTrouble}));
}

// Both ways a pipe whose reader has gone can meet the program: the signal,
// or, where the signal is ignored, the failed write.
TEST_F(CliTest, ClosedPipeEndsItQuietly) {
  std::string many;
  for (int i = 0; i < 200000; ++i) many += std::to_string(i) + "\n";
  WriteFile(work_ / "many.txt", many);
  for (const bool ignoreSignal : {false, true}) {
    SCOPED_TRACE(ignoreSignal ? "SIGPIPE ignored" : "SIGPIPE by default");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    // An ignored signal stays ignored in the program it starts.
    const auto previous = std::signal(SIGPIPE, ignoreSignal ? SIG_IGN : SIG_DFL);
    const pid_t child = Spawn({"many.txt"}, actions);
    std::signal(SIGPIPE, previous);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(StatusOf(child), -SIGPIPE);
    EXPECT_EQ(ReadFile(root_ / "stderr"), "");
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define QUIRKRANK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIRKRANK_ASAN 1
#endif
#endif

// What the program wrote on standard error, without the note that
// AddressSanitizer writes when a signal ends the program on a thread whose
// stack it does not know (a false positive of its own, which says so).
std::string WithoutSanitizerNotes(std::string text) {
#if defined(QUIRKRANK_ASAN)
  const std::string note = "WARNING: ASan is ignoring requested __asan_handle_no_return";
  for (std::size_t at = text.find(note); at != std::string::npos; at = text.find(note)) {
    const std::size_t begin =
        text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    std::size_t end = begin;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) {
      end = text.find('\n', end);
      if (end != std::string::npos) ++end;
    }
    text.erase(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
#endif
  return text;
}

// Under a limit on its address space, from a small one up, the program
// keeps within it, with or without -S: in memory where the input fits, else
// through temporary files, and never runs out. The input is dense (mostly
// items of one digit, which take the most memory a byte) and large enough
// that the limits cover both ways and the change between them.
TEST_F(CliTest, KeepsWithinTheAddressSpaceLimit) {
#if defined(QUIRKRANK_ASAN)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
  std::mt19937 random(20261225);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string text;
  for (int i = 0; i < 1000000; ++i) {
    text += static_cast<char>('0' + digit(random));
    if (i % 8 == 0)
      for (int more = digit(random); more > 0; --more)
        text += static_cast<char>('0' + digit(random));
    text += i % 3 == 0 ? "," : "\n";
  }
  WriteFile(work_ / "dense.txt", text);
  const Outcome expected = Run({"dense.txt"});
  ASSERT_EQ(expected.status, 0);
  for (const int mebibytes : {24, 32, 48, 64, 96, 128, 160, 384}) {
    const std::string limit = "ulimit -v " + std::to_string(mebibytes * 1024) + ";";
    EXPECT_EQ(Run({"dense.txt"}, "", limit), expected) << mebibytes << " MiB";
    EXPECT_EQ(Run({"-S", "1G", "dense.txt"}, "", limit), expected) << mebibytes << " MiB, -S 1G";
  }
#endif
}

// The shapes of input that each take memory in their own way: many items a
// byte (empty ones, between runs of every separator), few (one blank after
// another), one item far longer than the others, and a tie group that every
// run holds. Each is some megabytes, so that holding much more than a budget
// of 1 MiB on any of them goes beyond the limit below.
struct BudgetShape {
  std::string name;
  std::string text;
};

void PrintTo(const BudgetShape& shape, std::ostream* out) { *out << shape.name; }

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::vector<BudgetShape> BudgetShapes() {
  std::mt19937 random(20261227);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string numbers;
  while (numbers.size() < (std::size_t{4} << 20)) {
    for (int length = digit(random); length >= 0; --length)
      numbers += static_cast<char>('0' + digit(random));
    numbers += '\n';
  }
  std::string hugeAmongSmall;
  for (int i = 0; i < 100000; ++i) hugeAmongSmall += std::to_string(random() % 100000) + "\n";
  hugeAmongSmall.insert(hugeAmongSmall.size() / 2, std::string(30 << 20, '3') + "\n");
  // Items that all spell " one" at the compared length, now and then after
  // a greater one.
  std::string ties;
  while (ties.size() < (std::size_t{4} << 20)) {
    ties += digit(random) < 3 ? "2\n1" : "1";
    ties.append(static_cast<std::size_t>(digit(random)), '0');
    ties += '\n';
  }
  const std::size_t mebibytes = std::size_t{1} << 20;
  return {{"random_numbers", numbers},
          {"commas", std::string(4 * mebibytes, ',') + "7\n"},
          {"comma_space", Repeated(", ", 2 * mebibytes) + "7\n"},
          {"comma_line_break", Repeated(",\n", 3 * mebibytes / 2) + "7\n"},
          {"tab_comma", Repeated("\t,", 3 * mebibytes / 2) + "7\n"},
          {"spaces", "1" + std::string(4 * mebibytes, ' ') + "7\n"},
          {"line_breaks", "1" + std::string(80 * mebibytes, '\n') + "7\n"},
          {"huge_number_among_small", hugeAmongSmall},
          {"tie_group_in_every_run", ties}};
}

class BudgetShapeTest : public CliTest, public testing::WithParamInterface<BudgetShape> {};

// With the least budget, under an address space limit far below what the
// input would take in memory, every shape is ordered as in memory.
TEST_P(BudgetShapeTest, KeepsWithinTheLeastBudget) {
  WriteFile(work_ / "shape.txt", GetParam().text);
  const Outcome inMemory = Run({"shape.txt"});
  ASSERT_EQ(inMemory.status, 0);
#if defined(QUIRKRANK_ASAN)
  // AddressSanitizer needs more address space than the limit leaves.
  const std::string limit;
#else
  const std::string limit = "ulimit -v " + std::to_string(64 * 1024) + ";";
#endif
  EXPECT_EQ(Run({"-S", "1M", "shape.txt"}, "", limit), inMemory);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BudgetShapeTest, testing::ValuesIn(BudgetShapes()),
                         [](const testing::TestParamInfo<BudgetShape>& test) {
                           return test.param.name;
                         });

// An input too large to be sure it fits is counted first: one whose items
// do not fit goes through temporary files, read again from the start, and
// standard input from where it stood; one whose items fit is ordered in
// memory. The result is the same every way.
TEST_F(CliTest, LargeInputCountedBeforeItIsOrderedInMemory) {
  std::string text;
  for (int i = 0; i < 300000; ++i) text += std::to_string(i % 13) + (i % 4 == 0 ? "," : "\n");
  WriteFile(work_ / "dense.txt", text);
  const Outcome expected = Run({"dense.txt"});
  ASSERT_EQ(expected.status, 0);
  ASSERT_EQ(expected, (Outcome{ClickOn(text).shown + "\n", "", 0}));
  const std::size_t firstLine = text.find('\n') + 1;
  const Outcome afterFirstLine{ClickOn(text.substr(firstLine)).shown + "\n", "", 0};
  for (const char* budget : {"8M", "32M", "64M"}) {
    EXPECT_EQ(Run({"-S", budget, "dense.txt"}), expected) << budget << " a file";
    EXPECT_EQ(Run({"-S", budget}, text), expected) << budget << " standard input";
    EXPECT_EQ(Run({"-S", budget}, text,
                  "dd bs=" + std::to_string(firstLine) + " count=1 of=/dev/null 2>/dev/null;"),
              afterFirstLine)
        << budget << " standard input after its first line";
  }
}

// The ordering through runs against the one in memory: runs of a few bytes
// (which the environment forces), cut at every place of the click's texts,
// and the least budget on a large text, merged in rounds.
class RunsTest : public CliTest {
 protected:
  // The outcome through runs of `runBytes` input bytes.
  Outcome ThroughRuns(std::size_t runBytes, const std::vector<std::string>& args,
                      const std::string& input = "", const std::string& shell = "") {
    return Run(WithRunBytes(runBytes, args), input, shell);
  }
};

TEST_F(RunsTest, ClickTextsCutEverywhere) {
  for (const std::string& text : kClickTexts) {
    SCOPED_TRACE(testing::PrintToString(text));
    WriteFile(work_ / "series.txt", text);
    const Outcome inMemory = Run({"series.txt"});
    for (const std::size_t runBytes : {1U, 2U, 3U, 5U})
      EXPECT_EQ(ThroughRuns(runBytes, {"-S", "1", "series.txt"}), inMemory) << runBytes;
  }
}

// Random series that the runs must carry across: long tie groups (many
// items that spell alike), an empty item or a one-digit one late in the
// series that sets the compared length, quotes, and now and then a bad
// character.
TEST_F(RunsTest, RandomSeriesAsInMemory) {
  std::mt19937 random(20261225);
  const std::vector<std::string> pieces = {"1",  "10", "100", "7",   "77", "6",  "8", "3",
                                           "33", "2",  "20",  "222", "0",  "90", "5", "4"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 12; ++round) {
    std::string text;
    const int count = 20 + round * 10;
    for (int i = 0; i < count; ++i) {
      const int kind = percent(random);
      // Late in the series, the items that set the compared length.
      const bool late = i > count * 3 / 4;
      text += kind < 3 && late   ? ""
              : kind < 6 && late ? "4"
              : kind < 9         ? "\"" + pieces[pick(random)] + "\""
                                 : pieces[pick(random)];
      if (kind == 50 && round % 4 == 3) text += "x";
      text += kind % 5 == 0 ? "," : kind % 5 == 1 ? " \n" : kind % 5 == 2 ? "\t" : "\n";
    }
    SCOPED_TRACE(testing::PrintToString(text));
    WriteFile(work_ / "series.txt", text);
    for (const char* collation : {"C", "en_US.UTF-8"}) {
      const std::string locale = "export LC_ALL="s + collation + ";";
      const Outcome inMemory = Run({"series.txt"}, "", locale);
      for (const std::size_t runBytes : {1U, 7U}) {
        if (round % 2 == 0) {
          EXPECT_EQ(ThroughRuns(runBytes, {"-S", "1", "-l", "series.txt"}, "", locale),
                    Run({"-l", "series.txt"}, "", locale))
              << collation << " " << runBytes;
          continue;
        }
        EXPECT_EQ(ThroughRuns(runBytes, {"series.txt"}, "", locale), inMemory)
            << collation << " " << runBytes;
      }
    }
  }
}

// A series whose runs hold every shape of record and batch: stretches of
// items that begin alike (batches of many members, and growths of b of
// more than a byte's worth between them), digit counts odd and even, from
// none to `longest` (a count of 128 or more takes two bytes, and a group
// with a record longer than a slot is queued as its records are).
std::string StretchesOfRecords(std::size_t items, std::size_t longest, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> stretch(1, 150);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<std::size_t> length(0, longest);
  std::string text;
  for (std::size_t i = 0; i < items;) {
    const int lead = digit(random);
    for (std::size_t k = stretch(random); k > 0 && i < items; --k, ++i) {
      const std::size_t digits = std::max<std::size_t>(length(random), 1);
      text += static_cast<char>('0' + lead);
      for (std::size_t d = 1; d < digits; ++d) text += static_cast<char>('0' + digit(random));
      text += '\n';
    }
  }
  return text;
}

// Every thread count, runs of a few bytes to a few pages, short records
// (queued in slots) and long ones (queued as they are): the order in memory.
TEST_F(RunsTest, ThreadsAndRecordsAsInMemory) {
  struct Shape {
    const char* name;
    std::size_t items;
    std::size_t longest;
  };
  for (const Shape& shape :
       {Shape{"short", 1500, 12}, Shape{"slot-wide", 1000, 61}, Shape{"long", 800, 300}}) {
    SCOPED_TRACE(shape.name);
    WriteFile(work_ / "series.txt", StretchesOfRecords(shape.items, shape.longest, 20261225));
    const Outcome inMemory = Run({"-l", "series.txt"});
    ASSERT_EQ(inMemory.status, 0);
    for (const char* threads : {"1", "2", "3", "5"}) {
      for (const std::size_t runBytes : {1U, 13U, 4096U}) {
        EXPECT_EQ(ThroughRuns(runBytes, {"--parallel="s + threads, "-l", "series.txt"}), inMemory)
            << threads << " threads, runs of " << runBytes;
      }
    }
  }
}

// A tie group far larger than the least budget's memory whose members' b
// grows by up to 200 between one and the next, so that its queue's turns
// would move many members: m is some hundred times the group's size.
std::string LongTurns() {
  std::string text;
  std::mt19937 random(20261229);
  for (int k = 0; k < 12000; ++k) {
    text += '1';
    text += std::to_string(random() % 1000);
    text += '\n';
    for (int greater = k % 200; greater > 0; --greater) text += "2\n";
  }
  return text;
}

// With the least budget, every way of replaying the last merge's groups, the
// one each group's shape picks and each forced in turn, on tie groups of
// short records (queued in slots), long ones (queued as they are), items
// kept apart, and turns that move many members: the order in memory.
TEST_F(RunsTest, EveryReplayWayBeyondTheLeastBudget) {
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"short", StretchesOfRecords(std::size_t{3} << 18, 12, 20261226)},
      {"long", StretchesOfRecords(std::size_t{1} << 15, 90, 20261226)},
      {"kept_apart", StretchesOfRecords(2000, 12, 1) + std::string(70000, '4') + "\n" +
                         StretchesOfRecords(2000, 12, 2) + "4" + std::string(70001, '1')},
      {"long_turns", LongTurns()}};
  for (const auto& [name, text] : shapes) {
    SCOPED_TRACE(name);
    WriteFile(work_ / "large.txt", text);
    const Outcome inMemory = Run({"large.txt"});
    ASSERT_EQ(inMemory.status, 0);
    EXPECT_EQ(Run({"-S", "1", "large.txt"}), inMemory);
    EXPECT_EQ(Run({"-S", "1", "--parallel=1", "large.txt"}), inMemory);
    for (const char* way : {"memory", "queue", "places"})
      EXPECT_EQ(Run(WithHooks({"--replay-way="s + way}, {"-S", "1", "large.txt"})), inMemory)
          << way;
  }
}

// The large groups of the last merge, each replayed on a thread of its own,
// write their items in turn into a pipe, and at their places into a file:
// from where standard output stands in it, or after what a file opened to
// append holds; the output goes on after the result.
TEST_F(RunsTest, LargeGroupsWrittenInTurnOrAtTheirPlaces) {
  WriteFile(work_ / "large.txt", StretchesOfRecords(std::size_t{3} << 18, 12, 20261227));
  for (const std::string form : {"", "-l "}) {
    SCOPED_TRACE(form);
    const Outcome inMemory = Run(form.empty() ? std::vector<std::string>{"large.txt"}
                                              : std::vector<std::string>{"-l", "large.txt"});
    ASSERT_EQ(inMemory.status, 0);
    const std::string run = "\"$Q\" -S 1 --parallel=4 " + form + "large.txt";
    EXPECT_EQ(Shell(run + " | cat"), inMemory);
    EXPECT_EQ(Shell("{ echo head; " + run + "; echo tail; } >out.txt; cat out.txt"),
              (Outcome{"head\n" + inMemory.out + "tail\n", "", 0}));
    EXPECT_EQ(Shell("echo head >out.txt; " + run + " >>out.txt; echo tail >>out.txt; cat out.txt"),
              (Outcome{"head\n" + inMemory.out + "tail\n", "", 0}));
  }
}

TEST_F(RunsTest, LargeTextWithTheLeastBudget) {
  const std::string text = LargeSeries();
  const Click click = ClickOn(text);
  WriteFile(work_ / "large.txt", text);
  const Outcome expected{click.shown + "\n", "", 0};
  EXPECT_EQ(Run({"-S", "1K", "large.txt"}), expected) << "a file";
  EXPECT_EQ(Run({"--buffer-size=100b"}, "", "cat large.txt |"), expected) << "a pipe";
  EXPECT_EQ(Files(), (decltype(Files()){{"large.txt", text}}));
}

TEST_F(RunsTest, BadCharactersNamedAsInMemory) {
  std::string text = LargeSeries();
  text.insert(text.find('\n', text.size() / 2) + 1, "12\"3\n");
  text.insert(text.find('\n', text.size() / 3) + 1, "\"4\n5\"\n");
  WriteFile(work_ / "large.txt", text);
  const Outcome inMemory = Run({"large.txt"});
  EXPECT_EQ(inMemory.status, kBadCharacter);
  EXPECT_EQ(Run({"-S", "1M", "large.txt"}), inMemory);
  EXPECT_EQ(ThroughRuns(64, {"-S", "1M", "large.txt"}), inMemory);
}

// Items longer than a chunk holds are read through on their own: each of
// these, among short items in two files, is ordered, or named when it is
// bad, as in memory, through runs of every size.
TEST_F(RunsTest, LongItemsAsInMemory) {
  std::mt19937 random(20261228);
  std::uniform_int_distribution<int> digit(0, 9);
  const auto digits = [&](std::size_t count) {
    std::string text(count, '0');
    for (char& c : text) c = static_cast<char>('0' + digit(random));
    return text;
  };
  const std::size_t kLong = 70001;  // beyond what a record holds, odd
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"digits", "3" + digits(kLong)},
      {"two_long_ones", digits(kLong) + "\n\n," + digits(kLong + 1)},
      {"quoted", "\"" + digits(kLong) + "\""},
      {"glued_after_a_quoted_one", "\"12\"" + digits(kLong)},
      {"quoted_unclosed_at_the_end", "\"" + digits(kLong)},
      {"bad_character", digits(kLong) + "x" + digits(9)},
      {"bad_character_of_two_bytes", digits(kLong) + "\xC3\xA9"},
      {"bad_character_before_it", "1x\n" + digits(kLong)},
      {"doubled_quote", "\"" + digits(kLong) + "\"\"" + digits(5) + "\""},
      {"quoted_line_break", "\"" + digits(kLong) + "\n1\""},
      {"nul", digits(kLong) + "\0x"s},
      {"quoted_nul", "\"" + digits(kLong) + "\0x\""s},
      {"all_letters", std::string(kLong, 'x')},
      {"all_nuls", std::string(kLong, '\0')}};
  for (const auto& [name, item] : cases) {
    SCOPED_TRACE(name);
    WriteFile(work_ / "a.txt", "5\n17\n" + item + "\n6 2");
    WriteFile(work_ / "b.txt", "22\n" + item);
    const Outcome inMemory = Run({"a.txt", "b.txt"});
    for (const std::size_t runBytes : {1U, 4096U})
      EXPECT_EQ(ThroughRuns(runBytes, {"-S", "1", "a.txt", "b.txt"}), inMemory) << runBytes;
    EXPECT_EQ(Run({"-S", "1", "a.txt", "b.txt"}), inMemory);
  }
  // A quoted item that a file leaves unclosed holds the line break that
  // follows it.
  WriteFile(work_ / "a.txt", "1\n\"" + digits(kLong));
  WriteFile(work_ / "b.txt", "2");
  EXPECT_EQ(Run({"-S", "1", "a.txt", "b.txt"}), Run({"a.txt", "b.txt"}));
}

// -c: the program's own output is in order, in both its forms; an item that
// orders before the one before it is named where it stands.
TEST_F(CliTest, CheckSaysWhetherInOrder) {
  for (const std::string& text : kClickTexts) {
    if (ClickOn(text).fails) continue;
    SCOPED_TRACE(testing::PrintToString(text));
    WriteFile(work_ / "series.txt", text);
    EXPECT_EQ(Run({"-c", "-l"}, Run({"-l", "series.txt"}).out), (Outcome{})) << "--lines";
    EXPECT_EQ(Run({"--check"}, Run({"series.txt"}).out), (Outcome{})) << "one line";
  }
}

// -c on items longer than it holds: read through in pieces, in order, out of
// order (named in full), or with a character that is not a digit far in; and
// a file changed between the check's two readings.
TEST_F(CliTest, CheckOfLongItemsAndChangedFiles) {
  const std::string eights(70001, '8');
  const std::string fives(70000, '5');
  struct Case {
    const char* name;
    std::string text;
    Outcome outcome;
  };
  for (const Case& c : {Case{"in_order", eights + "\n" + fives + "\n4\n9\n", {}},
                        Case{"out_of_order",
                             "9\n" + eights + "\n",
                             {"", "quirkrank-cli: -:2: disorder: " + eights + "\n", 1}},
                        Case{"bad_character_far_in",
                             "1\n" + fives + "x5\n",
                             {"", "quirkrank-cli: -:2: 'x' is not a valid integer value\n", 1}}}) {
    EXPECT_EQ(Run({"-c", "-l", "-S", "1M"}, c.text), c.outcome) << c.name;
  }
  WriteFile(work_ / "sorted.txt", Run({"-l"}, LargeSeries().substr(0, 2 << 20)).out);
  const Outcome changed = Shell(
      "\"$H\" --stop-at=checking -- -c -l -S 1M sorted.txt >out 2>err & p=$!; "
      "while s=$(cut -d\" \" -f3 /proc/$p/stat) && [ $s != T ] && [ $s != Z ]; do sleep 0.05; "
      "done; printf 9999 | dd of=sorted.txt bs=1 seek=1500000 conv=notrunc 2>/dev/null; "
      "kill -CONT $p; wait $p; echo $?");
  EXPECT_EQ(changed, (Outcome{"2\n", "", 0}));
  EXPECT_EQ(ReadFile(work_ / "err"),
            "quirkrank-cli: sorted.txt: file changed while it was being read\n");
}

TEST_P(CommandTest, WritesAndEndsAsExpectedThroughRuns) {
  const CommandCase& c = GetParam();
  for (const auto& [name, text] : c.files) WriteFile(work_ / name, text);
  EXPECT_EQ(Run(WithRunBytes(2, c.args), c.input), c.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandTest,
    testing::Values(
        CommandCase{"check_in_order", {"-c", "-l"}, {}, "12\n1\n3\n3\n", {"", "", 0}},
        CommandCase{"check_result_box", {"-c"}, {}, "1 12 3 3 \n", {"", "", 0}},
        CommandCase{"check_ties_in_any_order", {"-c"}, {}, "2 222 22 20 \n", {"", "", 0}},
        CommandCase{"check_empty_items_tie", {"-c"}, {}, "6  5 \n", {"", "", 0}},
        CommandCase{"check_empty_lines_are_items", {"-cl"}, {}, "6\n\n5\n", {"", "", 0}},
        CommandCase{"check_disorder",
                    {"-c", "-l", "a.txt"},
                    {{"a.txt", "8\n5\n9\n4\n1\n"}},
                    "",
                    {"", "quirkrank-cli: a.txt:4: disorder: 4\n", 1}},
        CommandCase{"check_disorder_on_a_later_line",
                    {"--check", "a.txt", "b.txt"},
                    {{"a.txt", "8 5 \n"}, {"b.txt", "9 \n1 4 \n"}},
                    "",
                    {"", "quirkrank-cli: b.txt:2: disorder: 4\n", 1}},
        CommandCase{"check_bad_character",
                    {"-c", "-l"},
                    {},
                    "1\n2\n3,4",
                    {"", "quirkrank-cli: -:3: ',' is not a valid integer value\n", 1}},
        CommandCase{"sizes",
                    {"-S", "10%", "-S", "3G", "-S", "7", "-S", "1b"},
                    {},
                    "1 2 3",
                    {"1 3 2 \n", "", 0}},
        CommandCase{"parallel", {"--parallel=1"}, {}, "1 2 3", {"1 3 2 \n", "", 0}},
        CommandCase{
            "progress_off_a_terminal", {"--progress", "-S", "1"}, {}, "1 2 3", {"1 3 2 \n", "", 0}},
        CommandCase{"bad_size",
                    {"-S", "12Q"},
                    {},
                    "1",
                    {"", "quirkrank-cli: invalid -S argument '12Q'\n" + kUsageHint, 2}},
        CommandCase{
            "size_too_large",
            {"-S", "99999999999999999999"},
            {},
            "1",
            {"", "quirkrank-cli: -S argument '99999999999999999999' too large\n" + kUsageHint, 2}},
        CommandCase{"size_too_large_in_its_unit",
                    {"--buffer-size=17179869184G"},
                    {},
                    "1",
                    {"", "quirkrank-cli: -S argument '17179869184G' too large\n" + kUsageHint, 2}},
        CommandCase{"bad_percentage",
                    {"--buffer-size=101%"},
                    {},
                    "1",
                    {"", "quirkrank-cli: invalid -S argument '101%'\n" + kUsageHint, 2}},
        CommandCase{
            "bad_parallel",
            {"--parallel=0"},
            {},
            "1",
            {"", "quirkrank-cli: invalid number after '--parallel': '0'\n" + kUsageHint, 2}},
        CommandCase{"missing_temporary_folder",
                    {"-T", "nowhere", "missing.txt"},
                    {},
                    "",
                    {"", "quirkrank-cli: nowhere: No such file or directory\n", 2}},
        CommandCase{"temporary_folder_a_file",
                    {"-T", "a.txt"},
                    {{"a.txt", "1"}},
                    "1",
                    {"", "quirkrank-cli: a.txt: Not a directory\n", 2}}),
    [](const testing::TestParamInfo<CommandCase>& test) { return test.param.name; });

// --progress on a terminal: a line that is written again in place, through
// every phase, and cleared at the end; the result is the same.
TEST_F(CliTest, ProgressOnATerminal) {
  if (Shell("command -v script").status != 0) GTEST_SKIP() << "no script(1) for a terminal";
  WriteFile(work_ / "large.txt", LargeSeries().substr(0, 1 << 20));
  const Outcome outcome = Shell(
      "script -qec '\"$H\" --run-bytes=65536 -- --progress -S 1M -o result.txt large.txt' "
      "/dev/null");
  EXPECT_EQ(outcome.status, 0);
  for (const char* phase : {"\rreading ", "\rordering runs ", "\rmerging runs ", "\rmerging "})
    EXPECT_NE(outcome.out.find(phase), std::string::npos) << phase;
  EXPECT_TRUE(outcome.out.ends_with("\r\033[K")) << testing::PrintToString(outcome.out);
  EXPECT_EQ(ReadFile(work_ / "result.txt"), Run({"large.txt"}).out);
}

// -c on a terminal: each reading is a phase of its own, whose estimate
// counts from its own start.
TEST_F(CliTest, ProgressOfTheCheckOnATerminal) {
  if (Shell("command -v script").status != 0) GTEST_SKIP() << "no script(1) for a terminal";
  WriteFile(work_ / "large.txt", Run({"-l"}, LargeSeries().substr(0, 1 << 20)).out);
  const Outcome outcome =
      Shell("script -qec '\"$H\" --run-bytes=65536 -- -c -l --progress -S 1M large.txt' /dev/null");
  EXPECT_EQ(outcome.status, 0);
  for (const char* phase : {"\rreading ", "\rchecking "})
    EXPECT_NE(outcome.out.find(phase), std::string::npos) << phase;
}

// --parallel=N: no more than N threads run at once, the calling one
// included, in any phase: the peak of a control group of the program's own
// (cgroup v1 or v2 pids.peak) says how many there were. A sanitizer's leak
// check stops the program in a task of its own at the end; it is not the
// program's, and is turned off here.
TEST_F(CliTest, ParallelBoundsTheThreads) {
  const Outcome group = Shell(
      "if [ -f /sys/fs/cgroup/cgroup.controllers ] && grep -qw pids "
      "/sys/fs/cgroup/cgroup.controllers;"
      " then echo /sys/fs/cgroup; elif [ -d /sys/fs/cgroup/pids ]; then echo /sys/fs/cgroup/pids; "
      "fi");
  const std::string root = group.out.substr(0, group.out.find('\n'));
  if (root.empty() || geteuid() != 0) GTEST_SKIP() << "no control group of pids to make here";
  const fs::path folder = fs::path(root) / ("quirkrank-cli-test-" + std::to_string(getpid()));
  if (!fs::create_directory(folder) || !fs::exists(folder / "pids.peak")) {
    fs::remove(folder);
    GTEST_SKIP() << "no pids.peak in " << root;
  }
  WriteFile(work_ / "large.txt", LargeSeries().substr(0, 4 << 20));
  const std::string expected = Run({"large.txt"}).out;
  for (const int threads : {1, 2, 3}) {
    // In memory, and through runs; a group of its own for every run, as the
    // peak never falls.
    for (const std::string program : {"\"$Q\" ", "\"$H\" --run-bytes=65536 -- -S 1G "}) {
      const fs::path counted = folder / "counted";
      fs::create_directory(counted);
      const Outcome outcome = Shell("echo $$ >" + (counted / "cgroup.procs").string() +
                                    "; ASAN_OPTIONS=detect_leaks=0 exec " + program +
                                    "--parallel=" + std::to_string(threads) + " large.txt");
      EXPECT_EQ(outcome, (Outcome{expected, "", 0})) << program << threads;
      EXPECT_LE(std::stoi(ReadFile(counted / "pids.peak")), threads) << program << threads;
      fs::remove(counted);
    }
  }
  fs::remove(folder);
}

// A signal that ends the program while the line shows clears it first.
TEST_F(CliTest, ProgressLineClearedWhenASignalEndsTheProgram) {
  if (Shell("command -v script").status != 0) GTEST_SKIP() << "no script(1) for a terminal";
  WriteFile(work_ / "large.txt", LargeSeries().substr(0, 1 << 20));
  const Outcome outcome = Shell(
      "script -qec '\"$H\" \"--stop-at=merging runs\" --run-bytes=65536 -- --progress -S 1M "
      "-o result.txt large.txt & p=$!; "
      "while s=$(cut -d\" \" -f3 /proc/$p/stat) && [ $s != T ] && [ $s != Z ]; do sleep 0.05; "
      "done; "
      "kill -TERM $p; kill -CONT $p; wait $p; echo \" status $?\"' /dev/null");
  // Each line ends "\033[K" after its text; only the clearing is "\r\033[K".
  // What the shell then says of the signal (dash prints "Terminated") is the
  // shell's, so only the order of the three is checked.
  const std::size_t shown = outcome.out.rfind("\rordering runs ");
  const std::size_t cleared = outcome.out.find("\r\033[K");
  ASSERT_NE(shown, std::string::npos) << testing::PrintToString(outcome.out);
  ASSERT_NE(cleared, std::string::npos) << testing::PrintToString(outcome.out);
  EXPECT_LT(shown, cleared) << testing::PrintToString(outcome.out);
  EXPECT_NE(outcome.out.find(" status 143", cleared), std::string::npos)
      << testing::PrintToString(outcome.out);
  EXPECT_EQ(Files(), (decltype(Files()){{"large.txt", LargeSeries().substr(0, 1 << 20)}}));
}

// The ways a run through runs can fail: a temporary folder that fills up, an
// input that cannot be read, and the ending signals in every phase. Each
// leaves the -o target as it was and no file behind, and says why.
TEST_F(CliTest, FullTemporaryFolder) {
  if (Shell("unshare -rm true").status != 0) GTEST_SKIP() << "no user namespaces here";
  WriteFile(work_ / "large.txt", LargeSeries());
  WriteFile(work_ / "result.txt", "old result\n");
  fs::create_directory(work_ / "tmp");
  const Outcome outcome = Shell(
      "unshare -rm sh -c 'mount -t tmpfs -o size=256k none tmp && \"$Q\" -S 1M -T tmp -o "
      "result.txt large.txt; echo $?; ls -A tmp'");
  EXPECT_EQ(outcome, (Outcome{"2\n", "quirkrank-cli: tmp: No space left on device\n", 0}));
  EXPECT_EQ(ReadFile(work_ / "result.txt"), "old result\n");
  EXPECT_EQ(Files().size(), 3U);
}

// The temporary folder filled up at the start of each phase, the input a
// file or a pipe and standard output a file or a pipe: the run fails with
// the folder's message and writes nothing, whichever phase meets it.
struct FullFolderCase {
  const char* phase;
  bool inputFromAPipe;
  bool outputToAPipe;
};

void PrintTo(const FullFolderCase& c, std::ostream* out) {
  *out << c.phase << (c.inputFromAPipe ? ", from a pipe" : "")
       << (c.outputToAPipe ? ", to a pipe" : "");
}

class FullFolderTest : public CliTest, public testing::WithParamInterface<FullFolderCase> {};

TEST_P(FullFolderTest, FailsBeforeWritingAnything) {
  if (Shell("unshare -rm true").status != 0) GTEST_SKIP() << "no user namespaces here";
  const FullFolderCase& c = GetParam();
  // One tie group larger than the least budget's share for it, and enough
  // runs to be merged in rounds.
  std::string text;
  for (int i = 0; i < 600000; ++i) text += i % 5 == 0 ? "7\n" : "1\n";
  WriteFile(work_ / "ties.txt", text);
  fs::create_directory(work_ / "tmp");
  const std::string input = c.inputFromAPipe ? "<in.fifo" : "ties.txt";
  const std::string output = c.outputToAPipe ? ">out.fifo" : ">out";
  const Outcome outcome = Shell(
      "unshare -rm sh -c '"
      "mount -t tmpfs -o size=16m none tmp || exit 99; mkfifo in.fifo out.fifo; "
      "cat out.fifo >out & c=$!; [ " +
      std::string(c.outputToAPipe ? "1" : "0") +
      " = 1 ] || { : >out.fifo; }; "
      "\"$H\" \"--stop-at=" +
      c.phase + "\" -- -S 1M -T tmp " + input + " " + output +
      " 2>err & p=$!; "
      "[ " +
      std::string(c.inputFromAPipe ? "1" : "0") +
      " = 1 ] && cat ties.txt >in.fifo & "
      "while s=$(cut -d\" \" -f3 /proc/$p/stat) && [ $s != T ] && [ $s != Z ]; do sleep 0.05; "
      "done; "
      "dd if=/dev/zero of=tmp/fill bs=64k 2>/dev/null; kill -CONT $p; wait $p; echo $?; "
      "wait $c; rm tmp/fill; ls -A tmp'");
  EXPECT_EQ(outcome, (Outcome{"2\n", "", 0}));
  EXPECT_EQ(ReadFile(work_ / "err"), "quirkrank-cli: tmp: No space left on device\n");
  EXPECT_EQ(ReadFile(work_ / "out"), "");
}

INSTANTIATE_TEST_SUITE_P(Phases, FullFolderTest,
                         testing::Values(FullFolderCase{"reading", true, false},
                                         FullFolderCase{"ordering runs", false, true},
                                         FullFolderCase{"merging runs", false, false},
                                         FullFolderCase{"merging", false, false},
                                         FullFolderCase{"merging", true, true}));

TEST_F(CliTest, UnreadableInputThroughRuns) {
  WriteFile(work_ / "result.txt", "old result\n");
  EXPECT_EQ(Run(WithRunBytes(2, {"-o", "result.txt", "-S", "1", "result.txt", "."})),
            (Outcome{"", "quirkrank-cli: .: Is a directory\n", kTrouble}));
  EXPECT_EQ(Files(), (decltype(Files()){{"result.txt", "old result\n"}}));
}

// A file changed while the program reads it, at the start of a phase: the
// run fails and names the file, and writes nothing. The shell command
// changes b.txt, the second of two inputs (with a.txt before it); a copy of
// it is in "copy".
struct ChangedFileCase {
  std::string name;
  const char* phase;
  std::string change;
};

void PrintTo(const ChangedFileCase& c, std::ostream* out) { *out << c.name; }

class ChangedFileTest : public CliTest, public testing::WithParamInterface<ChangedFileCase> {};

TEST_P(ChangedFileTest, FailsAndNamesTheFile) {
  const ChangedFileCase& c = GetParam();
  WriteFile(work_ / "a.txt", "3 1 2\n");
  WriteFile(work_ / "b.txt", LargeSeries().substr(0, 2 << 20));
  const Outcome outcome = Shell(
      "cp -p b.txt copy; \"$H\" \"--stop-at=" + std::string(c.phase) +
      "\" -- -S 1M a.txt b.txt >out 2>err & p=$!; "
      "while s=$(cut -d\" \" -f3 /proc/$p/stat) && [ $s != T ] && [ $s != Z ]; do sleep 0.05; "
      "done; " +
      c.change + "; kill -CONT $p; wait $p; echo $?");
  EXPECT_EQ(outcome, (Outcome{"2\n", "", 0}));
  EXPECT_EQ(ReadFile(work_ / "err"),
            "quirkrank-cli: b.txt: file changed while it was being read\n");
  EXPECT_EQ(ReadFile(work_ / "out"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedFileTest,
    testing::Values(
        ChangedFileCase{"digits_overwritten", "ordering runs",
                        "printf 9999 | dd of=b.txt bs=1 seek=1500000 conv=notrunc 2>/dev/null"},
        ChangedFileCase{"letters_written", "ordering runs",
                        "printf '<8<8' | dd of=b.txt bs=1 seek=100 conv=notrunc 2>/dev/null"},
        // The time of the last change put back: only the bytes tell.
        ChangedFileCase{"time_put_back", "ordering runs",
                        "printf 7777 | dd of=b.txt bs=1 seek=900000 conv=notrunc 2>/dev/null; "
                        "touch -r copy b.txt"},
        ChangedFileCase{"shortened", "ordering runs", "truncate -s 1000000 b.txt"},
        ChangedFileCase{"lengthened", "ordering runs", "echo 12345 >>b.txt"},
        // Both readings see the new bytes; the file's time tells.
        ChangedFileCase{"changed_ahead_of_the_first_reading", "reading",
                        "printf 3333 | dd of=b.txt bs=1 seek=2000000 conv=notrunc 2>/dev/null"}),
    [](const testing::TestParamInfo<ChangedFileCase>& test) { return test.param.name; });

class SignalTest : public CliTest,
                   public testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(SignalTest, EndsByTheSignalAndLeavesNothing) {
  const auto [phase, signal] = GetParam();
  WriteFile(work_ / "large.txt", LargeSeries().substr(0, 1 << 20));
  WriteFile(work_ / "result.txt", "old result\n");
  fs::create_directory(work_ / "tmp");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
  const pid_t child = Spawn(WithHooks({"--stop-at="s + phase},
                                      {"-S", "1M", "-T", "tmp", "-o", "result.txt", "large.txt"}),
                            actions);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status)) << phase;
  // The new result file has no name until it takes the target's place.
  EXPECT_EQ(Files().size(), 3U);
  kill(child, signal);
  kill(child, SIGCONT);
  EXPECT_EQ(StatusOf(child), -signal);
  EXPECT_EQ(WithoutSanitizerNotes(ReadFile(root_ / "stderr")), "");
  EXPECT_EQ(ReadFile(work_ / "result.txt"), "old result\n");
  EXPECT_EQ(Files().size(), 3U);
  EXPECT_TRUE(fs::is_empty(work_ / "tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, SignalTest,
    testing::Values(std::pair{"reading", SIGINT}, std::pair{"ordering runs", SIGTERM},
                    std::pair{"merging runs", SIGHUP}, std::pair{"merging", SIGINT},
                    std::pair{"merging", SIGTERM},
                    // Signals that no program catches, or that
                    // this one does not.
                    std::pair{"ordering runs", SIGKILL}, std::pair{"merging", SIGUSR1}));

}  // namespace
