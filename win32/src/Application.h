// The program's application layer: what the window's design expects of an
// application object, which Win32 does not have.
//
// The window was designed for a toolkit whose application object runs the
// message loop, catches what an event handler throws and shows it in a
// message box titled with the application's name. Here Guard() runs each
// handler and reports what escapes it, so that no exception ever unwinds
// through the system's frames (the system calls the window procedure).

#ifndef QUIRKRANK_WINDOWS_APPLICATION_H_
#define QUIRKRANK_WINDOWS_APPLICATION_H_

#include <windows.h>

#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quirkrank::windows {

/// The application's title: the front ends' default title of the running
/// executable's path, lower-cased by the system's rules ("quirkrank" for
/// quirkRank.exe). Throws std::system_error when the system cannot tell the
/// path, else only std::bad_alloc.
[[nodiscard]] std::wstring Title();

/// Reports `failure` in a modal message box owned by `owner` (may be null):
/// the error icon, the front ends' report text of the failure, one OK button,
/// and Title() as its caption; Ctrl+C in it copies its caption and text. Returns
/// once the user has closed it. Never throws: should the report itself fail, a
/// plainer box says so.
void HandleException(HWND owner, const std::exception_ptr& failure) noexcept;

/// Runs `handler` and reports what escapes it with HandleException() over
/// `owner`, so that nothing unwinds past. Returns whether the handler ran to
/// its end. Never throws.
template <typename Handler>
bool Guard(HWND owner, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (...) {
    HandleException(owner, std::current_exception());
    return false;
  }
}

/// Runs the message loop until WM_QUIT, with dialog navigation in `form`
/// (Tab, Shift+Tab, Space on a button). Returns the exit code that WM_QUIT
/// carries. Throws std::system_error when the system fails to give a message.
int RunMessageLoop(HWND form);

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_APPLICATION_H_
