// What a click on a series does to the two boxes, as the engine says, for the
// real-window tests to compare the window with.
//
// usage: expected_click < SERIES
//
// Reads the series box's text (UTF-8) from standard input and writes two
// lines: the series box's text after the click, then the result box's. A
// series that does not sort gives the engine's message on standard error and
// exit status 1.

#include <windows.h>

#include <quirkrank/engine.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

std::string ReadAll(HANDLE input) {
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

bool WriteAll(HANDLE output, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

int main() {
  try {
    const std::string series = quirkrank::NormalizeSeries(ReadAll(GetStdHandle(STD_INPUT_HANDLE)));
    const std::string result = quirkrank::SortSeries(quirkrank::SplitSeries(series));
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), series + "\n" + result + "\n") ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "expected_click: %s\n", error.what());
    return 1;
  }
}
