// The program itself, run to its first frame on the screen and no further:
// the start-up benchmark's measure of quirkrank.

#include "FirstFrame.h"
#include "Program.h"

int main(int argc, char* argv[]) {
  return quirkrank::RunProgram(argc, argv, &quirkrank::bench::QuitAfterFirstFrame);
}
