// What the Win32 window adds to the shared layout of Form1
// (quirkrank/form_layout.h): the ids of its controls.

#ifndef QUIRKRANK_WINDOWS_UNIT1DESCRIPTION_H_
#define QUIRKRANK_WINDOWS_UNIT1DESCRIPTION_H_

#include <string_view>

namespace quirkrank::windows {

/// The control ids by which the system, and the window's tests, tell the
/// controls apart (GetDlgItem). They stay as they are from one release to the
/// next; 1 and 2 are left out, because dialog navigation sends them for Enter
/// and Escape.
enum ControlId : int {
  kEdit1Id = 101,
  kLabel1Id = 102,
  kButton1Id = 103,
  kEdit2Id = 104,
  kLabel2Id = 105,
};

/// The id of Form1's control `name`, or 0 for a name it has none for. Never throws.
[[nodiscard]] constexpr int Form1ControlId(std::string_view name) noexcept {
  if (name == "Edit1") return kEdit1Id;
  if (name == "Label1") return kLabel1Id;
  if (name == "Button1") return kButton1Id;
  if (name == "edit2") return kEdit2Id;
  if (name == "Label2") return kLabel2Id;
  return 0;
}

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_UNIT1DESCRIPTION_H_
