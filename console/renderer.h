// The renderer: turns the cell screen into terminal bytes, sending only what changed since
// the last frame, each cell as its code page 437 glyph (UTF-8 or an ASCII stand-in), so that
// cell content never reaches the terminal as a control byte or escape sequence. The screen
// sits at the window's top-left; between frames autowrap stays off and the cursor is at the
// model's (column 81 shown at 80), so the caller takes finish() on every way out. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace console {

struct RenderOptions {
  bool truecolor = false;  // exact VGA colours as 24-bit SGR; otherwise the 16 ANSI colours
  bool utf8 = true;        // glyphs in UTF-8; otherwise ASCII stand-ins
  // The terminal fills erased cells with the current background colour, as xterm-like
  // terminals do; runs of blanks are then erased rather than written. Off: every cell is
  // written.
  bool erase_with_background = true;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options);

  // Taken once at start: clears the whole window and hides the cursor.
  std::string start();
  // From the last frame sent to `screen`, sounding `bells`. Empty when nothing changed.
  std::string frame(const Screen& screen, int bells);
  // The terminal no longer shows the last frame (resize, resume): the next frame is full.
  void invalidate();
  // Shown instead of the screen while the window is smaller than 80x25.
  std::string too_small(int rows, int columns);
  // Before plain text is written over the screen: the frame brought up to date, the cursor
  // at the model's cursor, colours and autowrap back to the terminal's defaults.
  std::string before_report(const Screen& screen);
  // Hands the terminal back: cursor shape default and shown, colours reset, autowrap on.
  std::string finish();

 private:
  static constexpr int kCells = Screen::kRows * Screen::kColumns;

  // What one terminal cell shows, reduced to what the eye can tell apart: a blank keeps only
  // its background colour.
  struct Shown {
    char32_t glyph = 0;
    std::uint8_t attribute = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  using Frame = std::array<Shown, kCells>;

  // The terminal's SGR state; -1 where it is not one of ours (the terminal's default).
  struct Pen {
    int foreground = -1;
    int background = -1;
    int blink = 0;
  };

  // Everything known about the terminal. 0 for a row or column, and -1 for a mode, mean
  // "not known": the next use sets it outright.
  struct State {
    Frame shown{};
    Pen pen;
    int row = 0;
    int column = 0;
    int autowrap_off = -1;
    int cursor_visible = -1;
    int cursor_shape = -1;  // CursorShape::underline or ::block as set by DECSCUSR
    bool needs_clear = false;
  };

  Shown shown_of(const Cell& cell) const;
  Frame target_of(const Screen& screen) const;
  void forget();
  void clear(std::string& out);
  void scroll_if_cheaper(std::string& out, const Frame& target);
  void draw_row(std::string& out, const Frame& target, int row);
  void put(std::string& out, int row, int column, Shown cell);
  void erase(std::string& out, int row, int column, int count, Shown blank);
  void move_to(std::string& out, int row, int column);
  std::string horizontal_move(int row, int from, int to) const;
  void set_pen(std::string& out, Shown cell);
  void show_cursor(std::string& out, const Screen& screen);

  RenderOptions options_;
  State state_;
};

}  // namespace console
