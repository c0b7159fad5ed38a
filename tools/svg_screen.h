// A captured text screen (glyphs and PC colours per cell, and the cursor) drawn as an SVG
// image that looks like the PC colour text screen. The output depends only on the grid, so
// an unchanged screen gives the same bytes; the date the program shows is replaced by a
// fixed text first (mask_dates), so the images do not change from day to day.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools {

struct ScreenCell {
  std::string glyph = " ";  // one character, UTF-8
  int foreground = 7;       // PC colour 0-15
  int background = 0;       // PC colour 0-7
};

struct ScreenGrid {
  int rows = 25;
  int columns = 80;
  std::vector<ScreenCell> cells = std::vector<ScreenCell>(25 * 80);  // row by row
  bool cursor_visible = false;
  int cursor_row = 1;  // 1-based
  int cursor_column = 1;

  ScreenCell& at(int row, int column) { return cells[(row - 1) * columns + (column - 1)]; }
  const ScreenCell& at(int row, int column) const {
    return cells[(row - 1) * columns + (column - 1)];
  }
  std::string row_text(int row) const;
};

// The date as the program prints it (MM-DD-YYYY) wherever it appears, replaced cell by
// cell with `fixed_date`, colours kept. Returns how many dates were replaced.
int mask_dates(ScreenGrid& grid, std::string_view fixed_date);

// The SVG image: one cell is 9 by 16 pixels, as in the PC's text mode.
std::string to_svg(const ScreenGrid& grid, std::string_view title);

// "#RRGGBB" of a PC colour 0-15 (the VGA palette).
std::string pc_colour(int index);

}  // namespace tools
