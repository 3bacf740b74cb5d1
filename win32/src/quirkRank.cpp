// The program's entry: initialise the application, create Form1 as the main
// window, and run the message loop until Form1 is closed.

#include <windows.h>

#include <commctrl.h>

#include "Application.h"
#include "Unit1.h"

int WINAPI wWinMain(HINSTANCE instance, [[maybe_unused]] HINSTANCE previous,
                    [[maybe_unused]] PWSTR commandLine, int showCommand) {
  int exitCode = 1;
  quirkrank::windows::Guard(nullptr, [&] {
    // The system's look for the controls, which the manifest asks for, comes
    // with the common controls library.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    TForm1 Form1(instance);
    Form1.Show(showCommand);
    exitCode = quirkrank::windows::RunMessageLoop(Form1.Handle());
  });
  return exitCode;
}
