// The line editor of prompted entry. The typed line (at most 255 characters) is kept on the
// screen from the cursor position where the entry began, wrapping and scrolling like printed
// text. edit_line returns at Enter with the cursor after the typed text; Ctrl+C throws
// BreakEnding with the cursor there, and redirected input that ends raises "Input past end
// of file". The text cursor is shown only while a key is awaited.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

inline constexpr std::size_t kMaxEntryLength = 255;

class LineEditor {
 public:
  enum class Result { editing, enter, break_key };

  // Starts an empty entry at the console's cursor.
  explicit LineEditor(Console& con);

  Result handle_key(Key key);
  // Puts the screen cursor where the line's cursor is.
  void show_position();
  // Moves the line's cursor to the end of the text and the screen cursor after it.
  void move_to_end();

  const std::string& line() const { return line_; }
  std::size_t cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }

 private:
  void enter_char(std::uint8_t code);
  void erase(std::size_t from, std::size_t count);
  void redraw_from(std::size_t from, std::size_t old_length);
  void draw(std::size_t index, std::uint8_t code);
  void add_row();
  void bell();

  Console& console_;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
  int start_column_ = 1;   // screen column of position 0
  int anchor_row_ = 1;     // the row the entry began on, when it began past the last column
  std::vector<int> rows_;  // screen row of each row of the entry, as far as it has reached
};

// Reads one entry from the keyboard until Enter and returns the line.
std::string edit_line(Console& con);

}  // namespace console
