// The stored description of the window Form1: the form's own properties and
// its five controls, as TForm1 builds them. Sizes are pixels at
// PixelsPerInch; the form's Width and Height are its outer size, frame
// included, and the controls' places are in the form's client area.

#ifndef QUIRKRANK_WINDOWS_UNIT1DESCRIPTION_H_
#define QUIRKRANK_WINDOWS_UNIT1DESCRIPTION_H_

#include <windows.h>

#include <array>

#include "Form.h"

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

// clang-format off
inline constexpr FormDescription kForm1Description = {
    .Name = L"Form1",
    .Left = 466, .Top = 461,
    .Width = 466, .Height = 157,
    .Caption = L"quirkRank",
    .Color = COLOR_BTNFACE,
    .Font = {.Name = L"MS Sans Serif", .Height = -11},
    .PixelsPerInch = 96,
    .TextHeight = 13,
};

// In the order in which the description lists them.
inline constexpr std::array<ControlDescription, 5> kForm1Controls = {{
    // Name     Class       Left Top Width Height  Caption or text                   Tab order    Id
    {L"Label1", L"STATIC",     8, 16,   67,  13, L"Type the serie",                  kNoTabOrder, kLabel1Id},
    {L"Label2", L"STATIC",     8, 88,   81,  13, L"Result quirk-ranked",             kNoTabOrder, kLabel2Id},
    {L"Edit1",  L"EDIT",      96, 16,  345,  21, L"4",                               0,           kEdit1Id},
    {L"Button1", L"BUTTON",    8, 48,  169,  25, L"Press here to apply quirkRank",   1,           kButton1Id},
    {L"edit2",  L"EDIT",      96, 88,  345,  21, L"",                                2,           kEdit2Id},
}};
// clang-format on

}  // namespace quirkrank::windows

#endif  // QUIRKRANK_WINDOWS_UNIT1DESCRIPTION_H_
