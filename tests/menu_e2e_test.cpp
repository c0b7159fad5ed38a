// The real program in a pseudo-terminal: the menu as the user sees it, the keys that leave,
// redirected input, a run-time error report, and a window too small for the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/e2e_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using e2e::kTimeout;
constexpr std::string_view kPrompt = e2e::kMenuPrompt;

// Gives month, day and year in local time, the way the menu shows them. tm_mon counts from 0 and
// tm_year from 1900, so 7 March 2026 (2, 7, 126) becomes "03-07-2026".
std::string today_text() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

// The tests here make their own PtySession, so one test can run the program several times, each on
// a fresh screen. The static helpers therefore take the session as an argument, and they hide the
// fixture's functions of the same name, which work on `session_`.
class MenuTest : public e2e::ProgramTest {
 protected:
  // start() passes its options on unchanged, so the scratch directory has to be set here. Options
  // built without this function would not have the program use the test's own reminder.dat.
  RunOptions options() const {
    RunOptions o;
    o.cwd = directory_.string();
    return o;
  }
  void start(PtySession& session, const RunOptions& o) {
    ASSERT_TRUE(session.start(KALENDRO_BINARY, o)) << session.error();
  }
  // Returns as soon as the prompt is on the screen. The wait is for that text alone, so a test
  // that goes on to compare the whole screen calls settle() first.
  void start_at_menu(PtySession& session) {
    start(session, options());
    ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  }
  static void expect_exit_zero(PtySession& session) { expect_exit(session, 0); }
  static void expect_exit(PtySession& session, int code) {
    // An empty status means that the time ran out. A program ended by a signal does give a status,
    // but with `exited` false, which is how an unhandled Ctrl+C or a broken pipe would show up.
    const auto status = session.wait_exit(kTimeout);
    ASSERT_TRUE(status.has_value()) << "still running\n" << session.screen_dump();
    EXPECT_TRUE(status->exited) << "killed by signal " << status->signal;
    EXPECT_EQ(status->code, code);
  }
  // Call this after the program has ended, since clearing the screen is the last thing it draws.
  // It stops at the first wrong row or cell, so a screen that wasn't cleared gives one failure and
  // not up to 2000.
  static void expect_cleared_grey_on_black(const PtySession& session) {
    for (int row = 1; row <= 25; ++row) {
      if (session.row_text(row) != std::string(80, ' ')) {
        ADD_FAILURE() << "row " << row << " not cleared\n" << session.screen_dump();
        return;
      }
      for (int column = 1; column <= 80; ++column) {
        const Cell cell = session.cell(row, column);
        // Only the background is compared, 0 being black; the foreground of a blank cell can't be
        // seen.
        if (cell.background != 0) {
          ADD_FAILURE() << "background " << cell.background << " at " << row << "," << column;
          return;
        }
      }
    }
    EXPECT_EQ(session.cursor_row(), 1);
    EXPECT_EQ(session.cursor_column(), 1);
  }
  // Looks at the first choice and the prompt as signs that the menu is there. Columns count from 1
  // and string positions from 0, so column 15 is substr(14) and column 25 is substr(24).
  static void expect_menu_shown(const PtySession& session) {
    EXPECT_TRUE(session.row_text(14).substr(14).starts_with("              1. List events"))
        << session.screen_dump();
    EXPECT_TRUE(session.row_text(23).substr(24).starts_with(kPrompt)) << session.screen_dump();
  }
};

