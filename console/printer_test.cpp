/*
 * Runs the print functions against a Screen model and reads back the cell rows and the cursor. The
 * fixture fills two neighbouring rows with dots, so a blank that was written can be told from a
 * cell that was passed over. The table tests restore that prepared screen before each case, place
 * the cursor, print or tab once, then compare both rows and the end position. Column 81 stands for
 * a full row whose line end has not happened yet.
 */
#include "console/printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "console/fake_console.h"
#include "console/screen.h"

namespace console {
namespace {

// Far enough above row 24 that moving to the next row does not scroll, so both rows stay where the
// expectations look for them.
constexpr int kRow = 5;

// Rows 5 and 6 filled with '.', so that every blank the printer writes shows.
class PrinterTest : public ::testing::Test {
 protected:
  // Filling the rows moves the cursor, so a test has to call start_at before it prints.
  PrinterTest() {
    for (int row : {kRow, kRow + 1}) {
      screen_.locate(row, 1);
      screen_.put_text(std::string(Screen::kColumns, '.'));
    }
  }

  // Puts the cursor on row 5 at `column`; 81 is reached by writing into column 80.
  void start_at(int column) {
    // The character written is the same '.' that already fills the cell, so reaching column 81
    // leaves the row looking untouched.
    if (column == Screen::kColumns + 1) {
      screen_.locate(kRow, Screen::kColumns);
      screen_.put_char('.');
    } else {
      screen_.locate(kRow, column);
    }
  }

