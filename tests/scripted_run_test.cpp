// Scripted use: keys read from a file on standard input, one byte a key, Enter as CR or LF.
// The screen is still drawn on the controlling terminal, so the run is watched in a
// pseudo-terminal while its keys come from the file.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e_support.h"

namespace {

using e2e::record_bytes;

class ScriptedRun : public e2e::ProgramTest {
 protected:
  // Runs the program on `keys` to its end, which must come with exit status `status`.
  void run(std::string_view keys, int status = 0) {
    e2e::RunOptions options;
    options.stdin_mode = e2e::Stdin::file;
    options.stdin_bytes = std::string(keys);
    start_program(options);
    expect_exit(status);
    session_.settle();
  }
  bool screen_shows(std::string_view text) const {
    for (int row = 1; row <= 25; ++row) {
      if (session_.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// Menu keys stand alone; each entry ends with its Enter. The three visits below use LF,
// CR and CR LF line ends in turn.
const std::string kAddChristmas =
    "2"
    "12\n25\n\nChristmas\ny\n\n";
const std::string kAddPicnic =
    "2"
    "7\r4\r\rPicnic\rY\r\r";
const std::string kAddKalendroDay =
    "2"
    "3\r\n7\r\n1993\r\nKalendro day\r\ny\r\n\r";
const std::string kDeleteSecond =
    "3"
    "2\ny\n\n";  // July 4, the second in order

TEST_F(ScriptedRun, AddsAndDeletesEventsThenExitsOnKey4) {
  run(kAddChristmas + kAddPicnic + kAddKalendroDay + kDeleteSecond + "4");
  const std::string file = event_file();
  ASSERT_EQ(file.size(), 4u * 56u) << "two events and the empty record that ends them";
  std::string cleared = record_bytes(12, 25, 0, "Christmas");
  cleared[0] = cleared[1] = '\0';
  EXPECT_EQ(file.substr(56), record_bytes(3, 7, 1993, "Kalendro day") +
                                 record_bytes(12, 25, 0, "Christmas") + cleared);
  // The normal exit sequence ran: the screen is cleared to grey on black.
  EXPECT_FALSE(screen_shows("Kalendro")) << session_.screen_dump();
  EXPECT_EQ(session_.cell(12, 40).background, 0);
}

TEST_F(ScriptedRun, TheEndOfTheScriptAtTheMenuEndsWithTheMenuLeftOnScreen) {
  run(kAddChristmas);
  EXPECT_EQ(event_file().substr(56), record_bytes(12, 25, 0, "Christmas"));
  EXPECT_TRUE(screen_shows("Type the number of your choice")) << session_.screen_dump();
}

TEST_F(ScriptedRun, ALineEndAtTheMenuIsAKeyThatEndsTheRun) {
  // The LF after the last CR of the add visit is read by the menu, not by an entry.
  run("2"
      "12\r\n25\r\n\r\nChristmas\r\ny\r\n\r\n" +
      kAddPicnic);
  EXPECT_EQ(event_file().size(), 2u * 56u) << "the second visit never ran";
  EXPECT_FALSE(screen_shows("Kalendro")) << "it ended by the exit sequence";
}

TEST_F(ScriptedRun, TheEndOfTheScriptInsideAnEntryIsReportedAndWritesNothing) {
  run("2"
      "12\n25\n",
      62);  // "Input past end of file"
  EXPECT_TRUE(screen_shows("Input past end of file in module KALENDRO at address "))
      << session_.screen_dump();
  // Standard input is not the keyboard, so the report does not wait for a key.
  EXPECT_FALSE(screen_shows("Hit any key to return to system"));
  EXPECT_FALSE(std::filesystem::exists(directory_ / "reminder.dat"));
}

}  // namespace
