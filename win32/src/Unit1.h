// The program's window, Form1, laid out by the shared table
// (quirkrank/form_layout.h), with the control ids of Unit1Description.h.
//
// What other programs can rely on (the window's tests among them): the
// window's class is "TForm1" and its caption "quirkRank"; its controls are the
// system's EDIT, BUTTON and STATIC controls with the ids of ControlId
// (Edit1 101, Label1 102, Button1 103, edit2 104, Label2 105); a failure report
// is a message box owned by the window, captioned with the executable's title
// ("quirkrank" for quirkRank.exe).

#ifndef QUIRKRANK_WINDOWS_UNIT1_H_
#define QUIRKRANK_WINDOWS_UNIT1_H_

#include <windows.h>

#include "Form.h"
#include "Unit1Description.h"

/// The window: the series box Edit1, the button Button1 that orders the
/// series, and the result box edit2, each box with its label. The two boxes'
/// texts are all the state it keeps.
class TForm1 : public quirkrank::windows::TForm {
 public:
  /// The window class of the form.
  static constexpr const wchar_t* kClassName = L"TForm1";

  /// Builds the window from its description, hidden; Show() shows it. Throws
  /// std::system_error when the system refuses the window or a control.
  explicit TForm1(HINSTANCE instance);

  HWND Edit1;
  HWND Label1;
  HWND Button1;
  HWND edit2;
  HWND Label2;

 protected:
  void ControlNotification(int id, int code, HWND control) override;

 private:
  /// Orders the series in Edit1: clears edit2, rewrites Edit1 with commas for
  /// its spaces, cuts it into items, orders them and shows the result in
  /// edit2. `Sender` is not used. Throws quirkrank::EConvertError for an item
  /// character that is not a digit, leaving edit2 empty and Edit1 rewritten,
  /// and std::runtime_error when a box cannot take its new text.
  void Button1Click(HWND Sender);
};

#endif  // QUIRKRANK_WINDOWS_UNIT1_H_
