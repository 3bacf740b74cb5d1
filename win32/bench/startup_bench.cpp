// Times the start-up of two Windows programs to their first shown window, run
// in turns, and prints the medians and their ratio.
//
// usage: startup_bench REPEATS PROGRAM BASELINE
//
// The time counted runs from just before the program is created to the moment
// the system reports it idle for input (WaitForInputIdle): its window has
// been made, shown and painted, and its message loop has nothing left to do.
// The program is then closed as a user closes it, outside the time counted,
// so neither program needs to quit by itself.

#include <windows.h>

#include <quirkrank/bench_support.h>
#include <quirkrank/utf16.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double Seconds(LONGLONG ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

struct ProcessWindows {
  DWORD process_id;
  std::vector<HWND> shown;
};

BOOL CALLBACK CollectShownWindow(HWND window, LPARAM parameter) {
  auto* windows = reinterpret_cast<ProcessWindows*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == windows->process_id && IsWindowVisible(window) &&
      GetWindow(window, GW_OWNER) == nullptr) {
    windows->shown.push_back(window);
  }
  return TRUE;
}

// Milliseconds from the creation of `program` to its first idle moment with
// its window shown.
double TimeToFirstWindow(const std::wstring& program) {
  std::wstring command_line = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const LONGLONG created = Now();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    throw std::runtime_error("cannot start a program");
  }
  const DWORD idle = WaitForInputIdle(process.hProcess, 60'000);
  const LONGLONG ready = Now();
  ProcessWindows windows{process.dwProcessId, {}};
  EnumWindows(CollectShownWindow, reinterpret_cast<LPARAM>(&windows));
  for (const HWND window : windows.shown) PostMessageW(window, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0;
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (idle != 0 || windows.shown.empty()) {
    throw std::runtime_error("a program never became idle with its window shown");
  }
  if (!ended || exit_code != 0) throw std::runtime_error("a program did not end when closed");
  return Seconds(ready - created) * 1e3;
}

// The name of the file at `path`, in UTF-8.
std::string FileName(const std::wstring& path) {
  return quirkrank::frontend::Utf16ToUtf8<wchar_t>(
      std::wstring_view(path).substr(path.find_last_of(L"\\/") + 1));
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: startup_bench REPEATS PROGRAM BASELINE\n");
    return 2;
  }
  try {
    const int repeats = std::max(1, _wtoi(argv[1]));
    const std::wstring program = argv[2];
    const std::wstring baseline = argv[3];
    quirkrank::bench::ReportInTurns(
        "Start-up to the first shown window", repeats, FileName(program),
        [&] { return TimeToFirstWindow(program); }, FileName(baseline),
        [&] { return TimeToFirstWindow(baseline); });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
