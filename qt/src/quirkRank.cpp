// The program's entry: initialise the application object, create Form1 as
// the main window, and run the message loop until Form1 is closed. Where no
// window can be opened at all, say so and end with status 1.

#include "Program.h"

int main(int argc, char* argv[]) { return quirkrank::RunProgram(argc, argv); }
