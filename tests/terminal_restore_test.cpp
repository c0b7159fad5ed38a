// The terminal is handed back as it was found on every way the program can end: the modes
// the slave side had before the start, the cursor shown and line wrapping on.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using e2e::kTimeout;
constexpr std::string_view kPrompt = e2e::kMenuPrompt;

class TerminalRestoreTest : public e2e::ProgramTest {
 protected:
  void start_at_menu(PtySession& session) {
    RunOptions o;
    o.cwd = directory_.string();
    ASSERT_TRUE(session.start(KALENDRO_BINARY, o)) << session.error();
    ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  }

  static void expect_raw(const PtySession& session) {
    const auto modes = session.modes_now();
    ASSERT_TRUE(modes.has_value());
    EXPECT_EQ(modes->c_lflag & (ICANON | ECHO | ISIG), 0u) << describe_modes(*modes);
    EXPECT_EQ(modes->c_iflag & (IXON | ICRNL), 0u) << describe_modes(*modes);
    EXPECT_EQ(modes->c_oflag & OPOST, 0u) << describe_modes(*modes);
  }

  static void expect_handed_back(PtySession& session) {
    const auto modes = session.modes_now();
    ASSERT_TRUE(modes.has_value());
    EXPECT_TRUE(same_modes(*modes, session.modes_before()))
        << "before: " << describe_modes(session.modes_before())
        << "\nafter:  " << describe_modes(*modes);
    EXPECT_TRUE(session.cursor_visible());
    EXPECT_EQ(session.dec_mode(7), std::optional<bool>(true)) << "autowrap";
  }
};

// The state letter of /proc/PID/stat ('T' when stopped).
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

TEST_F(TerminalRestoreTest, EveryEndingHandsTheTerminalBack) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    std::function<void(PtySession&)> end;
    int killed_by;  // 0: exits with `status`
    int status;
  };
  const auto none = [](const fs::path&) {};
  const auto by_signal = [](int number) {
    return [number](PtySession& session) { session.kill(number); };
  };
  const Case cases[] = {
      {"normal end", none, [](PtySession& s) { s.send("4"); }, 0, 0},
      {"run-time error", [](const fs::path& dir) { fs::create_directory(dir / "reminder.dat"); },
       [](PtySession& s) {
         s.send("1");
         ASSERT_TRUE(s.wait_for_text(8, 1, "Hit any key", kTimeout)) << s.screen_dump();
         // Keys typed during the short pause after the message are thrown away.
         s.settle(std::chrono::milliseconds(600));
         s.send(" ");
       },
       0, 75},  // "Path/File access error"
      {"break during an entry", none,
       [](PtySession& s) {
         s.send("2");
         ASSERT_TRUE(s.wait_for_text(9, 16, "Type the month", kTimeout)) << s.screen_dump();
         s.send("1\x03");
         ASSERT_TRUE(s.wait_for_text(11, 1, "Hit any key", kTimeout)) << s.screen_dump();
         s.settle(std::chrono::milliseconds(600));
         s.send(" ");
       },
       0, 0},
      {"SIGTERM", none, by_signal(SIGTERM), SIGTERM, 0},
      {"SIGHUP", none, by_signal(SIGHUP), SIGHUP, 0},
      {"SIGINT", none, by_signal(SIGINT), SIGINT, 0},
      {"SIGQUIT", none, by_signal(SIGQUIT), SIGQUIT, 0},
      {"SIGSEGV", none, by_signal(SIGSEGV), SIGSEGV, 0},
      {"SIGBUS", none, by_signal(SIGBUS), SIGBUS, 0},
      {"SIGFPE", none, by_signal(SIGFPE), SIGFPE, 0},
      {"SIGABRT", none, by_signal(SIGABRT), SIGABRT, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    c.prepare(directory_);
    PtySession session;
    start_at_menu(session);
    expect_raw(session);
    c.end(session);
    const auto status = session.wait_exit(kTimeout);
    ASSERT_TRUE(status.has_value()) << session.screen_dump();
    if (c.killed_by == 0) {
      EXPECT_TRUE(status->exited);
      EXPECT_EQ(status->code, c.status);
    } else {
      // The signal still ends the program the way it would have without the handler.
      EXPECT_FALSE(status->exited);
      EXPECT_EQ(status->signal, c.killed_by);
    }
    expect_handed_back(session);
  }
}

// Stopped from the keyboard (SIGTSTP, which the program catches) it hands the terminal back
// before it stops; stopped from outside (SIGSTOP, which no program can catch) the shell puts
// its own modes back. Either way continuing takes the terminal over again and redraws.
TEST_F(TerminalRestoreTest, ContinueAfterAStopTakesTheTerminalOverAndRedraws) {
  struct Case {
    const char* name;
    int stop;
    bool handed_back_by_the_program;
  };
  const Case cases[] = {
      {"SIGTSTP", SIGTSTP, true},
      {"SIGSTOP", SIGSTOP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    RunOptions o;
    o.cwd = directory_.string();
    o.job = true;
    ASSERT_TRUE(session.start(KALENDRO_BINARY, o)) << session.error();
    ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
    session.settle();
    session.kill(c.stop);
    ASSERT_TRUE(session.wait_until([&] { return process_state(session.pid()) == 'T'; }, kTimeout))
        << "not stopped";
    session.settle();
    if (c.handed_back_by_the_program) {
      expect_handed_back(session);
    } else {
      ASSERT_TRUE(session.set_modes(session.modes_before()));
    }

    const std::size_t before = session.output().size();
    session.kill(SIGCONT);
    ASSERT_TRUE(session.wait_until(
        [&] { return session.output().find(kPrompt, before) != std::string::npos; }, kTimeout))
        << "no redraw after continuing";
    session.settle();
    expect_raw(session);
    EXPECT_FALSE(session.cursor_visible());
    session.send("4");
    const auto status = session.wait_exit(kTimeout);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    expect_handed_back(session);
  }
}

}  // namespace
}  // namespace e2e
