// The screens as a user meets them: the real program in an 80x25 pseudo-terminal, keys
// typed at it, the screen read back through a terminal emulator, reminder.dat read as bytes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e_support.h"

namespace {

using std::chrono::milliseconds;

using test_support::record_bytes;
constexpr std::string_view kFinalPause = "(End of events, press enter to continue)";
constexpr std::string_view kHitAnyKey = "Hit any key to return to system";

std::string padded(std::string_view date_part, int description_column,
                   std::string_view description) {
  std::string line(date_part);
  line.resize(description_column - 1, ' ');
  line += description;
  line.resize(80, ' ');
  return line;
}

class ScreensEndToEnd : public e2e::ProgramTest {
 protected:
  void start() {
    start_program();
    wait_for_menu();
  }
  // Types a whole add-event visit; `message_row` is where the outcome shows.
  void add(std::string_view entries, int message_row) {
    session_.send(std::string("2") + std::string(entries));
    wait_for(message_row, 34, "EVENT ADDED");
    session_.send("\r");
    wait_for_menu();
  }

  // A key for "Hit any key to return to system": keys typed during the pause before its
  // wait are discarded, so it goes only once the program has been quiet for a while.
  void press_key_after_report() {
    session_.settle(milliseconds(600));
    session_.send("x");
  }
};

TEST_F(ScreensEndToEnd, AddThreeOutOfOrderListDeleteOneListAgain) {
  start();
  add("12\r25\r\rChristmas\ry\r", 21);
  add("3\r7\r1993\rKalendro day\ry\r", 22);
  add("7\r4\r\rPicnic\rY\r", 21);

  session_.send("1");
  wait_for(25, 20, kFinalPause);
  EXPECT_EQ(session_.row_text(5), padded("  March 7  1993 ", 24, "Kalendro day"));
  EXPECT_EQ(session_.row_text(6), padded("  July 4 ", 24, "Picnic"));
  EXPECT_EQ(session_.row_text(7), padded("  December 25 ", 24, "Christmas"));
  EXPECT_EQ(session_.cell(5, 3).foreground, 15);
  EXPECT_EQ(session_.cell(5, 3).background, 1);
  session_.send("\r");
  wait_for_menu();

  session_.send("3");
  wait_for(24, 13, "(If you do not wish to delete an event, just hit enter)  ");
  EXPECT_EQ(session_.row_text(6), padded(" 2    July 4 ", 28, "Picnic"));
  session_.send("2\r");
  wait_for(19, 28, "Delete this event (y/n)? ");
  EXPECT_EQ(session_.row_text(11).substr(29, 8), "July  4 ");
  session_.send("y\r");
  wait_for(21, 33, "EVENT DELETED");
  session_.send("\r");
  wait_for_menu();

  session_.send("1");
  wait_for(25, 20, kFinalPause);
  EXPECT_EQ(session_.row_text(5), padded("  March 7  1993 ", 24, "Kalendro day"));
  EXPECT_EQ(session_.row_text(6), padded("  December 25 ", 24, "Christmas"));
  EXPECT_EQ(session_.row_text(7), std::string(80, ' '));
  session_.send("\r");
  wait_for_menu();

  session_.send("4");
  expect_exit_zero();
  // Record 1 is the file layer's; then the two events and the empty record that ends them.
  const std::string file = event_file();
  ASSERT_EQ(file.size(), 4u * 56u);
  std::string cleared = record_bytes(12, 25, 0, "Christmas");
  cleared[0] = cleared[1] = '\0';
  EXPECT_EQ(file.substr(56), record_bytes(3, 7, 1993, "Kalendro day") +
                                 record_bytes(12, 25, 0, "Christmas") + cleared);
}

TEST_F(ScreensEndToEnd, AYearOf40000EndsWithOverflowAndLeavesTheFileAsItWas) {
  const std::string before = std::string(56, '\0') + record_bytes(3, 2, 0, "Stored event");
  write_event_file(before);
  start();
  session_.send("26\r1\r40000\rToo late\ry\r");
  // The report starts on the row below the cursor (row 22, after the answer), then one
  // row is passed over.
  wait_for(23, 1, "Overflow in module KALENDRO at address ");
  wait_for(25, 1, kHitAnyKey);
  EXPECT_EQ(session_.row_text(20).substr(28, 23), "Add this event (y/N)? y");
  EXPECT_EQ(session_.row_text(22), std::string(80, ' ')) << "EVENT ADDED must not show";
  press_key_after_report();
  expect_exit(6);  // "Overflow"
  EXPECT_EQ(event_file(), before);
}

TEST_F(ScreensEndToEnd, AFailureOnTheListScreenKeepsWhatWasDrawnAndReportsBelowIt) {
  // A directory where the event file should be cannot be opened as one.
  std::filesystem::create_directory(event_path());
  start();
  session_.send("1");
  wait_for(6, 1, "Path/File access error in module KALENDRO at address ");
  wait_for(8, 1, kHitAnyKey);
  EXPECT_EQ(session_.row_text(1).substr(20, 8), "Kalendro");
  EXPECT_EQ(session_.row_text(3).substr(0, 10), "   Events:");
  EXPECT_EQ(session_.row_text(5), std::string(80, ' '));
  press_key_after_report();
  expect_exit(75);  // "Path/File access error"
  // The screen stays as it was, report included.
  EXPECT_EQ(session_.row_text(3).substr(0, 10), "   Events:");
  EXPECT_TRUE(std::filesystem::is_directory(event_path()));
}

}  // namespace
