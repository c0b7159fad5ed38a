/*
 * Turns a grid of character cells into SVG text and, as a separate step on the grid itself,
 * overwrites the dates in it. The image is built by appending to one string in paint order: a full
 * rectangle in the commonest background, runs of other backgrounds, words, then the cursor line,
 * so later elements lie over earlier ones. Rows and columns count from 1 and become pixels only
 * where an element is written. Nothing is kept between calls.
 */
#include "tools/svg_screen.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "base/markup.h"
#include "testing/vga_palette.h"

namespace tools {

namespace {

// All in pixels. Column c starts at x = (c - 1) * 9 and row r at y = (r - 1) * 16. Text stands 12
// below the top of its row, so row 12 is written at y = 11 * 16 + 12 = 188.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kBaseline = 12;
constexpr int kFontSize = 15;

// The size test turns away multi-byte UTF-8 glyphs, and the cast keeps isdigit from being handed a
// negative value.
bool is_digit(const ScreenCell& cell) {
  return cell.glyph.size() == 1 && std::isdigit(static_cast<unsigned char>(cell.glyph[0]));
}

bool is_date_at(const ScreenGrid& grid, int row, int column) {
  static constexpr std::string_view kShape = "99-99-9999";
  // Tested before any cell is read: a start in column 71 ends at 71 + 10 - 1 = 80 and fits, while
  // 72 would run on into the cells of the next row.
  if (column + static_cast<int>(kShape.size()) - 1 > grid.columns) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const ScreenCell& cell = grid.at(row, column + static_cast<int>(i));
    if (kShape[i] == '9' ? !is_digit(cell) : cell.glyph != "-") return false;
  }
  return true;
}

std::string number(int n) { return std::to_string(n); }

// Runs of one background colour per row, except the colour of the whole-screen rectangle.
void append_backgrounds(std::string& out, const ScreenGrid& grid, int screen_background) {
  for (int row = 1; row <= grid.rows; ++row) {
    int column = 1;
    while (column <= grid.columns) {
      const int bg = grid.at(row, column).background;
      int end = column;
      while (end + 1 <= grid.columns && grid.at(row, end + 1).background == bg) ++end;
      if (bg != screen_background) {
        out += "<rect x=\"" + number((column - 1) * kCellWidth) + "\" y=\"" +
               number((row - 1) * kCellHeight) + "\" width=\"" +
               number((end - column + 1) * kCellWidth) + "\" height=\"" + number(kCellHeight) +
               "\" fill=\"" + (pc_colour(bg)) + "\"/>\n";
      }
      column = end + 1;
    }
  }
}

// Words (runs of non-blank cells of one foreground colour), each placed on its own first
// cell: renderers differ in how they treat blanks inside a text, not in where a text starts.
// textLength keeps every glyph of a word on its cell whatever monospace font is used.
void append_texts(std::string& out, const ScreenGrid& grid) {
  for (int row = 1; row <= grid.rows; ++row) {
    int column = 1;
    while (column <= grid.columns) {
      const ScreenCell& first = grid.at(row, column);
      if (first.glyph == " ") {
        ++column;
        continue;
      }
      int end = column;
      // A change of foreground ends a run just as a blank does, because one text element has one
      // fill. The background is not compared: it is drawn separately, underneath.
      while (end + 1 <= grid.columns && grid.at(row, end + 1).glyph != " " &&
             grid.at(row, end + 1).foreground == first.foreground)
        ++end;
      std::string text;
      for (int c = column; c <= end; ++c) text += grid.at(row, c).glyph;
      out += "<text x=\"" + number((column - 1) * kCellWidth) + "\" y=\"" +
             number((row - 1) * kCellHeight + kBaseline) + "\" textLength=\"" +
             number((end - column + 1) * kCellWidth) + "\" fill=\"" +
             (pc_colour(first.foreground)) + "\" lengthAdjust=\"spacingAndGlyphs\">";
      base::append_markup_escaped(out, text);
      out += "</text>\n";
      column = end + 1;
    }
  }
}

// Masking with 15 keeps the index inside the array. The strict comparison gives a tie to the
// lowest colour number.
int most_common_background(const ScreenGrid& grid) {
  std::array<int, 16> counts{};
  for (const ScreenCell& cell : grid.cells) ++counts[cell.background & 15];
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (counts[i] > counts[best]) best = i;
  return best;
}

}  // namespace

std::string ScreenGrid::row_text(int row) const {
  std::string text;
  for (int column = 1; column <= columns; ++column) text += at(row, column).glyph;
  return text;
}

int mask_dates(ScreenGrid& grid, std::string_view fixed_date) {
  int replaced = 0;
  for (int row = 1; row <= grid.rows; ++row) {
    for (int column = 1; column <= grid.columns; ++column) {
      if (!is_date_at(grid, row, column)) continue;
      for (std::size_t i = 0; i < fixed_date.size() && column + static_cast<int>(i) <= grid.columns;
           ++i)
        grid.at(row, column + static_cast<int>(i)).glyph = std::string(1, fixed_date[i]);
      // Together with the loop's own increment this resumes just past the replacement: a
      // ten-character text at column 14 continues at 14 + 9 + 1 = 24.
      column += static_cast<int>(fixed_date.size()) - 1;
      ++replaced;
    }
  }
  return replaced;
}

std::string pc_colour(int index) {
  const test_support::Rgb& c = test_support::kVgaPalette[static_cast<std::size_t>(index & 15)];
  // Room for '#', six hex digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

std::string to_svg(const ScreenGrid& grid, std::string_view title) {
  const int width = grid.columns * kCellWidth;
  const int height = grid.rows * kCellHeight;
  const int screen_background = most_common_background(grid);
  std::string out;
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" viewBox=\"0 0 " + number(width) + " " + number(height) + "\">\n";
  out += "<title>";
  base::append_markup_escaped(out, title);
  out += "</title>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + (pc_colour(screen_background)) + "\"/>\n";
  append_backgrounds(out, grid, screen_background);
  out +=
      "<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
      "font-size=\"" +
      number(kFontSize) + "\">\n";
  append_texts(out, grid);
  out += "</g>\n";
  if (grid.cursor_visible && grid.cursor_row >= 1 && grid.cursor_row <= grid.rows &&
      grid.cursor_column >= 1) {
    // A cursor standing past the last column is drawn in that column, which also keeps the cell
    // lookup below within its row.
    const int column = grid.cursor_column > grid.columns ? grid.columns : grid.cursor_column;
    const ScreenCell& under = grid.at(grid.cursor_row, column);
    // The line is two pixels high and leaves one free below it: row 24 ends at y = 384, so it
    // starts at 381. It takes the text colour of the cell it underlines.
    out += "<rect x=\"" + number((column - 1) * kCellWidth) + "\" y=\"" +
           number(grid.cursor_row * kCellHeight - 3) + "\" width=\"" + number(kCellWidth) +
           "\" height=\"2\" fill=\"" + (pc_colour(under.foreground)) + "\"/>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace tools
