/*
 * Checks for a display first, then keeps the application and its window as locals for as long as
 * the message loop runs.
 */
#include "Program.h"

#include <cstdio>
#include <string>

#include "Application.h"
#include "DisplayCheck.h"
#include "Unit1.h"

namespace quirkrank {

int RunProgram(int argc, char* argv[], void (*shown)(QWidget& window)) {
  if (const std::string missing = MissingDisplay(argc, argv); !missing.empty()) {
    std::fprintf(stderr, "quirkrank: cannot open the window: %s.\n", missing.c_str());
    return 1;
  }
  Application application(argc, argv);
  // Declared after the application so that it is destroyed first; widgets need a living
  // application object.
  TForm1 Form1;
  Form1.show();
  if (shown != nullptr) shown(Form1);
  return Application::exec();
}

}  // namespace quirkrank