  Screen screen_;
};

// An 80-column row of '.' with `text` laid in from `column`.
std::string dots_with(int column, std::string_view text) {
  // Columns count from 1 and string positions from 0, hence the minus one. As many characters are
  // replaced as are laid in, so the row stays 80 long as long as the text fits between the column
  // and the row's end.
  std::string row(Screen::kColumns, '.');
  row.replace(column - 1, text.size(), text);
  return row;
}
const std::string kDots(Screen::kColumns, '.');

// One printed item with its start column, the expected content of both rows and the expected
// cursor. The type held in the variant decides whether the text or the integer function is called.
struct ItemCase {
  const char* name;
  int column;
  std::variant<std::string, std::int16_t> item;
  PrintEnding ending;
  std::string row5;
  std::string row6;
  int end_row;
  int end_column;
};

// The room is 81 minus the cursor column. " 1993 " with its trailing blank takes 6 cells: from
// column 76 the room is 5 and the item moves down, from column 75 it is 6 and the item stays,
// leaving the cursor in column 81. A line ending from there must move one row, not two.
TEST_F(PrinterTest, ItemsFitCheckAndEndings) {
  const std::string eighty(80, 'a');
  const ItemCase cases[] = {
      {"integer stays right after its trailing blank", 10, std::int16_t{5}, PrintEnding::stay,
       dots_with(10, " 5 "), kDots, kRow, 13},
      {"6-char item with room 5 moves to the next line", 76, std::int16_t{1993}, PrintEnding::stay,
       kDots, dots_with(1, " 1993 "), kRow + 1, 7},
      {"6-char item with room 6 ends in column 81", 75, std::int16_t{1993}, PrintEnding::stay,
       dots_with(75, " 1993 "), kDots, kRow, 81},
      {"80 chars with line ending move one row only", 1, eighty, PrintEnding::line, eighty, kDots,
       kRow + 1, 1},
      {"10 chars from column 75 move whole", 75, std::string("0123456789"), PrintEnding::stay,
       kDots, dots_with(1, "0123456789"), kRow + 1, 11},
      {"10 chars from column 71 fill the row", 71, std::string("0123456789"), PrintEnding::stay,
       dots_with(71, "0123456789"), kDots, kRow, 81},
      {"trailing blanks count in the fit check", 79, std::string("ab "), PrintEnding::stay, kDots,
       dots_with(1, "ab "), kRow + 1, 4},
      {"one char from column 81 goes to the next row", 81, std::string("x"), PrintEnding::stay,
       kDots, dots_with(1, "x"), kRow + 1, 2},
      {"empty text with line from column 81 moves one row", 81, std::string(), PrintEnding::line,
       kDots, kDots, kRow + 1, 1},
      {"empty text with stay changes nothing", 40, std::string(), PrintEnding::stay, kDots, kDots,
       kRow, 40},
      {"empty text with stay in column 81 stays past the end", 81, std::string(), PrintEnding::stay,
       kDots, kDots, kRow, 81},
      {"empty text, zone from column 1", 1, std::string(), PrintEnding::zone,
       dots_with(1, std::string(14, ' ')), kDots, kRow, 15},
      {"empty text, zone from column 14", 14, std::string(), PrintEnding::zone, dots_with(14, " "),
       kDots, kRow, 15},
      {"empty text, zone from column 15", 15, std::string(), PrintEnding::zone,
       dots_with(15, std::string(14, ' ')), kDots, kRow, 29},
      {"empty text, zone from column 56", 56, std::string(), PrintEnding::zone, dots_with(56, " "),
       kDots, kRow, 57},
      {"empty text, zone from column 57 ends the line", 57, std::string(), PrintEnding::zone, kDots,
       kDots, kRow + 1, 1},
      {"empty text, zone from column 81 moves one row", 81, std::string(), PrintEnding::zone, kDots,
       kDots, kRow + 1, 1},
      {"text then zone pads to the next zone", 38, std::string("abc"), PrintEnding::zone,
       dots_with(38, "abc  "), kDots, kRow, 43},
      {"text ending on a zone column, then zone, moves a whole zone", 40, std::string("abc"),
       PrintEnding::zone, dots_with(40, "abc" + std::string(14, ' ')), kDots, kRow, 57},
      {"integer then zone", 1, std::int16_t{-7}, PrintEnding::zone, dots_with(1, "-7            "),
       kDots, kRow, 15},
      {"text leaving the cursor in column 57, then zone, ends the line", 50, std::string("1234567"),
       PrintEnding::zone, dots_with(50, "1234567"), kDots, kRow + 1, 1},
  };
  // Each case starts from this copy; otherwise blanks and text left by one case would show up in
  // the rows of the next.
  const Screen fresh = screen_;
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = fresh;
    start_at(c.column);
    // get_if gives null when the item holds an integer, which sends the case to print_integer.
    if (const auto* text = std::get_if<std::string>(&c.item)) {
      print_text(screen_, *text, c.ending);
    } else {
      print_integer(screen_, std::get<std::int16_t>(c.item), c.ending);
    }
    EXPECT_EQ(row_text(screen_, kRow), c.row5);
    EXPECT_EQ(row_text(screen_, kRow + 1), c.row6);
    EXPECT_EQ(screen_.row(), c.end_row);
    EXPECT_EQ(screen_.column(), c.end_column);
  }
}

// 100 characters fit no row, and since the cursor is already in column 1 the fit check adds no
// line end before them. The text fills row 5 with 80 characters and continues with 20 on row 6, so
// the cursor ends in column 21.
TEST_F(PrinterTest, TextLongerThanARowFromColumnOneWraps) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  start_at(1);
  print_text(screen_, text, PrintEnding::stay);
  EXPECT_EQ(row_text(screen_, kRow), text.substr(0, 80));
  EXPECT_EQ(row_text(screen_, kRow + 1), dots_with(1, text.substr(80)));
  EXPECT_EQ(screen_.row(), kRow + 1);
  EXPECT_EQ(screen_.column(), 21);
}

// The first number takes 13 cells and its blank the 14th, so the second starts in column 15 with
// its minus sign. The two items share the row because the first one uses the stay ending.
TEST_F(PrinterTest, SingleIsItsNumberTextAndOneBlank) {
  start_at(1);
  print_single(screen_, 12345678.0f, PrintEnding::stay);
  print_single(screen_, -0.5f, PrintEnding::line);
  EXPECT_EQ(row_text(screen_, kRow), dots_with(1, " 1.234568E+07 -.5 "));
  EXPECT_EQ(screen_.row(), kRow + 1);
  EXPECT_EQ(screen_.column(), 1);
}

