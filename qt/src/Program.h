// The program's steps from start to end, kept apart from main() so that the
// start-up benchmark runs the very same steps.
#ifndef QUIRKRANK_APP_PROGRAM_H_
#define QUIRKRANK_APP_PROGRAM_H_

class QWidget;

namespace quirkrank {

/// Initialises the application object, creates Form1 as the main window,
/// shows it, hands it to `shown` (when not null) and runs the message loop
/// until Form1 is closed. Where no window can be opened at all, says so on
/// standard error and returns 1 without starting Qt. Takes main()'s
/// arguments; returns the program's exit status. Throws only what Qt's own
/// start throws (std::bad_alloc).
int RunProgram(int argc, char* argv[], void (*shown)(QWidget& window) = nullptr);

}  // namespace quirkrank

#endif  // QUIRKRANK_APP_PROGRAM_H_
