// Replies and reports a terminal sends unasked, arriving whole or split between two reads,
// through the terminal session as the program runs: typed into an entry they add nothing to
// it, and at the menu they neither open a screen nor end the program. In-process, against
// the in-memory tty.
#include "testing/terminal_replies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST(TerminalRepliesTest, AtTheMenuTheyNeitherOpenAScreenNorEndTheProgram) {
  const test_support::TempDirectory directory;
  const std::string event_file = directory.file("reminder.dat");
  for (const auto& reply : terminal_replies()) {
    SCOPED_TRACE(reply.name);
    for (std::size_t split = 0; split <= reply.bytes.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split));
      Program program;
      type_split(program.tty, reply.bytes, split);
      program.tty.type("4");
      base::OpenFiles open_files;
      eventfile::PosixFileSystem file_system(directory.path());
      eventfile::Files files(file_system, open_files);
      // A key from the reply that opened a screen would leave it waiting for keys never
      // typed (a logic_error); one that ended the menu would leave the "4" unread.
      EXPECT_THROW(screens::run_kalendro(program.con, files), console::NormalEnding);
      EXPECT_EQ(program.tty.unread(), 0u) << "the menu ended before the 4";
      EXPECT_FALSE(std::filesystem::exists(event_file)) << "a screen ran";
    }
  }
}

}  // namespace
}  // namespace e2e