// Foreground 15 and background 1 combine to 0x1F, the background in the high four bits. "ab" and
// 12 blanks cover columns 1 to 14; column 15 must keep the 0x07 it got when the fixture filled the
// row.
TEST_F(PrinterTest, ZoneBlanksTakeTheCurrentColours) {
  start_at(1);
  screen_.set_colors(15, 1);
  print_text(screen_, "ab", PrintEnding::zone);
  for (int column = 1; column <= 15; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(screen_.cell(kRow, column).attribute, column <= 14 ? 0x1F : 0x07);
  }
}

// Targets are reduced to 1 to 80 before they are compared with the cursor: 32767 gives 32766 % 80
// + 1 = 47, reached from column 1 with 46 blanks. A target left of the cursor ends the line first
// and pads from column 1 of the next row, which is also what happens to 80 when the cursor stands
// in column 81.
TEST_F(PrinterTest, TabTo) {
  struct Case {
    const char* name;
    int column;
    int target;
    std::string row5;
    std::string row6;
    int end_row;
    int end_column;
  };
  const Case cases[] = {
      {"21 from 1 writes 20 blanks", 1, 21, dots_with(1, std::string(20, ' ')), kDots, kRow, 21},
      {"10 from 30 ends the line and writes 9 blanks", 30, 10, kDots,
       dots_with(1, std::string(9, ' ')), kRow + 1, 10},
      {"30 from 30 does nothing", 30, 30, kDots, kDots, kRow, 30},
      {"31 from 30 writes one blank", 30, 31, dots_with(30, " "), kDots, kRow, 31},
      {"0 is column 1: from 1 nothing", 1, 0, kDots, kDots, kRow, 1},
      {"0 is column 1: from 5 ends the line", 5, 0, kDots, kDots, kRow + 1, 1},
      {"negative is column 1", 5, -3, kDots, kDots, kRow + 1, 1},
      {"81 is column 1 again", 10, 81, kDots, kDots, kRow + 1, 1},
      {"100 is column 20", 1, 100, dots_with(1, std::string(19, ' ')), kDots, kRow, 20},
      {"80 from 1 ends in column 80", 1, 80, dots_with(1, std::string(79, ' ')), kDots, kRow, 80},
      {"80 from column 81 ends the line first", 81, 80, kDots, dots_with(1, std::string(79, ' ')),
       kRow + 1, 80},
      {"largest 16-bit column", 1, 32767, dots_with(1, std::string(46, ' ')), kDots, kRow, 47},
  };
  // The copy brings back the dots, without which the blanks of an earlier case would hide whether
  // this one wrote its own.
  const Screen fresh = screen_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = fresh;
    start_at(c.column);
    tab_to(screen_, c.target);
    EXPECT_EQ(row_text(screen_, kRow), c.row5);
    EXPECT_EQ(row_text(screen_, kRow + 1), c.row6);
    EXPECT_EQ(screen_.row(), c.end_row);
    EXPECT_EQ(screen_.column(), c.end_column);
  }
}

// Uses a screen of its own, without the dotted rows. The line end on row 24 moves the rows up by
// one, so "second" goes from row 2 to 1 and "last" from row 24 to 23, while the cursor stays on
// the emptied row 24.
TEST(Printer, LineEndingOnTheLastScrollRowScrolls) {
  Screen screen;
  screen.locate(2, 1);
  screen.put_text("second");
  screen.locate(24, 1);
  print_text(screen, "last", PrintEnding::line);
  EXPECT_EQ(row_text(screen, 1).substr(0, 6), "second");
  EXPECT_EQ(row_text(screen, 23).substr(0, 4), "last");
  EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(screen.column(), 1);
}

}  // namespace
}  // namespace console
