// Times a click on a series of 1 MiB in quirkRank.exe against what the edit
// controls alone spend on taking texts of that size, in one run, and prints
// the medians.
//
// usage: click_bench PROGRAM [REPEATS]
//
// The program runs as a user starts it; the click is a BM_CLICK sent to its
// button, which returns once the click has run. The yardstick is a pair of
// edit controls of this process, of the same class, style and font, into
// which the two texts the click writes are set. Both sides start from the
// same state, the typed series in the series box and the result box empty,
// and end in the same one; painting comes after both and is left out of both.

#include <windows.h>

#include <quirkrank/engine.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Median.h"

namespace {

constexpr std::size_t kSeriesSize = std::size_t{1} << 20;
constexpr UINT kPatienceMs = 120'000;

// Whole numbers of one to five digits, one space apart, as a user would type
// them; always the same ones.
std::string TypedSeries() {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> digits(1, 5);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string series;
  series.reserve(kSeriesSize);
  while (series.size() < kSeriesSize) {
    if (!series.empty()) series += ' ';
    for (int i = digits(random); i > 0; --i) series += static_cast<char>('0' + digit(random));
  }
  series.resize(kSeriesSize);
  return series;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

template <typename Work>
double Milliseconds(Work&& work) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  const LONGLONG start = Now();
  work();
  return static_cast<double>(Now() - start) * 1e3 / static_cast<double>(frequency.QuadPart);
}

LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, kPatienceMs, &result) ==
      0) {
    throw std::runtime_error("a window did not answer");
  }
  return static_cast<LRESULT>(result);
}

void SetText(HWND window, const std::wstring& text) {
  Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring Text(HWND window) {
  std::wstring text(static_cast<std::size_t>(Send(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// Pumps this thread's messages until none are left, so that painting from an
// earlier step never falls into a timed one.
void Settle() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

struct Form {
  HWND window = nullptr;
  HWND edit1 = nullptr;
  HWND button1 = nullptr;
  HWND edit2 = nullptr;
};

struct Search {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK MatchProcess(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id && IsWindowVisible(window) &&
      GetWindow(window, GW_OWNER) == nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectControl(HWND child, LPARAM parameter) {
  auto* form = reinterpret_cast<Form*>(parameter);
  wchar_t name[32];
  GetClassNameW(child, name, static_cast<int>(std::size(name)));
  RECT box;
  GetWindowRect(child, &box);
  if (_wcsicmp(name, L"Edit") == 0) {
    // The series box is the upper one.
    if (form->edit1 == nullptr) {
      form->edit1 = child;
    } else {
      RECT first;
      GetWindowRect(form->edit1, &first);
      form->edit2 = child;
      if (box.top < first.top) std::swap(form->edit1, form->edit2);
    }
  } else if (_wcsicmp(name, L"Button") == 0) {
    form->button1 = child;
  }
  return TRUE;
}

// Two edit boxes in a window of this process, of the program's styles and in
// the font the window asks for.
Form YardstickForm(const Form& program) {
  Form form;
  form.window = CreateWindowExW(0, L"STATIC", L"yardstick", WS_OVERLAPPEDWINDOW, 0, 0, 466, 157,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  const HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
  const auto copy = [&](HWND original) {
    const HWND edit =
        CreateWindowExW(static_cast<DWORD>(GetWindowLongPtrW(original, GWL_EXSTYLE)), L"EDIT", L"",
                        static_cast<DWORD>(GetWindowLongPtrW(original, GWL_STYLE)), 96, 16, 345, 21,
                        form.window, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return edit;
  };
  form.edit1 = copy(program.edit1);
  form.edit2 = copy(program.edit2);
  ShowWindow(form.window, SW_SHOWNOACTIVATE);
  UpdateWindow(form.window);
  Settle();
  return form;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: click_bench PROGRAM [REPEATS]\n");
    return 2;
  }
  const int repeats = std::max(1, argc > 2 ? _wtoi(argv[2]) : 7);
  PROCESS_INFORMATION process{};
  try {
    std::wstring command_line = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(argv[1], command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      throw std::runtime_error("cannot start the program");
    }
    WaitForInputIdle(process.hProcess, kPatienceMs);
    Search search{process.dwProcessId, nullptr};
    EnumWindows(MatchProcess, reinterpret_cast<LPARAM>(&search));
    Form program;
    program.window = search.found;
    if (program.window != nullptr) {
      EnumChildWindows(program.window, CollectControl, reinterpret_cast<LPARAM>(&program));
    }
    if (program.edit1 == nullptr || program.edit2 == nullptr || program.button1 == nullptr) {
      throw std::runtime_error("the program shows no window with two boxes and a button");
    }
    const Form yardstick = YardstickForm(program);

    const std::string typed_text = TypedSeries();
    const std::string normalized = quirkrank::NormalizeSeries(typed_text);
    const std::wstring typed = Wide(typed_text);
    const std::wstring series = Wide(normalized);
    const std::wstring result = Wide(quirkrank::SortSeries(quirkrank::SplitSeries(normalized)));

    const auto start_state = [&](const Form& form) {
      SetText(form.edit1, typed);
      SetText(form.edit2, L"");
      Settle();
    };
    std::vector<double> click_ms;
    std::vector<double> edit_ms;
    std::vector<double> one_box_ms;
    for (int i = 0; i < repeats; ++i) {
      start_state(program);
      click_ms.push_back(Milliseconds([&] { Send(program.button1, BM_CLICK, 0, 0); }));
      if (Text(program.edit1) != series || Text(program.edit2) != result) {
        throw std::runtime_error("the click did not give the expected texts");
      }
      start_state(yardstick);
      edit_ms.push_back(Milliseconds([&] {
        SetText(yardstick.edit1, series);
        SetText(yardstick.edit2, result);
      }));
      SetText(yardstick.edit1, L"");
      Settle();
      one_box_ms.push_back(Milliseconds([&] { SetText(yardstick.edit1, series); }));
    }

    const double click = quirkrank::bench::Median(click_ms);
    const double edit = quirkrank::bench::Median(edit_ms);
    std::printf("A click on a series of %zu characters (%zu in the result), median of %d:\n",
                typed.size(), result.size(), repeats);
    std::printf("  %-40s %8.1f ms\n", "the click", click);
    std::printf("  %-40s %8.1f ms\n", "EDIT controls taking the two texts", edit);
    std::printf("  %-40s %8.2fx\n", "ratio", click / edit);
    std::printf("  %-40s %8.1f ms\n", "an EDIT control taking 1 MiB",
                quirkrank::bench::Median(one_box_ms));
    PostMessageW(program.window, WM_CLOSE, 0, 0);
    WaitForSingleObject(process.hProcess, kPatienceMs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "click_bench: %s\n", error.what());
    if (process.hProcess != nullptr) TerminateProcess(process.hProcess, 1);
    return 1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}
