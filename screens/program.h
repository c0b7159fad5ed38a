// The program entry: the main menu, then the exit sequence (grey on black, a cleared
// screen, the normal end).
#pragma once

#include "console/console.h"
#include "eventfile/record_file.h"

namespace screens {

[[noreturn]] void run_kalendro(console::Console& con, eventfile::Files& files);

}  // namespace screens
