#include "Application.h"

#include <quirkrank/frontend.h>
#include <quirkrank/utf16.h>

#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "Form.h"

namespace quirkrank::windows {
namespace {

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "GetModuleFileNameW");
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: ask again with more room
  }
}

std::string LowerCaseBySystem(std::string_view text) {
  std::wstring wide = frontend::Utf8ToUtf16<wchar_t>(text);
  if (!wide.empty()) CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return frontend::Utf16ToUtf8<wchar_t>(wide);
}

// Puts `text` on the clipboard for `owner`. Returns whether it did.
bool SetClipboardText(HWND owner, std::wstring_view text) noexcept {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  if (void* target = GlobalLock(memory)) {
    std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
    static_cast<wchar_t*>(target)[text.size()] = L'\0';
    GlobalUnlock(memory);
  } else {
    GlobalFree(memory);
    return false;
  }
  if (OpenClipboard(owner) == FALSE) {
    GlobalFree(memory);
    return false;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!set) GlobalFree(memory);  // the clipboard owns it only once set
  return set;
}

// Windows' message boxes copy their texts on Ctrl+C themselves; Wine's do
// not, and there a hook on the box's messages does it the same way for the
// box's duration. Wine tells itself apart by an export of its ntdll.
bool SystemBoxesCopyTheirText() noexcept {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

// The report being shown on this thread, while its copy hook is in place.
struct ShownReport {
  std::wstring_view caption;
  std::wstring_view text;
};
thread_local const ShownReport* shownReport = nullptr;

BOOL CALLBACK AddButtonCaption(HWND child, LPARAM buttons) noexcept {
  try {
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (lstrcmpiW(className, L"Button") == 0) {
      reinterpret_cast<std::vector<std::string>*>(buttons)->push_back(
          frontend::WithoutAccelerator(frontend::Utf16ToUtf8<wchar_t>(WindowText(child))));
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

void CopyReport(HWND box) noexcept {
  try {
    std::vector<std::string> buttons;
    EnumChildWindows(box, &AddButtonCaption, reinterpret_cast<LPARAM>(&buttons));
    const std::string copy =
        frontend::ReportCopyText(frontend::Utf16ToUtf8<wchar_t>(shownReport->caption),
                                 frontend::Utf16ToUtf8<wchar_t>(shownReport->text), buttons, "\r\n");
    SetClipboardText(box, frontend::Utf8ToUtf16<wchar_t>(copy));
  } catch (...) {  // nothing copied, as when the clipboard is busy
  }
}

LRESULT CALLBACK CopyReportOnCtrlC(int code, WPARAM wParam, LPARAM lParam) noexcept {
  if (code == MSGF_DIALOGBOX && shownReport != nullptr) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    const bool ctrlC = message->message == WM_KEYDOWN && message->wParam == 'C' &&
                       GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
    if (ctrlC) {
      const HWND box = GetAncestor(message->hwnd, GA_ROOT);
      wchar_t className[16] = {};
      GetClassNameW(box, className, 16);
      if (lstrcmpW(className, L"#32770") == 0) {  // the dialog class of message boxes
        CopyReport(box);
        return 1;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Makes Ctrl+C copy a report's texts while it lives, where the system's box
// does not do it itself.
class ReportCopier {
 public:
  explicit ReportCopier(const ShownReport& report) noexcept {
    if (SystemBoxesCopyTheirText()) return;
    hook_ = SetWindowsHookExW(WH_MSGFILTER, &CopyReportOnCtrlC, nullptr, GetCurrentThreadId());
    if (hook_ != nullptr) {
      previous_ = shownReport;
      shownReport = &report;
    }
  }
  ReportCopier(const ReportCopier&) = delete;
  ReportCopier& operator=(const ReportCopier&) = delete;
  ~ReportCopier() {
    if (hook_ == nullptr) return;
    UnhookWindowsHookEx(hook_);
    shownReport = previous_;
  }

 private:
  HHOOK hook_ = nullptr;
  const ShownReport* previous_ = nullptr;
};

}  // namespace

std::wstring Title() {
  return frontend::Utf8ToUtf16<wchar_t>(frontend::DefaultTitle(frontend::Utf16ToUtf8<wchar_t>(ModulePath()), frontend::PathStyle::kWindows,
                                        &LowerCaseBySystem));
}

void HandleException(HWND owner, const std::exception_ptr& failure) noexcept {
  try {
    const std::wstring text = frontend::Utf8ToUtf16<wchar_t>(frontend::FailureReportText(failure));
    const std::wstring caption = Title();
    const ShownReport report{caption, text};
    const ReportCopier copier(report);
    MessageBoxW(owner, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
  } catch (...) {
    MessageBoxW(owner, L"A failure could not be reported.", nullptr, MB_ICONERROR | MB_OK);
  }
}

int RunMessageLoop(HWND form) {
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                              "GetMessageW");
    }
    if (IsWindow(form) && IsDialogMessageW(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace quirkrank::windows
