/*
 * Drives a Screen through cursor moves, character writes, colour changes and clears, then compares
 * cells, attributes and the cursor position with expected values. Many tests start from a screen
 * whose rows are filled with distinct letters, so a row's text tells whether it moved, scrolled or
 * was overwritten. Columns run from 1 to 80, and 81 stands for the state after a write to column
 * 80; the tests enter that state by writing, because locate refuses 81. Where a loop reuses one
 * screen, each case first places the cursor again, as text and colours carry over from the case
 * before.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "console/fake_console.h"
#include "testing/expect_error.h"

namespace console {
namespace {

// Spans the full width, so the result compares directly with what row_text gives for an untouched
// row.
std::string letters(int row) {
  return std::string(Screen::kColumns, static_cast<char>('A' + row - 1));
}

// Every row holds its own letter ('A' on row 1 ... 'Y' on row 25), so moves and scrolls show.
Screen lettered() {
  Screen screen;
  for (int row = 1; row <= Screen::kRows; ++row) {
    screen.locate(row, 1);
    // Exactly 80 characters leave the cursor at column 81 without wrapping, so filling row 25 does
    // not scroll the rows above it.
    screen.put_text(letters(row));
  }
  // Ends the column 81 state left by row 25; without this the next character written would scroll
  // the screen.
  screen.locate(1, 1);
  return screen;
}

// The cursor at (row, column); column 81 is reached by writing the row's letter into column 80.
void start_at(Screen& screen, int row, int column) {
  if (column == Screen::kColumns + 1) {
    screen.locate(row, Screen::kColumns);
    // On a lettered screen the cell already holds this letter, so the text stays the same and a
    // dump taken earlier still matches.
    screen.put_char(static_cast<std::uint8_t>('A' + row - 1));
  } else {
    screen.locate(row, column);
  }
}

// GoogleTest builds a new fixture object for each test, so one test's writes never reach another;
// cases looped over inside one test do share the screen.
class ScreenTest : public ::testing::Test {
 protected:
  // The qualified name is needed: inside the class, plain start_at finds this member and not the
  // free function.
  void start_at(int row, int column) { console::start_at(screen_, row, column); }

  Screen screen_ = lettered();
};

TEST(Screen, StartsBlankGreyOnBlackAtTheTopLeft) {
  const Screen screen;
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.attribute(), 7);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      // ASSERT ends the test at the first wrong cell, where EXPECT could report up to 2000 of
      // them.
      ASSERT_EQ(screen.cell(row, column), (Cell{' ', 7}));
    }
  }
}

TEST_F(ScreenTest, WritingColumn80StandsPastTheEndUntilTheNextCharacter) {
  start_at(5, 79);
  screen_.put_text("xy");
  EXPECT_EQ(screen_.row(), 5);
  EXPECT_EQ(screen_.column(), 81);
  // Row 6 is still untouched here: filling column 80 puts the wrap off until another character
  // arrives.
  EXPECT_EQ(row_text(screen_, 6), letters(6));
  screen_.put_char('z');
  EXPECT_EQ(row_text(screen_, 5), std::string(78, 'E') + "xy");
  // append with position 1 skips the first letter, so the expected row is 'z' followed by 79 'F'.
  EXPECT_EQ(row_text(screen_, 6), std::string("z").append(letters(6), 1));
  EXPECT_EQ(screen_.row(), 6);
  EXPECT_EQ(screen_.column(), 2);
}

TEST(Screen, NewLineScrollsRowsOneTo24AndLeavesRow25) {
  // Both rows must give the same result: the cursor ends on row 24 even when it began on row 25.
  for (int start_row : {24, 25}) {
    SCOPED_TRACE(start_row);
    Screen screen = lettered();
    screen.locate(start_row, 30);
    // Colours other than the initial ones show which attribute the freed row gets: 1 * 16 + 15 =
    // 0x1F, the colours set at the time of the scroll.
    screen.set_colors(15, 1);
    screen.new_line();
    // Row 1's 'A' is scrolled away and row 23 ends up with row 24's 'X'; row 24 is the blank one,
    // so the loop stops before it.
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(row_text(screen, row), letters(row + 1));
    EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
    EXPECT_EQ(screen.cell(24, 1).attribute, 0x1F);
    EXPECT_EQ(screen.cell(24, 80).attribute, 0x1F);
    EXPECT_EQ(row_text(screen, 25), letters(25));
    EXPECT_EQ(screen.cell(25, 1).attribute, 7);
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.column(), 1);
  }
}

TEST_F(ScreenTest, NewLineAboveRow24OnlyMovesDown) {
  const std::string before = text_dump(screen_);
  start_at(23, 40);
  screen_.new_line();
  EXPECT_EQ(text_dump(screen_), before);
  EXPECT_EQ(screen_.row(), 24);
  EXPECT_EQ(screen_.column(), 1);
}

TEST_F(ScreenTest, CharacterAfterColumn80OfRow25ScrollsAndLandsOnRow24) {
  start_at(25, 81);
  // The delayed wrap acts first as a new line: rows 1 to 24 scroll and the cursor goes to row 24,
  // column 1. Only then is '!' written, which leaves the cursor in column 2.
  screen_.put_char('!');
  EXPECT_EQ(row_text(screen_, 25), letters(25));
  EXPECT_EQ(row_text(screen_, 23), letters(24));
  EXPECT_EQ(row_text(screen_, 24), "!" + std::string(79, ' '));
  EXPECT_EQ(screen_.row(), 24);
  EXPECT_EQ(screen_.column(), 2);
}

TEST_F(ScreenTest, ControlCodesMoveTheCursorAndWriteNothing) {
  struct Case {
    const char* name;
    std::uint8_t code;
    int row, column;
    int end_row, end_column;
  };
  // Columns 80 and 81 differ: on row 24, code 28 stays at 80 but brings 81 back to 80. A new line
  // from column 81 moves down one row, not two, since the delayed wrap is not added to it. Row 25
  // is cut off from the others for codes 29, 30 and 31, none of which leaves it.
  const Case cases[] = {
      {"28 right", 28, 5, 10, 5, 11},
      {"28 from column 80 to the next row", 28, 5, 80, 6, 1},
      {"28 from column 81 to the next row", 28, 5, 81, 6, 1},
      {"28 on row 23 from column 80", 28, 23, 80, 24, 1},
      {"28 stays in column 80 on row 24", 28, 24, 80, 24, 80},
      {"28 stays in column 80 on row 25", 28, 25, 80, 25, 80},
      {"28 from column 81 on row 24", 28, 24, 81, 24, 80},
      {"28 on row 25 moves right", 28, 25, 1, 25, 2},
      {"29 left", 29, 5, 10, 5, 9},
      {"29 from column 1 to the row above", 29, 5, 1, 4, 80},
      {"29 from column 1 of row 24", 29, 24, 1, 23, 80},
      {"29 stays in column 1 on row 1", 29, 1, 1, 1, 1},
      {"29 stays in column 1 on row 25", 29, 25, 1, 25, 1},
      {"29 from column 81", 29, 5, 81, 5, 80},
      {"30 up", 30, 5, 10, 4, 10},
      {"30 on row 1 stays", 30, 1, 10, 1, 10},
      {"30 on row 25 stays", 30, 25, 10, 25, 10},
      {"30 on row 24", 30, 24, 10, 23, 10},
      {"31 down", 31, 5, 10, 6, 10},
      {"31 from row 23", 31, 23, 10, 24, 10},
      {"31 on row 24 stays", 31, 24, 10, 24, 10},
      {"31 on row 25 stays", 31, 25, 10, 25, 10},
      {"11 home", 11, 12, 40, 1, 1},
      {"10 new line", 10, 5, 10, 6, 1},
      {"13 new line", 13, 5, 10, 6, 1},
      {"13 from column 81 moves one row", 13, 5, 81, 6, 1},
      {"7 bell leaves the cursor", 7, 5, 10, 5, 10},
  };
  // One dump serves all cases, so a case that writes something makes the later ones fail too; the
  // first trace reported is the one to look at.
  const std::string before = text_dump(screen_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start_at(c.row, c.column);
    screen_.put_char(c.code);
    EXPECT_EQ(text_dump(screen_), before);
    EXPECT_EQ(screen_.row(), c.end_row);
    EXPECT_EQ(screen_.column(), c.end_column);
  }
}

TEST_F(ScreenTest, BellsAreCountedUntilTaken) {
  screen_.put_text("\a\a");
  screen_.put_char(7);
  // Text and single characters feed the same count, 2 + 1 = 3, and taking it sets it back to zero.
  EXPECT_EQ(screen_.take_bells(), 3);
  EXPECT_EQ(screen_.take_bells(), 0);
}

TEST(Screen, TabWritesBlanksToTheNextEighthColumn) {
  struct Case {
    int column;
    int end_row, end_column;
    int blanks;  // written from the start column (or column 1 of the next row)
  };
  // The stops are columns 1, 9, 17 and so on up to 73, then 81. From column 10 the tab writes 17 -
  // 10 = 7 blanks. From column 81 it wraps first and then writes 8 blanks on row 6, ending in
  // column 9.
  const Case cases[] = {
      {1, 5, 9, 8},   {8, 5, 9, 1},   {9, 5, 17, 8}, {10, 5, 17, 7},
      {73, 5, 81, 8}, {80, 5, 81, 1}, {81, 6, 9, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // A tab overwrites cells, so each case needs its own lettered screen.
    Screen screen = lettered();
    start_at(screen, 5, c.column);
    screen.put_char(9);
    EXPECT_EQ(screen.row(), c.end_row);
    EXPECT_EQ(screen.column(), c.end_column);
    const int first = c.end_row == 5 ? c.column : 1;
    std::string expected = letters(c.end_row);
    // String positions start at 0 and columns at 1: for column 10, positions 9 to 15 become blank.
    expected.replace(first - 1, c.blanks, std::string(c.blanks, ' '));
    EXPECT_EQ(row_text(screen, c.end_row), expected);
  }
}

TEST_F(ScreenTest, OtherCodesAreWrittenAsGlyphsHighBytesIncluded) {
  const std::uint8_t codes[] = {0, 1, 8, 27, 127, 128, 200, 255, 14, 26, 32};
  start_at(3, 1);
  screen_.set_colors(14, 4);
  // Building the string from iterators keeps the 0 byte, at which a C string would end.
  screen_.put_text(std::string(std::begin(codes), std::end(codes)));
  for (int i = 0; i < static_cast<int>(std::size(codes)); ++i) {
    SCOPED_TRACE(static_cast<int>(codes[i]));
    EXPECT_EQ(screen_.cell(3, i + 1), (Cell{codes[i], 0x4E}));
  }
  EXPECT_EQ(screen_.row(), 3);
  EXPECT_EQ(screen_.column(), static_cast<int>(std::size(codes)) + 1);
}

// A form feed printed and clear_screen both blank every cell in the colours then set and
// home the cursor, wherever it stood (column 81 included).
TEST_F(ScreenTest, ClearingBlanksEveryCellInTheNewColours) {
  struct Case {
    const char* name;
    int row, column;
    int foreground, background;
    std::function<void(Screen&)> clear;
  };
  const Case cases[] = {
      {"form feed", 10, 10, 2, 3, [](Screen& s) { s.put_char(12); }},
      {"clear_screen", 25, 81, 15, 1, [](Screen& s) { s.clear_screen(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Placed before the new colours are set, so the letter that the column 81 case writes has the
    // previous case's attribute, and a cell missed by the clear would show it.
    start_at(c.row, c.column);
    screen_.set_colors(c.foreground, c.background);
    c.clear(screen_);
    // Background 3 and foreground 2 give 0x32. The plain shift is enough because these foregrounds
    // are below 16 and the backgrounds below 8.
    const Cell blank{' ', static_cast<std::uint8_t>(c.background << 4 | c.foreground)};
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) {
        ASSERT_EQ(screen_.cell(row, column), blank) << row << "," << column;
      }
    }
    EXPECT_EQ(screen_.row(), 1);
    EXPECT_EQ(screen_.column(), 1);
  }
}

TEST(SetColors, AttributeFromForegroundAndBackground) {
  struct Case {
    std::optional<int> foreground, background;
    int want_foreground, want_background;
    // The low four bits come from the foreground, the next three from the background modulo 8, and
    // the top bit is set for foregrounds from 16 up. So (20, 9) gives 0x80 + 0x10 + 0x04 = 0x94,
    // while foreground() and background() still return 20 and 9.
    std::uint8_t attribute;
  };
  // Each starts from (15, 1).
  const Case cases[] = {
      {15, 1, 15, 1, 0x1F},
      {7, 0, 7, 0, 0x07},
      {0, 7, 0, 7, 0x70},
      {16, 0, 16, 0, 0x80},
      {31, 15, 31, 15, 0xFF},
      {20, 9, 20, 9, 0x94},
      {12, 8, 12, 8, 0x0C},
      {std::nullopt, 4, 15, 4, 0x4F},
      {2, std::nullopt, 2, 1, 0x12},
      {0, 0, 0, 0, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.foreground.value_or(-99) << "," << c.background.value_or(-99));
    Screen screen;
    // Gives an omitted argument a known value to keep: with only background 4 passed, foreground
    // 15 stays and the attribute is 0x4F.
    screen.set_colors(15, 1);
    screen.set_colors(c.foreground, c.background);
    EXPECT_EQ(screen.foreground(), c.want_foreground);
    EXPECT_EQ(screen.background(), c.want_background);
    EXPECT_EQ(screen.attribute(), c.attribute);
  }
}

TEST(SetColors, RefusedCallsChangeNothing) {
  struct Case {
    std::optional<int> foreground, background;
  };
  // Pairs such as (3, 16) have one valid half, which must not be stored when the other is refused.
  // Omitting both is refused as well.
  const Case cases[] = {
      {std::nullopt, std::nullopt}, {32, 0}, {-1, 0}, {0, 16}, {0, -1}, {32, std::nullopt},
      {std::nullopt, 16},           {3, 16}, {40, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.foreground.value_or(-99) << "," << c.background.value_or(-99));
    Screen screen;
    screen.set_colors(14, 4);
    EXPECT_EQ(test_support::error_number_of([&] { screen.set_colors(c.foreground, c.background); }),
              base::error::kIllegalFunctionCall);
    EXPECT_EQ(screen.foreground(), 14);
    EXPECT_EQ(screen.background(), 4);
    EXPECT_EQ(screen.attribute(), 0x4E);
  }
}

TEST(SetColors, OnlyLaterWritesTakeTheNewColours) {
  Screen screen;
  screen.put_text("ab");
  screen.set_colors(15, 1);
  screen.put_text("cd");
  const std::string dump = attribute_dump(screen, {{0x07, 'g'}, {0x1F, 'W'}});
  // The fifth cell was never written and still has the initial attribute 7, hence the final 'g'.
  EXPECT_EQ(dump.substr(0, 5), "ggWWg");
}

TEST_F(ScreenTest, LocateAcceptsRows1To25AndColumns1To80) {
  struct Case {
    std::optional<int> row, column;
    int end_row, end_column;
  };
  // Each starts from (7, 33).
  const Case cases[] = {
      {25, 22, 25, 22},           {1, 1, 1, 1},
      {25, 80, 25, 80},           {std::nullopt, 5, 7, 5},
      {12, std::nullopt, 12, 33}, {std::nullopt, std::nullopt, 7, 33},
  };
  const std::string before = text_dump(screen_);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row.value_or(-99) << "," << c.column.value_or(-99));
    // Puts the cursor at a known place, so an omitted row or column shows up as 7 or 33.
    screen_.locate(7, 33);
    screen_.locate(c.row, c.column);
    EXPECT_EQ(screen_.row(), c.end_row);
    EXPECT_EQ(screen_.column(), c.end_column);
  }
  EXPECT_EQ(text_dump(screen_), before);
}

TEST_F(ScreenTest, LocateRefusesOutOfRangeAndLeavesTheCursor) {
  struct Case {
    std::optional<int> row, column;
  };
  // Column 81 is refused even though the cursor can stand there, and (12, 81) must not move to row
  // 12 before its column is refused.
  const Case cases[] = {
      {26, 1}, {0, 5}, {3, 81}, {3, 0}, {-1, std::nullopt}, {std::nullopt, 81}, {12, 81}, {26, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row.value_or(-99) << "," << c.column.value_or(-99));
    screen_.locate(7, 33);
    EXPECT_EQ(test_support::error_number_of([&] { screen_.locate(c.row, c.column); }),
              base::error::kIllegalFunctionCall);
    EXPECT_EQ(screen_.row(), 7);
    EXPECT_EQ(screen_.column(), 33);
  }
}

TEST_F(ScreenTest, LocateWithAColumnEndsStandingPastTheEnd) {
  start_at(5, 81);
  // Naming column 80 cancels the delayed wrap, so the next character replaces the one in column 80
  // and does not go to row 6.
  screen_.locate(std::nullopt, 80);
  screen_.put_char('!');
  EXPECT_EQ(row_text(screen_, 5), std::string(79, 'E') + "!");
  EXPECT_EQ(row_text(screen_, 6), letters(6));
  EXPECT_EQ(screen_.column(), 81);
}

TEST_F(ScreenTest, LocateWithOnlyARowKeepsColumn81) {
  start_at(5, 81);
  // The delayed wrap moves along with the row: '!' then lands in column 1 of row 10 and row 9
  // stays whole.
  screen_.locate(9, std::nullopt);
  EXPECT_EQ(screen_.column(), 81);
  screen_.put_char('!');
  EXPECT_EQ(row_text(screen_, 9), letters(9));
  EXPECT_EQ(row_text(screen_, 10), std::string("!").append(letters(10), 1));
}

}  // namespace
}  // namespace console