TEST_F(MenuTest, MenuTextsStandAtTheirPlacesInBrightWhiteOnBlue) {
  PtySession session;
  start_at_menu(session);
  session.settle();
  struct Place {
    int row;
    int column;
    std::string text;
  };
  const Place places[] = {
      {1, 22, "       Almanacatorium v1.3"},
      {4, 35, today_text()},
      {7, 14, "|   This is Kalendro, the program that adds and   |"},
      {8, 14, "|               deletes your events.              |"},
      {12, 15, "  Do you wish to:"},
      {14, 15, "              1. List events"},
      {16, 15, "              2. Add an event"},
      {18, 15, "              3. Delete an event"},
      {20, 15, "              4. Exit Kalendro"},
      {23, 25, std::string(kPrompt)},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(p.text);
    const std::string row = session.row_text(p.row);
    // For the date in row 4, column 35, this compares the 10 characters from position 34. The 34
    // before them and the 36 from position 44 on must be blank, which makes up the 80 columns.
    EXPECT_EQ(row.substr(static_cast<std::size_t>(p.column - 1), p.text.size()), p.text);
    // Nothing else on the row: blanks before and after the text.
    EXPECT_EQ(row.substr(0, static_cast<std::size_t>(p.column - 1)),
              std::string(static_cast<std::size_t>(p.column - 1), ' '));
    const std::size_t end = static_cast<std::size_t>(p.column - 1) + p.text.size();
    EXPECT_EQ(row.substr(end), std::string(80 - end, ' '));
  }
  // The notice line: 38 characters from column 21 of row 2.
  const std::string notice = session.row_text(2);
  // Columns 21 and 58 are positions 20 and 57. Both must hold a character, with 20 blanks before
  // and 22 after, so the place and width of the notice are checked but not its wording.
  EXPECT_NE(notice[20], ' ');
  EXPECT_NE(notice[57], ' ');
  EXPECT_EQ(notice.substr(58), std::string(22, ' '));
  EXPECT_EQ(notice.substr(0, 20), std::string(20, ' '));

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const Cell cell = session.cell(row, column);
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      // ASSERT ends the test at the first wrong cell, and the trace says which one it is.
      // Background 1 is blue; foreground 15, bright white, is required only where there is a glyph
      // to see.
      ASSERT_EQ(cell.background, 1);
      ASSERT_FALSE(cell.blink);
      if (cell.glyph != " ") {
        ASSERT_EQ(cell.foreground, 15);
      }
    }
  }
  // The cursor rests at the start of the row below the prompt, and it is hidden.
  EXPECT_EQ(session.cursor_row(), 24);
  EXPECT_EQ(session.cursor_column(), 1);
  EXPECT_FALSE(session.cursor_visible());
}

TEST_F(MenuTest, EveryKeyButOneTwoThreeEndsWithAClearedScreen) {
  struct Case {
    const char* name;
    std::string key;
  };
  // The plain keys are covered in-process; these are the forms that only a real terminal's
  // bytes and raw mode give (Ctrl+C must not become SIGINT).
  const Case cases[] = {
      {"4", "4"},         {"escape", "\x1b"}, {"up arrow", "\x1b[A"}, {"F1", "\x1bOP"},
      {"ctrl+c", "\x03"}, {"alt+x", "\x1bx"}, {"delete", "\x7f"},
  };
  // Each key ends the program, so each case needs a new session.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    start_at_menu(session);
    // A lone ESC is also the first byte of the arrow, F1 and Alt sequences. The program has to
    // decide that nothing more is coming and leave within the time limit.
    session.send(c.key);
    expect_exit_zero(session);
    expect_cleared_grey_on_black(session);
  }
}

TEST_F(MenuTest, DroppedKeysKeepTheMenuWaiting) {
  PtySession session;
  start_at_menu(session);
  // Keypad 5, Ctrl+Up, Alt+Enter, Alt+comma, a character without a PC code.
  session.send("\x1b[E\x1b[1;5A\x1b\r\x1b,\xe2\x82\xac");
  // Waiting for something that must not happen takes the full time on every good run, so this uses
  // 300 ms and not kTimeout.
  EXPECT_FALSE(session.wait_exit(milliseconds(300)).has_value()) << session.screen_dump();
  expect_menu_shown(session);
  // A key that does count must still work afterwards, which shows that the dropped sequences left
  // no half-read input behind.
  session.send("4");
  expect_exit_zero(session);
}

