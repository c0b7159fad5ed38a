/*
 * Keeps the cell grid, cursor and colours current as character codes arrive. put_text feeds
 * put_char byte by byte, which acts on a control code or hands the code to write_cell; that calls
 * new_line first when the row is already full. A colour change touches no existing cell, only
 * those written, cleared or scrolled in later.
 */
#include "console/screen.h"

#include <algorithm>

#include "base/runtime_error.h"

namespace console {
namespace {

constexpr int kPastEnd = Screen::kColumns + 1;
constexpr int kBottomRow = Screen::kRows;
constexpr int kTabWidth = 8;

}  // namespace

Screen::Screen() = default;

// Row must be 1-25 and column 1-80; neither is checked here, so a cursor column of 81 is not a
// valid argument.
const Cell& Screen::cell(int row, int column) const { return cells_[row - 1][column - 1]; }

std::span<const Cell, Screen::kColumns> Screen::row_cells(int row) const { return cells_[row - 1]; }

void Screen::set_colors(std::optional<int> foreground, std::optional<int> background) {
  if (!foreground && !background) base::raise_error(base::error::kIllegalFunctionCall);
  if (foreground && (*foreground < 0 || *foreground > 31)) {
    base::raise_error(base::error::kIllegalFunctionCall);
  }
  if (background && (*background < 0 || *background > 15)) {
    base::raise_error(base::error::kIllegalFunctionCall);
  }
  if (foreground) foreground_ = *foreground;
  if (background) background_ = *background;
  const int blink = foreground_ >= 16 ? 0x80 : 0;
  // Foreground 20 on background 9 gives 0x80 | 0x10 | 0x04 = 0x94. The fields keep 20 and 9
  // unreduced, so a later call that omits the foreground still blinks.
  attribute_ = static_cast<std::uint8_t>(blink | (background_ % 8) << 4 | foreground_ % 16);
}

void Screen::clear_screen() {
  const Cell blank{' ', attribute_};
  for (auto& line : cells_) line.fill(blank);
  row_ = 1;
  column_ = 1;
}

void Screen::locate(std::optional<int> row, std::optional<int> column) {
  // Both checked before either moves, so a refused call leaves the cursor where it was.
  if (row && (*row < 1 || *row > kRows)) base::raise_error(base::error::kIllegalFunctionCall);
  if (column && (*column < 1 || *column > kColumns))
    base::raise_error(base::error::kIllegalFunctionCall);
  if (row) row_ = *row;
  if (column) column_ = *column;
}

// The cursor-movement codes treat column 81 as column 80: moving the cursor ends the state of
// standing past the last column, as a line end does. Up and down keep the column as it is.
void Screen::put_char(std::uint8_t code) {
  switch (code) {
    case 7:
      ++bells_;
      return;
    case 9:
      // At least one blank is written: column 8 goes to 9, column 9 to 17, and column 81 wraps
      // first, ending at column 9 of the new row.
      do {
        write_cell(' ');
      } while ((column_ - 1) % kTabWidth != 0);
      return;
    case 10:
    case 13:
      new_line();
      return;
    case 11:
      row_ = 1;
      column_ = 1;
      return;
    case 12:
      clear_screen();
      return;
    case 28:
      if (column_ < kColumns) {
        ++column_;
      } else if (row_ >= kScrollRows) {
        // At the end of row 24 or 25 the cursor stops at column 80 instead of scrolling.
        column_ = kColumns;
      } else {
        ++row_;
        column_ = 1;
      }
      return;
    case 29:
      if (column_ > 1) {
        column_ = std::min(column_ - 1, kColumns);
      } else if (row_ != 1 && row_ != kBottomRow) {
        --row_;
        column_ = kColumns;
      }
      return;
    case 30:
      if (row_ != 1 && row_ != kBottomRow) --row_;
      return;
    case 31:
      if (row_ < kScrollRows) ++row_;
      return;
    default:
      write_cell(code);
      return;
  }
}

void Screen::put_text(std::string_view text) {
  for (const char c : text) put_char(static_cast<std::uint8_t>(c));
}

void Screen::new_line() {
  column_ = 1;
  if (row_ >= kScrollRows) {
    // A line end on row 25 also scrolls rows 1-24, and the cursor then moves up to row 24.
    scroll_up();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
}

int Screen::take_bells() {
  const int bells = bells_;
  bells_ = 0;
  return bells;
}

void Screen::write_cell(std::uint8_t code) {
  // The wrap waits for the next character, so column 80 of row 24 or 25 can be filled without
  // scrolling.
  if (column_ == kPastEnd) new_line();
  cells_[row_ - 1][column_ - 1] = Cell{code, attribute_};
  ++column_;
}

void Screen::scroll_up() {
  // Row 25 lies outside the scroll area and is left alone.
  std::copy(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  cells_[kScrollRows - 1].fill(Cell{' ', attribute_});
}

}  // namespace console
