/*
 * Checks date masking and SVG drawing on grids built in memory, with no program or terminal
 * involved. Each test starts from the same blank blue screen, changes a few cells, and then looks
 * for exact pieces of the output, with coordinates worked out from the 9 by 16 pixel cell.
 * Counting elements as well shows that nothing extra was drawn.
 */
#include "tools/svg_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace tools {
namespace {

// A blue screen with white text, as the program draws it.
ScreenGrid blue_screen() {
  ScreenGrid grid;
  for (ScreenCell& cell : grid.cells) cell = {" ", 15, 1};
  return grid;
}

// Writes one byte per cell, so it suits ASCII only; a multi-byte glyph has to be assigned to its
// cell directly. Colours stay as they were, so they may be set before or after.
void put(ScreenGrid& grid, int row, int column, std::string_view text) {
  for (char c : text) grid.at(row, column++).glyph = std::string(1, c);
}

// The search restarts one character after each hit, so overlapping matches would count too.
int count(const std::string& haystack, std::string_view needle) {
  int n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

TEST(MaskDates, ReplacesEveryDateShapedRunAndNothingElse) {
  struct Case {
    const char* name;
    int column;
    std::string text;
    int replaced;
    std::string row_after;  // the row from `column`, as long as `text`
  };
  // With 80 columns, a date starting at 71 just fits. The last case fills columns 72 to 80 with
  // nine characters, so its shape would need a column 81.
  const Case cases[] = {
      {"title line date", 70, "12-31-2099", 1, "03-07-1993"},
      {"menu date", 35, "01-01-2000", 1, "03-07-1993"},
      {"ending in the last column", 71, "05-09-2024", 1, "03-07-1993"},
      {"two dates", 1, "01-02-2003 x 04-05-2006", 2, "03-07-1993 x 03-07-1993"},
      {"a letter inside", 1, "12-3a-2099", 0, "12-3a-2099"},
      {"one-digit month", 1, "1-07-1993 ", 0, "1-07-1993 "},
      {"slashes", 1, "01/02/2003", 0, "01/02/2003"},
      {"cut by the right edge", 72, "01-02-200", 0, "01-02-200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenGrid grid = blue_screen();
    put(grid, 4, c.column, c.text);
    // Only the first cell gets another colour, which shows that masking changes glyphs and not
    // whole cells.
    grid.at(4, c.column).foreground = 14;
    EXPECT_EQ(mask_dates(grid, "03-07-1993"), c.replaced);
    // Each glyph in this row is a single byte, so the byte offset in the row text equals the
    // column minus one.
    EXPECT_EQ(grid.row_text(4).substr(c.column - 1, c.text.size()), c.row_after);
    EXPECT_EQ(grid.at(4, c.column).foreground, 14) << "colours are kept";
  }
}

TEST(ToSvg, PlacesEachWordOnItsCellsInItsColour) {
  ScreenGrid grid = blue_screen();
  put(grid, 1, 22, "       Almanacatorium v1.3");
  // Columns 30 to 33 are the first four letters of "yellow", which starts at 30, so the word
  // splits into "yell" at x = 29 * 9 = 261 and "ow" at x = 33 * 9 = 297.
  for (int column = 30; column <= 33; ++column) grid.at(12, column).foreground = 14;
  put(grid, 12, 28, "a yellow b");
  const std::string svg = to_svg(grid, "menu");

  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      // Leading blanks are not drawn: the word starts at column 29, x = 28 * 9.
      {"first word", R"(<text x="252" y="12" textLength="126" fill="#FFFFFF")"
                     R"( lengthAdjust="spacingAndGlyphs">Almanacatorium</text>)"},
      {"after a blank", R"(<text x="387" y="12" textLength="36" fill="#FFFFFF")"
                        R"( lengthAdjust="spacingAndGlyphs">v1.3</text>)"},
      {"one cell", R"(<text x="243" y="188" textLength="9" fill="#FFFFFF")"},
      {"coloured part of a word", R"(<text x="261" y="188" textLength="36" fill="#FFFF55")"
                                  R"( lengthAdjust="spacingAndGlyphs">yell</text>)"},
      {"rest of the word", R"(<text x="297" y="188" textLength="18" fill="#FFFFFF")"
                           R"( lengthAdjust="spacingAndGlyphs">ow</text>)"},
      {"last word", R"(<text x="324" y="188" textLength="9" fill="#FFFFFF")"
                    R"( lengthAdjust="spacingAndGlyphs">b</text>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(svg.find(c.text), std::string::npos) << svg;
  }
  // Three words in row 12, one of them in two parts, make four elements, and row 1 adds two. A
  // higher count would mean blanks were drawn or words split further.
  EXPECT_EQ(count(svg, "<text "), 6);
}

TEST(ToSvg, DrawsTheCommonBackgroundOnceAndOtherBackgroundsAsRuns) {
  ScreenGrid grid = blue_screen();
  // Three cells in row 2 must merge into one rectangle: x = 4 * 9 = 36, y = 16, width 3 * 9 = 27.
  // The single cell in the bottom right corner checks a run that ends at the edge of the grid.
  for (int column = 5; column <= 7; ++column) grid.at(2, column).background = 4;
  grid.at(25, 80).background = 0;
  const std::string svg = to_svg(grid, "x");
  EXPECT_NE(svg.find("<rect width=\"100%\" height=\"100%\" fill=\"#0000AA\"/>"), std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"36\" y=\"16\" width=\"27\" height=\"16\" fill=\"#AA0000\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"711\" y=\"384\" width=\"9\" height=\"16\" fill=\"#000000\"/>"),
            std::string::npos);
  // The whole-screen rectangle and the two runs; the cursor is hidden by default and adds none.
  EXPECT_EQ(count(svg, "<rect "), 3);
}

TEST(ToSvg, EscapesMarkupAndKeepsUnicodeGlyphs) {
  ScreenGrid grid = blue_screen();
  put(grid, 5, 1, "<No&\"x\">");
  grid.at(6, 1).glyph = "\xC3\xAA";  // ê
  const std::string svg = to_svg(grid, "a<b");
  // The text has no blanks and one colour, so it must come out as a single element. Matching from
  // the end of the opening tag to the closing tag proves that nothing else is in it.
  EXPECT_NE(svg.find(">&lt;No&amp;&quot;x&quot;&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">\xC3\xAA</text>"), std::string::npos);
  EXPECT_NE(svg.find("<title>a&lt;b</title>"), std::string::npos);
  EXPECT_EQ(svg.find("a<b"), std::string::npos);
}

TEST(ToSvg, DrawsTheCursorOnlyWhenItIsShown) {
  ScreenGrid grid = blue_screen();
  grid.cursor_row = 24;
  grid.cursor_column = 81;  // past the last column: drawn in column 80
  const std::string hidden = to_svg(grid, "x");
  grid.cursor_visible = true;
  const std::string shown = to_svg(grid, "x");
  // Only the whole-screen rectangle is left when the cursor is hidden.
  EXPECT_EQ(count(hidden, "<rect "), 1);
  // Column 80 gives x = 79 * 9 = 711, and row 24 gives y = 24 * 16 - 3 = 381.
  EXPECT_NE(shown.find("<rect x=\"711\" y=\"381\" width=\"9\" height=\"2\" fill=\"#FFFFFF\"/>"),
            std::string::npos)
      << shown;
}

}  // namespace
}  // namespace tools
