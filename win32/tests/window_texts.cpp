// Reads another program's window through the Win32 API, for the real-window
// tests: Wine's own message box copies nothing on Ctrl+C, so a report's texts
// are read the way any Windows program may read them.
//
// usage: window_texts CAPTION [SECONDS]
//
// Waits up to SECONDS (default 60) for a visible top-level window titled
// exactly CAPTION, then prints, in UTF-8, one line each: its caption, the
// caption of its owner, and every child window in reading order (top to
// bottom, then left to right) as its class, a colon, a space and its text,
// where an icon shows as "[icon]". Exits 1 when no such window appears.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A window of another program answers WM_GETTEXT with its current text, which
// for an edit control is what it shows, not the text it was made with.
std::wstring WindowText(HWND window) {
  constexpr UINT kPatienceMs = 10'000;
  DWORD_PTR length = 0;
  if (SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kPatienceMs, &length) ==
      0) {
    return L"[no answer]";
  }
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, kPatienceMs, &copied);
  text.resize(std::min<std::size_t>(copied, length));
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256];
  const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
  return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

struct Search {
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK MatchCaption(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  if (IsWindowVisible(window) && WindowText(window) == search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
  reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}

std::wstring Describe(HWND child) {
  const std::wstring class_name = ClassName(child);
  std::wstring text = WindowText(child);
  if (text.empty() && (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
      _wcsicmp(class_name.c_str(), L"Static") == 0) {
    // Another process's icon cannot be drawn or compared here; that it has
    // one is what can be told.
    if (SendMessageW(child, STM_GETICON, 0, 0) != 0) text = L"[icon]";
  }
  return class_name + L": " + text;
}

void PrintLine(const std::wstring& line) {
  const std::wstring with_end = line + L"\n";
  const int size = WideCharToMultiByte(
      CP_UTF8, 0, with_end.data(), static_cast<int>(with_end.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, with_end.data(), static_cast<int>(with_end.size()), bytes.data(),
                      size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: window_texts CAPTION [SECONDS]\n");
    return 2;
  }
  const ULONGLONG patience_ms = (argc == 3 ? std::wcstoull(argv[2], nullptr, 10) : 60) * 1000;
  const ULONGLONG start = GetTickCount64();
  Search search{argv[1], nullptr};
  for (;;) {
    EnumWindows(MatchCaption, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || GetTickCount64() - start >= patience_ms) break;
    Sleep(50);
  }
  if (search.found == nullptr) {
    std::fprintf(stderr, "window_texts: no visible window titled as asked\n");
    return 1;
  }
  PrintLine(L"caption: " + WindowText(search.found));
  const HWND owner = GetWindow(search.found, GW_OWNER);
  PrintLine(L"owner: " + (owner != nullptr ? WindowText(owner) : std::wstring()));
  std::vector<HWND> children;
  EnumChildWindows(search.found, CollectChild, reinterpret_cast<LPARAM>(&children));
  const auto reading_order = [](HWND left, HWND right) {
    RECT first;
    RECT second;
    GetWindowRect(left, &first);
    GetWindowRect(right, &second);
    return first.top != second.top ? first.top < second.top : first.left < second.left;
  };
  std::stable_sort(children.begin(), children.end(), reading_order);
  for (const HWND child : children) PrintLine(Describe(child));
  return 0;
}
