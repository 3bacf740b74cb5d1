// quirkrank-cli: the series in the files named on the command line, or on
// standard input, through the steps of a click on the window's button, for
// inputs of any size. See HelpText() and the manual page quirkrank-cli(1).

#include "program.h"

int main(int argc, char* argv[]) { return quirkrank::cli::RunProgram(argc, argv); }
