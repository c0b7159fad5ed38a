// kalendro: keeps the yearly dates in reminder.dat in the current directory.
#include <cstdio>

#include "console/ending.h"
#include "base/open_files.h"
#include "terminal/posix_clock.h"
#include "terminal/posix_terminal.h"
#include "console/screen.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "screens/program.h"
#include "screens/usage.h"

int main(int argc, char** argv) {
  // Before the terminal is taken over, so that --help can be read in any shell.
  if (const auto status = screens::handle_arguments(argc, argv, stdout)) return *status;
  if (const auto refusal = terminal::PosixTerminal::refusal()) {
    std::fprintf(stderr, "kalendro: %s\n", refusal->c_str());
    return 1;
  }
  terminal::PosixTerminal terminal;
  terminal::PosixClock clock;
  console::Screen screen;
  console::Console con(screen, terminal.display(), terminal.keyboard(), clock, terminal.report());
  base::OpenFiles open_files;
  eventfile::PosixFileSystem file_system;
  eventfile::Files files(file_system, open_files);
  return console::run_program(con, open_files, [&] { screens::run_kalendro(con, files); });
}
