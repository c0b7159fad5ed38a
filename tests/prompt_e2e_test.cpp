// Prompted entry in the real program: the add screen's entries typed with the terminal's own
// key sequences, a refused entry asked again, and Ctrl+C ending the program from an entry.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e_support.h"

namespace {

using std::chrono::milliseconds;

using e2e::kTimeout;
constexpr std::string_view kMonthText = "Type the month of the event (1-12) and hit enter";

// xterm's sequences for the editing keys.
constexpr std::string_view kLeft = "\x1b[D", kRight = "\x1b[C", kHome = "\x1b[H", kEnd = "\x1b[F",
                           kIns = "\x1b[2~", kDel = "\x1b[3~", kBackspace = "\x7f",
                           kCtrlLeft = "\x1b[1;5D", kCtrlRight = "\x1b[1;5C",
                           kCtrlEnd = "\x1b[1;5F";

class PromptEndToEnd : public e2e::ProgramTest {
 protected:
  void start_add_screen() {
    start_program();
    wait_for_menu();
    session_.send("2");
    wait_for(9, 16, kMonthText);
  }
  // Waits until the row shows `text` from `column` on, with blanks after it to the end.
  void wait_for_row_end(int row, int column, std::string_view text) {
    std::string expected(text);
    expected.resize(81 - column, ' ');
    wait_for(row, column, expected);
  }
  void expect_cursor(int row, int column) {
    ASSERT_TRUE(session_.wait_until(
        [&] { return session_.cursor_row() == row && session_.cursor_column() == column; },
        kTimeout))
        << "cursor at " << session_.cursor_row() << "," << session_.cursor_column() << ", expected "
        << row << "," << column << "\n"
        << session_.screen_dump();
  }
};

// The month entry starts in column 38 of row 10, after the one-blank prompt.
TEST_F(PromptEndToEnd, EditingKeysFromTheTerminal) {
  start_add_screen();
  session_.send("abc");
  session_.send(kHome);
  session_.send(kDel);
  wait_for_row_end(10, 37, " bc");
  expect_cursor(10, 38);

  session_.send(kEnd);
  session_.send(kBackspace);
  wait_for_row_end(10, 37, " b");
  session_.send(kLeft);
  session_.send(kIns);
  session_.send("x");
  wait_for_row_end(10, 37, " xb");
  expect_cursor(10, 39);

  session_.send(kRight);  // to the end, and insert mode off
  session_.send(kRight);  // at the end: a blank
  session_.send("z");
  wait_for_row_end(10, 37, " xb z");
  expect_cursor(10, 42);
  session_.send(kHome);
  session_.send("Q");  // overwrites again
  wait_for_row_end(10, 37, " Qb z");

  // A lone Esc clears the entry on the screen.
  session_.send("\x1b");
  wait_for_row_end(10, 37, " ");
  expect_cursor(10, 38);

  session_.send("7\r");
  wait_for(12, 17, "Type the day of the event (1-31) and hit enter");
  wait_for_row_end(10, 37, " 7");
}

// The word keys and Tab with the terminal's Ctrl+arrow sequences; the entry (position 0 in
// column 38) shows each result with the cursor where the line's cursor is.
TEST_F(PromptEndToEnd, WordKeysAndTabFromTheTerminal) {
  start_add_screen();
  session_.send("ab cd ef");
  session_.send(kCtrlLeft);
  expect_cursor(10, 44);
  session_.send(kCtrlLeft);
  expect_cursor(10, 41);
  session_.send(kCtrlEnd);
  wait_for_row_end(10, 37, " ab ");
  session_.send(kHome);
  session_.send(kCtrlRight);
  expect_cursor(10, 41);
  session_.send("\t9");  // 5 blanks from position 3 to 8, then the digit
  wait_for_row_end(10, 37, " ab      9");
  expect_cursor(10, 47);
}

// A number that does not fit single precision: its message, "Redo from start" and the
// prompt again from column 1; the rest of the form moves down with it.
TEST_F(PromptEndToEnd, RefusedEntryIsAskedAgain) {
  start_add_screen();
  session_.send("1e39\r");
  wait_for_row_end(12, 1, "Overflow");
  wait_for_row_end(13, 1, "Redo from start");
  wait_for_row_end(14, 1, " ");
  EXPECT_EQ(session_.row_text(11), std::string(80, ' '));
  EXPECT_EQ(session_.row_text(10).substr(36), " 1e39" + std::string(39, ' '));
  expect_cursor(14, 2);

  session_.send("12,3\r");
  wait_for_row_end(16, 1, "Redo from start");
  wait_for_row_end(17, 1, " ");

  session_.send("12\r");
  wait_for(19, 17, "Type the day of the event (1-31) and hit enter");
  wait_for_row_end(17, 1, " 12");
}

// Ctrl+C at the yes/no question after typing "yes": "*Break*" right after the typed text,
// then the key wait on the next row; nothing is added.
TEST_F(PromptEndToEnd, CtrlCEndsTheProgramFromAnEntry) {
  start_add_screen();
  session_.send("12\r25\r\rParty\r");
  wait_for(19, 29, "Add this event (y/N)? ");
  session_.send("yes");
  session_.send(kHome);
  session_.send("\x03");
  wait_for(19, 29, "Add this event (y/N)? yes*Break*");
  wait_for(20, 1, "Hit any key to return to system");
  session_.settle(milliseconds(600));
  session_.send("x");
  expect_exit_zero();
  EXPECT_FALSE(std::filesystem::exists(directory_ / "reminder.dat") &&
               std::filesystem::file_size(directory_ / "reminder.dat") > 0);
}

}  // namespace
