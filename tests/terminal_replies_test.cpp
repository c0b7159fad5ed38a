// Replies and reports a terminal sends unasked, arriving whole or split between two reads
// (with a long pause between them, too), through the terminal session as the program runs: typed
// into an entry they add nothing to it, and at the menu they neither open a screen nor end the
// program. In-process, against the in-memory tty.
#include "testing/terminal_replies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/open_files.h"
#include "console/console.h"
#include "console/ending.h"
#include "console/fake_console.h"
#include "console/prompt_input.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "screens/program.h"
#include "terminal/memory_tty.h"
#include "terminal/terminal_session.h"
#include "testing/temp_directory.h"
#include "testing/terminal_emulator.h"
#include "tests/e2e_support.h"

namespace e2e {
namespace {

using terminal::MemoryTty;
using terminal::TerminalSession;
using test_support::terminal_replies;

// The console over a session over the in-memory tty, as main builds it over the real one.
struct Program {
  MemoryTty tty;
  TerminalSession session{tty, {}};
  console::Screen screen;
  console::FixedClock clock;
  console::MemoryReport report;
  console::Console con{screen, session, session, clock, report};
};

// `bytes` typed in two reads, split at `split`.
void type_split(MemoryTty& tty, const std::string& bytes, std::size_t split) {
  tty.type(bytes.substr(0, split));
  tty.type(bytes.substr(split));
}

TEST(TerminalRepliesTest, InAnEntryTheyAddNothing) {
  for (const auto& reply : terminal_replies()) {
    SCOPED_TRACE(reply.name);
    const std::string typed = "ab" + reply.bytes + "c\r";
    for (std::size_t split = 0; split <= typed.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      Program program;
      type_split(program.tty, typed, split);
      std::string entry;
      console::prompt_line(program.con, "Text", entry);
      EXPECT_EQ(entry, "abc");
      EXPECT_EQ(program.tty.unread(), 0u);
    }
  }
}

// The menu run on what `type` typed and nothing after it must still be waiting for a key:
// a key from a reply that ended the menu would end the program (the ending leaves nothing
// typed to tell by), and one that opened a screen would make the event file.
void expect_menu_untouched(const std::function<void(MemoryTty&)>& type) {
  const test_support::TempDirectory directory;
  Program program;
  type(program.tty);
  base::OpenFiles open_files;
  eventfile::PosixFileSystem file_system(directory.path());
  eventfile::Files files(file_system, open_files);
  EXPECT_THROW(screens::run_kalendro(program.con, files), std::logic_error)
      << "the menu no longer waits for a key";
  EXPECT_EQ(program.tty.unread(), 0u);
  EXPECT_FALSE(std::filesystem::exists(directory.file("reminder.dat"))) << "a screen ran";
}

TEST(TerminalRepliesTest, AtTheMenuTheyNeitherOpenAScreenNorEndTheProgram) {
  for (const auto& reply : terminal_replies()) {
    SCOPED_TRACE(reply.name);
    for (std::size_t split = 0; split <= reply.bytes.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      expect_menu_untouched([&](MemoryTty& tty) { type_split(tty, reply.bytes, split); });
    }
  }
}

// Replies split by a pause far longer than the key decoder's delay, as ssh may split them.
struct PausedReply {
  const char* name;
  std::string before, after;
};
const std::vector<PausedReply>& paused_replies() {
  static const std::vector<PausedReply> replies = {
      {"OSC colour", "\x1b]11;rgb:", "ffff/ffff/dddd\x07"},
      {"SGR mouse", "\x1b[<0;10;", "5M"},
      {"OSC past 4 KiB", "\x1b]2;" + std::string(5000, 't'), "ttt\x07"},
      {"8-bit OSC",
       "\x9d"
       "11;rgb:",
       "ffff/ffff/dddd\x9c"},
      {"UTF-8 C1 OSC",
       "\xc2\x9d"
       "11;rgb:",
       "ffff/ffff/dddd\xc2\x9c"},
  };
  return replies;
}
constexpr std::chrono::milliseconds kPause{100};

TEST(TerminalRepliesTest, SplitByAPauseTheyAddNothingToAnEntry) {
  for (const auto& reply : paused_replies()) {
    SCOPED_TRACE(reply.name);
    Program program;
    program.tty.type("Bob" + reply.before);
    program.tty.pause(kPause);
    program.tty.type(reply.after + "\r");
    std::string entry;
    console::prompt_line(program.con, "Text", entry);
    EXPECT_EQ(entry, "Bob");
    EXPECT_EQ(program.tty.unread(), 0u);
  }
}

TEST(TerminalRepliesTest, SplitByAPauseTheyDoNothingAtTheMenu) {
  for (const auto& reply : paused_replies()) {
    SCOPED_TRACE(reply.name);
    expect_menu_untouched([&](MemoryTty& tty) {
      tty.type(reply.before);
      tty.pause(kPause);
      tty.type(reply.after);
    });
  }
}

// What the quiet decides still takes no longer than it: Esc typed 30 ms before the next key
// has cleared the entry by then, and text typed slowly stays text.
TEST(TerminalRepliesTest, ALoneEscStillClearsAnEntryWithin30ms) {
  Program program;
  program.tty.type("Bob");
  program.tty.type("\x1b");
  program.tty.pause(std::chrono::milliseconds(30));
  program.tty.type("Al");
  program.tty.pause(kPause);
  program.tty.type("\xc3");
  program.tty.pause(kPause);
  program.tty.type("\xa9\r");
  std::string entry;
  console::prompt_line(program.con, "Text", entry);
  EXPECT_EQ(entry, "Al\x82");
}

// The same through a real pseudo-terminal, each reply's second part sent well after its first.
class PausedRepliesTest : public ProgramTest {};

TEST_F(PausedRepliesTest, KeepTheRealMenuWaiting) {
  start_program();
  wait_for_menu();
  const std::string menu = session_.screen_dump();
  for (const auto& reply : paused_replies()) {
    SCOPED_TRACE(reply.name);
    session_.send(reply.before);
    std::this_thread::sleep_for(kPause);
    session_.send(reply.after);
    EXPECT_FALSE(session_.wait_exit(kPause).has_value()) << session_.screen_dump();
  }
  session_.settle();
  EXPECT_EQ(session_.screen_dump(), menu);
  session_.send("4");
  expect_exit_zero();
}

}  // namespace
}  // namespace e2e