TEST_F(MenuTest, ListScreenReturnsToARedrawnMenu) {
  PtySession session;
  start_at_menu(session);
  session.send("1");
  ASSERT_TRUE(session.wait_for_text(25, 20, "(End of events, press enter to continue)", kTimeout))
      << session.screen_dump();
  session.settle();
  EXPECT_TRUE(session.row_text(1).substr(20).starts_with("Kalendro   --    Add and delete events"))
      << session.screen_dump();
  // row_text pads the row with blanks up to column 80, so only the first ten characters are
  // compared.
  EXPECT_EQ(session.row_text(3).substr(0, 10), "   Events:");
  session.send("\r");
  ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  session.settle();
  expect_menu_shown(session);
  // The list's "press enter" line stood on row 25, where the menu has no text. A blank row shows
  // that the menu was redrawn in full and not just drawn over the list.
  EXPECT_EQ(session.row_text(25), std::string(80, ' '));
  // The test wrote no event file, so opening the list is what created it.
  EXPECT_TRUE(fs::exists(directory_ / "reminder.dat"));
  session.send("4");
  expect_exit_zero(session);
}

TEST_F(MenuTest, RedirectedInputDrawsOnTheTerminalAndEndsWhereItRunsOut) {
  struct Case {
    const char* name;
    Stdin mode;
    std::string input;
    // True when a key chose to leave, which clears the screen. When the input just runs out, the
    // program still ends with status 0, but the menu stays as it was.
    bool exit_sequence_runs;
  };
  const Case cases[] = {
      {"empty input ends at the menu", Stdin::file, "", false},
      {"4 leaves through the exit sequence", Stdin::file, "4", true},
      {"a list pause answered, then the end", Stdin::file, "1\r", false},
      {"no standard input at all ends at the menu", Stdin::closed, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session;
    RunOptions o = options();
    o.stdin_mode = c.mode;
    o.stdin_bytes = c.input;
    start(session, o);
    // The input is complete from the start, so the program may end at any moment. The screen is
    // examined only after the exit, when nothing more will be drawn.
    expect_exit_zero(session);
    if (c.exit_sequence_runs) {
      expect_cleared_grey_on_black(session);
    } else {
      expect_menu_shown(session);
      // The corner is still blue, so the screen wasn't cleared to black on the way out.
      EXPECT_EQ(session.cell(1, 1).background, 1);
    }
  }
}

TEST_F(MenuTest, RedirectedInputFromAPipeWaitsForMoreBytes) {
  PtySession session;
  RunOptions o = options();
  o.stdin_mode = Stdin::pipe;
  start(session, o);
  ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  // An open pipe without bytes isn't at its end, so the program has to wait, unlike with an empty
  // file.
  EXPECT_FALSE(session.wait_exit(milliseconds(300)).has_value());
  // Typing at the terminal does nothing while standard input is redirected.
  session.send("4");
  EXPECT_FALSE(session.wait_exit(milliseconds(300)).has_value());
  // Closing the pipe is what ends the input. From here it goes as with empty input: status 0 and
  // the menu left standing.
  session.close_stdin();
  expect_exit_zero(session);
  expect_menu_shown(session);
}

TEST_F(MenuTest, RunTimeErrorIsReportedBelowTheCursorAndAKeyEnds) {
  // A directory in the place of the event file makes opening it fail whoever runs the test, even
  // root, whom file permissions wouldn't stop.
  fs::create_directory(directory_ / "reminder.dat");
  PtySession session;
  start_at_menu(session);
  session.send("1");
  ASSERT_TRUE(session.wait_for_text(8, 1, "Hit any key to return to system", kTimeout))
      << session.screen_dump();
  session.settle();
  // The list screen had drawn its header with the cursor on row 5.
  EXPECT_TRUE(session.row_text(1).substr(20).starts_with("Kalendro   --    Add and delete events"))
      << session.screen_dump();
  // The report starts with a line break, so the cursor's row 5 stays blank. The message is on row
  // 6, and after another blank row the request for a key is on row 8.
  EXPECT_EQ(session.row_text(5), std::string(80, ' '));
  // regex_match has to cover the whole row, so the pattern ends in " *" for the blanks that fill
  // it up to column 80. The address may be any two groups of four hex digits.
  const std::regex report(
      "Path/File access error in module KALENDRO at address [0-9A-F]{4}:[0-9A-F]{4} *");
  EXPECT_TRUE(std::regex_match(session.row_text(6), report)) << session.row_text(6);
  EXPECT_EQ(session.row_text(7), std::string(80, ' '));
  EXPECT_FALSE(session.wait_exit(milliseconds(500)).has_value()) << "must wait for a key";
  session.send("x");
  expect_exit(session, 75);  // "Path/File access error"
  // Nothing is cleared or redrawn after the report.
  EXPECT_TRUE(std::regex_match(session.row_text(6), report)) << session.screen_dump();
  EXPECT_TRUE(session.row_text(1).substr(20).starts_with("Kalendro"));
}

TEST_F(MenuTest, RunTimeErrorWithOutputRedirectedGoesToTheFileWithoutAWait) {
  fs::create_directory(directory_ / "reminder.dat");
  PtySession session;
  RunOptions o = options();
  o.stdout_path = (directory_ / "out.txt").string();
  start(session, o);
  // The menu is still drawn on the terminal although standard output is a file, so the test can
  // wait for it as usual.
  ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  session.send("1");
  // No key is sent after the 1: the program must end without waiting for one.
  expect_exit(session, 75);  // "Path/File access error"
  std::FILE* f = std::fopen(o.stdout_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Zero-filled and read to one byte less than its size, so the text always ends in a NUL. The
  // match below still uses the length `n`, so a NUL inside the output would make it fail.
  char text[256] = {};
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const std::regex report(
      "\r\nPath/File access error in module KALENDRO at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
  EXPECT_TRUE(std::regex_match(std::string(text, n), report)) << std::string(text, n);
}

// A report written to a pipe whose reader has gone fails quietly: the ending is the same.
TEST_F(MenuTest, RunTimeErrorReportToAClosedPipeStillEndsWithTheErrorsStatus) {
  fs::create_directory(directory_ / "reminder.dat");
  const fs::path fifo = directory_ / "out.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PtySession session;
  RunOptions o = options();
  o.stdout_path = fifo.string();
  start(session, o);
  // Opening a FIFO only for writing waits until it has a reader, so this end is opened right after
  // the start. O_NONBLOCK makes this open return at once, even if the program hasn't reached its
  // own open yet.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The menu on the screen shows that the program has got past opening its output. The reader may
  // be closed only then, or that open could wait for good.
  ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  ::close(reader);
  session.send("1");
  // Writing to a pipe without a reader raises SIGPIPE, which by default kills the process.
  // expect_exit asks for a normal exit, so this status also proves that the signal didn't end the
  // program.
  expect_exit(session, 75);  // "Path/File access error"
}

// A real resize, signal and all; the session's policy for every size is checked in-process.
TEST_F(MenuTest, SmallWindowShowsANoticeAndResizingBackRedrawsInFull) {
  PtySession session;
  start_at_menu(session);
  // The size is given as rows, then columns. Row 14 still exists in a window of 20 rows, so the
  // wait below can watch "List events" vanish from it.
  session.resize(20, 60);
  ASSERT_TRUE(session.wait_until(
      [&] { return session.row_text(14).find("List events") == std::string::npos; }, kTimeout))
      << session.screen_dump();
  session.settle();
  EXPECT_NE(session.row_text(1).find("80x25"), std::string::npos) << session.screen_dump();
  session.resize(25, 80);
  ASSERT_TRUE(session.wait_for_text(23, 25, kPrompt, kTimeout)) << session.screen_dump();
  session.settle();
  expect_menu_shown(session);
  EXPECT_TRUE(session.row_text(1).substr(21).starts_with("       Almanacatorium v1.3"));
  // The bottom right cell lay outside the small window, so its blue background shows that the
  // redraw covered the whole screen again.
  EXPECT_EQ(session.cell(25, 80).background, 1);
  session.send("4");
  expect_exit_zero(session);
}

}  // namespace
}  // namespace e2e
