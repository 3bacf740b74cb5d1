// The program's entry: initialise the application object, create Form1 as
// the main window, and run the message loop until Form1 is closed. Where no
// window can be opened at all, say so and end with status 1.

#include <cstdio>
#include <string>

#include "Application.h"
#include "DisplayCheck.h"
#include "Unit1.h"

#ifdef QUIRKRANK_FIRST_FRAME_BENCHMARK
#include "FirstFrame.h"
#endif

int main(int argc, char* argv[]) {
  if (const std::string missing = quirkrank::MissingDisplay(argc, argv); !missing.empty()) {
    std::fprintf(stderr, "quirkrank: cannot open the window: %s.\n", missing.c_str());
    return 1;
  }
  quirkrank::Application application(argc, argv);
  TForm1 Form1;
  Form1.show();
#ifdef QUIRKRANK_FIRST_FRAME_BENCHMARK
  quirkrank::bench::QuitAfterFirstFrame(Form1);
#endif
  return quirkrank::Application::exec();
}
