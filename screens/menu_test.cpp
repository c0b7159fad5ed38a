/*
 * Drives the main menu, the whole program and the shared title line on a fake console, with keys
 * queued before the run. The menu is checked through its text, its colours and the last frame sent
 * to the display, and the screens it starts through the event file they leave. Key 4 ends most of
 * the menu runs, since a menu that finds no key queued makes the fake keyboard throw. One test
 * goes through run_kalendro instead, which leaves by an exception after it has cleared the screen.
 */
#include "screens/menu.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "console/ending.h"
#include "console/fake_keys.h"
#include "console/scan_codes.h"
#include "screens/program.h"
#include "screens/screen_test_support.h"

namespace screens {
namespace {

using testing::kBrightWhiteOnBlue;
using testing::screen_literal;

// Used both for the first drawing and for the one after another screen has run, so a remnant of
// that screen would show as a difference. The date is the one the fixture's clock gives.
const std::string kMenuScreen = screen_literal(
    R"(
                            Almanacatorium v1.3                                 |
                    A date-reminder for your yearly events                      |
                                                                                |
                                  03-07-1993                                    |
                                                                                |
                                                                                |
             |   This is Kalendro, the program that adds and   |                |
             |               deletes your events.              |                |
                                                                                |
                                                                                |
                                                                                |
                Do you wish to:                                                 |
                                                                                |
                            1. List events                                      |
                                                                                |
                            2. Add an event                                     |
                                                                                |
                            3. Delete an event                                  |
                                                                                |
                            4. Exit Kalendro                                    |
                                                                                |
                                                                                |
                        Type the number of your choice                          |
                                                                                |
                                                                                |
)");

// Has the shape of an attribute dump: 25 rows of 80 characters, each ended by a bar and a line
// break.
std::string all_cells(char c) {
  std::string dump;
  for (int row = 0; row < 25; ++row) dump += std::string(80, c) + "|\n";
  return dump;
}

class MenuTest : public testing::ScreenTest {};

TEST_F(MenuTest, DrawsEveryTextInBrightWhiteOnBlueAndWaitsAtRow24) {
  type("4");
  main_menu(con_, files_);
  EXPECT_EQ(dump(), kMenuScreen);
  // Cells in the one expected colour come out as #, so a single cell in another colour breaks the
  // match, blanks included.
  EXPECT_EQ(console::attribute_dump(fake_.screen, {{kBrightWhiteOnBlue, '#'}}), all_cells('#'));
  EXPECT_EQ(fake_.screen.row(), 24);
  EXPECT_EQ(fake_.screen.column(), 1);
  // What the user saw while the menu waited is that same screen.
  EXPECT_EQ(console::text_dump(fake_.display.last_frame()), kMenuScreen);
}

TEST_F(MenuTest, SleepsOnTheKeyboardWhileNoKeyIsWaiting) {
  // The fake keyboard refuses to wait when nothing was typed; a menu that spun on
  // poll_key instead would never get here.
  EXPECT_THROW(main_menu(con_, files_), std::logic_error);
  // The exception comes from the wait for a key, so the menu must have been drawn before it.
  EXPECT_EQ(dump(), kMenuScreen);
}

TEST_F(MenuTest, KeysOneToThreeRunTheirScreenThenTheMenuIsDrawnAgain) {
  struct Case {
    const char* name;
    std::string keys;
    std::string file_before;
    std::string file_after;
    bool record_one_is_ours = true;  // false: record 1 of a new file is the file layer's
  };
  // The add keys are month 1, day 5, an empty year, the description, the answer y and a last
  // Enter. The 4 that ends each row belongs to the menu, which has to be back by then to read it.
  const Case cases[] = {
      // The list screen writes nothing.
      {"1 lists",
       "1\r"
       "4",
       "", ""},
      {"2 adds",
       "2"
       "1\r5\r\rWalk\ry\r\r"
       "4",
       "", std::string(56, '\0') + testing::record_bytes(1, 5, 0, "Walk"), false},
      // Nothing to delete: the screen returns at once after compacting the empty file.
      {"3 deletes",
       "3"
       "4",
       "", std::string(112, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_event_file(c.file_before);
    type(c.keys);
    main_menu(con_, files_);
    // main_menu returns with the menu still drawn, so this shows the redraw after the other
    // screen.
    EXPECT_EQ(dump(), kMenuScreen);
    EXPECT_EQ(fake_.keyboard.waiting(), 0u);
    const std::string after = event_file();
    if (!c.record_one_is_ours) {
      // Asserted before the first 56 bytes are skipped, because substr throws when the string is
      // shorter than that.
      ASSERT_EQ(after.size(), c.file_after.size());
      EXPECT_EQ(after.substr(56), c.file_after.substr(56));
    } else {
      EXPECT_EQ(after, c.file_after);
    }
    EXPECT_TRUE(open_files_.empty());
  }
}

// The whole program: the menu, then the exit sequence.
TEST_F(MenuTest, AnyKeyButOneToThreeEndsTheProgramOnAClearedGreyOnBlackScreen) {
  struct Case {
    const char* name;
    std::string key;
  };
  const Case cases[] = {
      {"4", "4"},
      {"a letter", "q"},
      {"Enter", "\r"},
      {"Escape", "\x1b"},
      {"blank", " "},
      {"Ctrl+C", "\x03"},
      {"zero", "0"},
      {"Up", console::extended_key(console::scan::kUp)},
      {"F1", console::extended_key(console::scan::kF1)},
      // An extended key whose scan code is the character "1" is not the key 1.
      {"scan code 49", console::extended_key('1')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new console for each key: the run before it left a cleared screen in grey on black, which
    // would let a run that did nothing pass.
    console::FakeConsole fake;
    fake.keyboard.push(c.key);
    // The exit is reported by this exception, which the caller has to catch; a plain return would
    // fail here.
    EXPECT_THROW(run_kalendro(fake.console, files_), console::NormalEnding);
    for (int row = 1; row <= console::Screen::kRows; ++row) {
      for (int column = 1; column <= console::Screen::kColumns; ++column) {
        ASSERT_EQ(fake.screen.cell(row, column), (console::Cell{' ', 0x07}))
            << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(fake.screen.row(), 1);
    EXPECT_EQ(fake.screen.column(), 1);
    EXPECT_EQ(fake.screen.attribute(), 0x07);
    // The cleared screen is also what the terminal was last sent.
    EXPECT_EQ(console::text_dump(fake.display.last_frame()), console::text_dump(fake.screen));
    // The text dumps carry no colours, so one cell near the middle stands for the attribute of the
    // frame that was sent.
    EXPECT_EQ(fake.display.last_frame().cell(12, 40).attribute, 0x07);
    // The list screen creates a missing file, so even a key wrongly taken as 1 would leave a trace
    // here.
    EXPECT_FALSE(event_file_exists()) << "no screen ran";
  }
}

TEST_F(MenuTest, TitleLineTakesColumns21To79OfTheCursorRowAndEndsIt) {
  fake_.clock.set({2099, 12, 31});
  con_.clear_screen();
  con_.locate(6, 1);
  show_title_line(con_);
  // 20 blanks, 49 characters of title, 10 of date and one blank make up the 80 columns; the date
  // thus ends in column 79.
  EXPECT_EQ(row(6), std::string(20, ' ') + std::string(kTitleText) + "12-31-2099" + " ");
  EXPECT_EQ(fake_.screen.row(), 7);
  EXPECT_EQ(fake_.screen.column(), 1);
}

}  // namespace
}  // namespace screens
