// kalendro: keeps the yearly dates in reminder.dat in its data folder (-C DIR, else
// KALENDRO_DIR, else the current directory), full screen without a command, or through one
// of the commands. The process stays in the directory it was started in, so that the names
// typed after a command mean what the shell means by them.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/open_files.h"
#include "base/quote.h"
#include "commands/arguments.h"
#include "commands/command_line.h"
#include "commands/data_home.h"
#include "commands/messages.h"
#include "console/ending.h"
#include "console/screen.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "screens/program.h"
#include "terminal/posix_clock.h"
#include "terminal/posix_terminal.h"

int main(int argc, char** argv) {
  // Before the terminal is taken over, so that help, errors and commands leave it alone.
  const commands::Invocation invocation = commands::parse_arguments(argc, argv);
  const commands::DataHome home =
      commands::data_home(invocation.directory, std::getenv(commands::kDataHomeVariable));
  eventfile::PosixFileSystem here;
  // setup makes a missing folder itself, after asking, and works on no event file.
  const bool makes_folder =
      invocation.command == commands::Command::run && invocation.topic == "setup";
  std::vector<std::string> created;
  auto refusal = commands::writes_event_file(invocation)
                     ? commands::make_data_home(here, home, created)
                     : std::nullopt;
  for (const std::string& made : created) {
    std::fprintf(stderr, "kalendro: created %s\n", base::quoted(made).c_str());
  }
  if (!refusal && !makes_folder) refusal = commands::folder_refusal(home);
  if (refusal) {
    std::fprintf(stderr, "kalendro: %s\n", commands::failure_line(*refusal).c_str());
    return commands::kFailed;
  }
  terminal::PosixClock clock;
  std::optional<eventfile::PosixFileSystem> elsewhere;
  if (!home.folder.empty() && !makes_folder) elsewhere.emplace(home.folder);
  eventfile::PosixFileSystem& file_system = elsewhere ? *elsewhere : here;
  if (invocation.command != commands::Command::screen) {
    // A file-size limit then fails the write with EFBIG, which the commands report and clean
    // up after, instead of killing them with their scratch file left behind.
    ::signal(SIGXFSZ, SIG_IGN);
    commands::Environment environment{
        file_system,   clock,         STDIN_FILENO,
        STDOUT_FILENO, STDERR_FILENO, ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1,
        home,          &here};
    return commands::run_command(invocation, environment);
  }
  if (const auto refusal = terminal::PosixTerminal::refusal()) {
    std::fprintf(stderr, "kalendro: %s\n", refusal->c_str());
    return 1;
  }
  terminal::PosixTerminal terminal;
  console::Screen screen;
  console::Console con(screen, terminal.display(), terminal.keyboard(), clock, terminal.report());
  base::OpenFiles open_files;
  eventfile::Files files(file_system, open_files);
  return console::run_program(con, open_files, [&] { screens::run_kalendro(con, files); });
}
