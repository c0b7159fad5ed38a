/*
 * Runs the whole program once per key and checks how it leaves: NormalEnding is thrown, and both
 * the screen and the last presented frame are cleared to grey on black. Each case has its own
 * console, while the event directory comes from the fixture and is shared.
 */
#include "screens/program.h"

#include <gtest/gtest.h>

#include <string>

#include "base/runtime_error.h"
#include "console/ending.h"
#include "screens/screen_test_support.h"

namespace screens {
namespace {

class ProgramTest : public testing::ScreenTest {};

TEST_F(ProgramTest, AnyKeyButOneToThreeEndsOnAClearedGreyOnBlackScreen) {
  struct Case {
    const char* name;
    // An extended key is a zero byte and a scan code, so those cases pass the length 2; without it
    // the string would end at the zero. The last literal is split because "\01" would be one octal
    // escape.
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
      {"Up", std::string("\0H", 2)},
      {"F1", std::string("\0;", 2)},
      // An extended key whose scan code is the character "1" is not the key 1.
      {"scan code 49", std::string("\0"
                                   "1",
                                   2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console::FakeConsole fake;
    fake.keyboard.push(c.key);
    EXPECT_THROW(run_kalendro(fake.console, files_), console::NormalEnding);
    for (int row = 1; row <= console::Screen::kRows; ++row) {
      for (int column = 1; column <= console::Screen::kColumns; ++column) {
        // The background is in the high four bits and the foreground in the low four, so
        // set_colors(7, 0) gives 0x07.
        ASSERT_EQ(fake.screen.cell(row, column), (console::Cell{' ', 0x07}))
            << "row " << row << " column " << column;
      }
    }
    EXPECT_EQ(fake.screen.row(), 1);
    EXPECT_EQ(fake.screen.column(), 1);
    EXPECT_EQ(fake.screen.attribute(), 0x07);
    // The cleared screen is also what the terminal was last sent.
    EXPECT_EQ(console::text_dump(fake.display.last_frame()), console::text_dump(fake.screen));
    EXPECT_EQ(fake.display.last_frame().cell(12, 40).attribute, 0x07);
    EXPECT_FALSE(event_file_exists()) << "no screen ran";
  }
}

}  // namespace
}  // namespace screens
