// The cell screen: 25 rows of 80 cells, each a character code and a colour attribute,
// with one cursor whose column may be 81 (past the last column, until the next printable
// character or line end). Rows 1-24 scroll; row 25 never does. A pure model: no I/O.
// Positions count from 1. Argument faults raise "Illegal function call".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace console {

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attribute = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the terminal's text cursor looks like; only prompted entry ever shows it.
enum class CursorShape { hidden, underline, block };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr int kScrollRows = 24;

  Screen();

  const Cell& cell(int row, int column) const;
  // The 80 cells of a row, left to right.
  std::span<const Cell, kColumns> row_cells(int row) const;
  int row() const { return row_; }
  int column() const { return column_; }
  std::uint8_t attribute() const { return attribute_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // Foreground 0-31 (16 and up blink), background 0-15 (taken modulo 8); at least one given.
  void set_colors(std::optional<int> foreground, std::optional<int> background);
  void clear_screen();
  // Row 1-25 and column 1-80; an omitted one keeps its value.
  void locate(std::optional<int> row, std::optional<int> column);

  // One character, with the control codes 7, 9, 10, 11, 12, 13 and 28-31 acting.
  void put_char(std::uint8_t code);
  void put_text(std::string_view text);
  void new_line();

  // The bell is an event, not a cell: the display sounds it when it next presents.
  int take_bells();
  CursorShape cursor_shape() const { return cursor_shape_; }
  void set_cursor_shape(CursorShape shape) { cursor_shape_ = shape; }

 private:
  void write_cell(std::uint8_t code);
  void scroll_up();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  std::uint8_t attribute_ = 7;
  int bells_ = 0;
  CursorShape cursor_shape_ = CursorShape::hidden;
};

}  // namespace console
