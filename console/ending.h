// The program's endings. run_program runs the program and carries out whichever ending it
// reaches: the normal end, a run-time error report, the break ending, or running out of
// memory. Every ending closes the open files; none redraws the screen.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/open_files.h"

namespace console {

// Returns the exit status: the error's number after a run-time error report (7 for running
// out of memory), 0 for the normal end and the break ending.
int run_program(Console& console, OpenFiles& open_files, const std::function<void()>& program);

}  // namespace console
