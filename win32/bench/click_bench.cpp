// Times a click on a long series against what the window's edit controls
// alone spend on taking texts of that size, in one run, and prints the
// medians.
//
// usage: click_bench [REPEATS [CHARACTERS]]
//
// The series has CHARACTERS characters, 1 MiB unless told otherwise. Both
// sides start from the same state, the typed series in Edit1 and edit2 empty,
// and end in the same one: Edit1 with the series' comma form and edit2 with
// the result. Painting comes after both and is left out of both.

#include <windows.h>

#include <commctrl.h>

#include <quirkrank/bench_support.h>
#include <quirkrank/engine.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "Unit1.h"

namespace {

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring Text(HWND box) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Handles this thread's messages until none are left, so that painting from
// an earlier step never falls into a timed one.
void Settle() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc > 3) {
    std::fprintf(stderr, "usage: click_bench [REPEATS [CHARACTERS]]\n");
    return 2;
  }
  const int repeats = std::max(1, argc > 1 ? _wtoi(argv[1]) : 7);
  const std::size_t size = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : std::size_t{1} << 20;
  try {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    TForm1 form(GetModuleHandleW(nullptr));
    form.Show(SW_SHOWNORMAL);
    Settle();

    const std::string typed_text = quirkrank::bench::TypedSeries(size);
    const std::string normalized = quirkrank::NormalizeSeries(typed_text);
    const std::wstring typed = Wide(typed_text);
    const std::wstring series = Wide(normalized);
    const std::wstring result = Wide(quirkrank::SortSeries(quirkrank::SplitSeries(normalized)));

    const auto start_state = [&] {
      SetWindowTextW(form.Edit1, typed.c_str());
      SetWindowTextW(form.edit2, L"");
      Settle();
    };
    std::vector<double> click_ms;
    std::vector<double> edit_ms;
    std::vector<double> one_box_ms;
    for (int i = 0; i < repeats; ++i) {
      start_state();
      click_ms.push_back(
          quirkrank::bench::Milliseconds([&] { SendMessageW(form.Button1, BM_CLICK, 0, 0); }));
      if (Text(form.Edit1) != series || Text(form.edit2) != result) {
        std::fprintf(stderr, "click_bench: the click did not give the expected texts\n");
        return 1;
      }
      start_state();
      edit_ms.push_back(quirkrank::bench::Milliseconds([&] {
        SetWindowTextW(form.Edit1, series.c_str());
        SetWindowTextW(form.edit2, result.c_str());
      }));
      SetWindowTextW(form.Edit1, L"");
      Settle();
      one_box_ms.push_back(
          quirkrank::bench::Milliseconds([&] { SetWindowTextW(form.Edit1, series.c_str()); }));
    }

    const double click = quirkrank::bench::Median(click_ms);
    const double edit = quirkrank::bench::Median(edit_ms);
    quirkrank::bench::PrintReportHeading(
        "A click on a series of " + std::to_string(typed.size()) + " characters (" +
        std::to_string(result.size()) + " in the result), median of " + std::to_string(repeats) +
        ":");
    quirkrank::bench::PrintMilliseconds("the click", click);
    quirkrank::bench::PrintMilliseconds("the boxes taking the two texts", edit);
    quirkrank::bench::PrintRatio(click / edit);
    quirkrank::bench::PrintMilliseconds("one box taking the series",
                                        quirkrank::bench::Median(one_box_ms));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "click_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
