// A terminal emulator (libvterm) to read back what a program's bytes show: the cells with
// their glyphs and PC colours, the cursor, the DEC modes. Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

struct Cell {
  std::string glyph;  // UTF-8; a blank for an empty cell
  char32_t codepoint = ' ';
  int foreground = 7;  // PC colour index 0-15
  int background = 0;  // PC colour index 0-7 (0-15 if the terminal was given more)
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

class TerminalEmulator {
 public:
  TerminalEmulator(int rows = 25, int columns = 80);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int columns);

  Cell cell(int row, int column) const;
  // 80 characters (as many as the window is wide), each cell's glyph in UTF-8.
  std::string row_text(int row) const;
  // Each cell as its code page 437 code ('?' where the glyph has none).
  std::string row_codes(int row) const;
  // All rows, each closed by '|', for failure messages.
  std::string screen_dump() const;
  int cursor_row() const;
  int cursor_column() const;
  // As the emulator was last told (a program hides it with CSI ?25l).
  bool cursor_visible() const;
  // A DEC private mode (7: autowrap, 25: cursor shown), asked the way a program would ask a
  // terminal; nothing if the emulator does not say.
  std::optional<bool> dec_mode(int mode);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The code page 437 code whose glyph is `ch`, if any.
std::optional<std::uint8_t> cp437_code_of(char32_t ch);

}  // namespace test_support
