// The program's endings. run_program runs the program and carries out whichever ending it
// reaches: the normal end, a run-time error report, the break ending, or running out of
// memory. Every ending closes the open files; none redraws the screen.
#pragma once

#include <functional>

#include "base/open_files.h"
#include "console/console.h"

namespace console {

// Thrown by prompted entry on Ctrl+C or Ctrl+Break; ends the program with "*Break*".
struct BreakEnding {};
// Thrown by end_program: the normal end, reached from anywhere (for example when redirected
// standard input ends while the menu waits for a key).
struct NormalEnding {};

// The normal end of the program: unwinds to the program entry, which closes the open files
// and puts the terminal back, leaving the screen as it is.
[[noreturn]] void end_program();

// Returns the exit status: the error's number after a run-time error report (7 for running
// out of memory), 0 for the normal end and the break ending.
int run_program(Console& con, base::OpenFiles& open_files, const std::function<void()>& program);

}  // namespace console
