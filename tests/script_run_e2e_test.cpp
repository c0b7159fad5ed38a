// The commands as a script runs them, with no terminal: against an event file that another
// program holds locked, with a libical that cannot be loaded, and with the iCalendar module
// where an installed program finds it or nowhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/records.h"
#include "testing/temp_directory.h"

extern char** environ;

namespace {

using namespace test_support;

struct Outcome {
  int status = -1;
  std::string error;  // standard error
};

// Runs the real program (or `program`) with `args` in `directory`, standard input closed,
// `env` added to the environment.
Outcome run_kalendro(const std::string& directory, std::vector<std::string> args,
                     std::vector<std::string> env = {},
                     const std::string& program = KALENDRO_BINARY) {
  args.insert(args.begin(), {program, "-C", directory});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  Outcome outcome;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) outcome.error.append(buffer, n);
  ::close(pipe_fds[0]);
  if (spawned != 0) return outcome;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  return outcome;
}

TEST(LockedEventFile, EveryChangeWaitsThenFailsWithTheFileKept) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"add", {"add", "12/25", "Christmas"}},
      {"delete", {"delete", "1", "--yes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    const std::string before = reserved_record() + record_bytes(3, 7, 1990, "Kalendro day");
    const std::string path = dir.file("reminder.dat");
    write_file(path, before);
    const int held = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as another Kalendro in the middle of a change
    const Outcome outcome = run_kalendro(dir.path(), c.args);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.error,
              "kalendro: reminder.dat: Permission denied: the file is locked by another "
              "program\n");
    EXPECT_EQ(read_file(path), before);
    ::close(held);
  }
}

// libical is loaded, through Kalendro's iCalendar module, only for iCalendar: a broken one
// fails that export and import with the reason and leaves every other format working.
TEST(IcalLibrary, AnUnloadableLibraryFailsOnlyICalendar) {
  TempDirectory dir;
  write_file(dir.file("reminder.dat"),
             reserved_record() + record_bytes(3, 7, 1990, "Kalendro day"));
  TempDirectory libraries;
  write_file(libraries.file("libical.so.3"), std::string("not a library"));
  const std::vector<std::string> env = {"LD_LIBRARY_PATH=" + libraries.path()};
  const Outcome ics = run_kalendro(dir.path(), {"export", "--format", "ics"}, env);
  EXPECT_EQ(ics.status, 1);
  const std::string reason = "kalendro: iCalendar needs kalendro-ical.so and libical: ";
  EXPECT_EQ(ics.error.rfind(reason, 0), 0u) << ics.error;
  EXPECT_NE(ics.error.find("libical.so.3"), std::string::npos) << ics.error;
  const Outcome csv = run_kalendro(dir.path(), {"export", "--format", "csv"}, env);
  EXPECT_EQ(csv.status, 0) << csv.error;

  write_file(dir.file("in.ics"), std::string("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
  write_file(dir.file("in.csv"), std::string("month,day,year,description\r\n1,1,,x\r\n"));
  const Outcome ics_in = run_kalendro(dir.path(), {"import", dir.file("in.ics")}, env);
  EXPECT_EQ(ics_in.status, 1);
  EXPECT_EQ(ics_in.error.rfind(
                "kalendro: " + dir.file("in.ics") + ": iCalendar needs kalendro-ical.so", 0),
            0u)
      << ics_in.error;
  const Outcome csv_in = run_kalendro(dir.path(), {"import", dir.file("in.csv")}, env);
  EXPECT_EQ(csv_in.status, 0) << csv_in.error;
}

// The program looks for its iCalendar module beside itself, then where it is installed; with
// none there, iCalendar fails naming both places, and nothing else does.
TEST(IcalLibrary, TheModuleIsFoundWhereItIsInstalled) {
  TempDirectory dir;
  write_file(dir.file("reminder.dat"),
             reserved_record() + record_bytes(3, 7, 1990, "Kalendro day"));
  TempDirectory prefix;
  namespace fs = std::filesystem;
  fs::create_directories(prefix.file("bin"));
  fs::copy_file(KALENDRO_BINARY, prefix.file("bin/kalendro"));
  const std::string program = prefix.file("bin/kalendro");

  const Outcome missing = run_kalendro(dir.path(), {"export"}, {}, program);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.error,
            "kalendro: iCalendar needs kalendro-ical.so and libical: "
            "kalendro-ical.so is in none of " +
                prefix.file("bin/") + ", " + prefix.file("bin/../lib/kalendro/modules/") + "\n");
  EXPECT_EQ(run_kalendro(dir.path(), {"export", "--format", "csv"}, {}, program).status, 0);

  fs::create_directories(prefix.file("lib/kalendro/modules"));
  fs::copy_file(KALENDRO_ICAL_MODULE, prefix.file("lib/kalendro/modules/kalendro-ical.so"));
  const Outcome found = run_kalendro(dir.path(), {"export"}, {}, program);
  EXPECT_EQ(found.status, 0) << found.error;
}

}  // namespace
