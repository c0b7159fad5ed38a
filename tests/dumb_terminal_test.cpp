// A terminal that cannot move its cursor (TERM dumb, empty or unset) cannot show the screen:
// the program says so in one line and ends with status 1 before touching the terminal. With
// no terminal to draw on at all, a script of keys runs as on any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

class DumbTerminalTest : public ProgramTest {};

TEST_F(DumbTerminalTest, IsRefusedInOneLineWithTheTerminalUntouched) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::vector<std::string> unset;
    const char* said;
  };
  const Case cases[] = {
      {"dumb", {"TERM=dumb"}, {}, "TERM=dumb names a terminal that cannot move the cursor"},
      {"empty", {"TERM="}, {}, "TERM is empty"},
      {"unset", {}, {"TERM"}, "TERM is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    RunOptions o;
    o.cwd = directory_.string();
    o.env = c.env;
    o.unset = c.unset;
    ASSERT_TRUE(session.start(KALENDRO_BINARY, o)) << session.error();
    const auto status = session.wait_exit(kTimeout);
    ASSERT_TRUE(status.has_value()) << session.screen_dump();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    const std::string& out = session.output();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "no control sequence at all";
    EXPECT_TRUE(out.starts_with("kalendro: ")) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
    EXPECT_NE(out.find("TERM=xterm-256color"), std::string::npos) << "which TERM to use";
    // One line: the terminal's own line end (the modes are as the shell left them).
    ASSERT_TRUE(out.ends_with("\r\n")) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1);
    const auto modes = session.modes_now();
    ASSERT_TRUE(modes.has_value());
    EXPECT_TRUE(same_modes(*modes, session.modes_before()));
    EXPECT_FALSE(std::filesystem::exists(event_path()));
  }
}

// Started in a session of its own, with no controlling terminal: no screen to draw on.
int run_without_a_terminal(const std::string& directory, const std::string& keys) {
  const std::string keys_path = directory + "/keys";
  std::FILE* f = std::fopen(keys_path.c_str(), "wb");
  std::fwrite(keys.data(), 1, keys.size(), f);
  std::fclose(f);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int in = ::open(keys_path.c_str(), O_RDONLY);
    const int out = ::open((directory + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    char term[] = "TERM=dumb";
    char* envp[] = {term, nullptr};
    char* argv[] = {const_cast<char*>(KALENDRO_BINARY), nullptr};
    execve(KALENDRO_BINARY, argv, envp);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(DumbTerminalTest, KeysFromAFileWithNoTerminalRunAsBefore) {
  EXPECT_EQ(run_without_a_terminal(directory_.string(),
                                   "2"
                                   "7\n4\n\nPicnic\ny\n\n4"),
            0);
  EXPECT_EQ(event_file().substr(56), record_bytes(7, 4, 0, "Picnic"));
}

}  // namespace
}  // namespace e2e
