// The program's entry: initialise the application object, create Form1 as
// the main window, and run the message loop until Form1 is closed.

#include "Application.h"
#include "Unit1.h"

#ifdef QUIRKRANK_FIRST_FRAME_BENCHMARK
#include "FirstFrame.h"
#endif

int main(int argc, char* argv[]) {
  quirkrank::Application application(argc, argv);
  TForm1 Form1;
  Form1.show();
#ifdef QUIRKRANK_FIRST_FRAME_BENCHMARK
  quirkrank::bench::QuitAfterFirstFrame(Form1);
#endif
  return quirkrank::Application::exec();
}
