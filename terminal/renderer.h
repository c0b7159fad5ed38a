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

namespace terminal {

struct RenderOptions {
  bool truecolor = false;  // exact VGA colours as 24-bit SGR; otherwise the 16 ANSI colours
  bool utf8 = true;        // glyphs in UTF-8; otherwise ASCII stand-ins
  // The terminal fills erased cells with the current background colour, as xterm-like
  // terminals do; runs of blanks are then erased rather than written. Off: every cell is
  // written.
  bool erase_with_background = true;
  bool no_color = false;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options);

  // Taken once at start: clears the whole window and hides the cursor.
  std::string start();
  // From the last frame sent to `screen`, sounding `bells`. Empty when nothing changed.
  std::string frame(const console::Screen& screen, int bells);
  // The terminal no longer shows the last frame (resize, resume): the next frame is full.
  void invalidate();
  // Shown instead of the screen while the window is smaller than 80x25.
  std::string too_small(int rows, int columns);
  // Before plain text is written over the screen: the frame brought up to date, the cursor
  // at the model's cursor (past the last column as well), colours and autowrap back to the
  // terminal's defaults.
  std::string before_report(const console::Screen& screen);
  // Hands the terminal back: cursor shape default and shown, colours reset, autowrap on.
  std::string finish();

 private:
  static constexpr int kCells = console::Screen::kRows * console::Screen::kColumns;

  // What one terminal cell shows, reduced to what the eye can tell apart: a blank keeps only
  // its background colour. Left unset by default: every frame is filled whole before use.
  struct Shown {
    char32_t glyph;
    std::uint8_t attribute;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  using Frame = std::array<Shown, kCells>;
  // One hash per row, index 0 unused; equal rows hash alike, so differing hashes prove a change.
  using RowHashes = std::array<std::uint64_t, console::Screen::kRows + 1>;

  // The terminal's SGR state; -1 where it is not one of ours (the terminal's default).
  struct Pen {
    int foreground = -1;
    int background = -1;
    int blink = 0;
  };

  // Everything known about the terminal. 0 for a row or column, and -1 for a mode, mean
  // "not known": the next use sets it outright.
  struct State {
    Frame shown;  // filled by forget() before any use
    // The hashes of `shown`'s rows. Between frames `shown` is the last frame drawn when this
    // is true, and wholly unknown when it is false.
    RowHashes hashes;
    bool hashes_known = false;
    Pen pen;
    int row = 0;
    int column = 0;
    int autowrap_off = -1;
    int cursor_visible = -1;
    int cursor_shape = -1;  // CursorShape::underline or ::block as set by DECSCUSR
    bool needs_clear = false;
  };

  void build_target(const console::Screen& screen);
  bool row_shown(int row) const;
  void forget();
  void clear(std::string& out);
  bool scroll_if_cheaper(std::string& out);  // true if it scrolled
  void draw_row(std::string& out, int row);
  void put(std::string& out, int row, int column, Shown cell);
  void erase(std::string& out, int row, int column, int count, Shown blank);
  void move_to(std::string& out, int row, int column);
  // A cursor move within a row, chosen by its length in bytes.
  struct Horizontal {
    enum class Kind { none, carriage_return, to_column, forward, rewrite, backward };
    Kind kind = Kind::none;
    int size = 0;
  };
  Horizontal horizontal_move(int row, int from, int to) const;
  void append_horizontal(std::string& out, Horizontal move, int row, int from, int to) const;
  void set_pen(std::string& out, Shown cell);
  void show_cursor(std::string& out, const console::Screen& screen);

  RenderOptions options_;
  std::array<char32_t, 256> glyphs_{};  // of each cell code, in the chosen character set
  State state_;
  // The frame being drawn and its row hashes, kept from frame to frame: a row whose cells are
  // as they were is not made again.
  Frame target_;
  RowHashes target_hashes_{};
  std::array<console::Cell, kCells> cells_{};  // the screen's cells that target_ was made from
  bool cells_known_ = false;
  // Rows of target_ equal to the last frame's, which the terminal shows if it shows that frame
  // and nothing has scrolled since.
  std::array<bool, console::Screen::kRows + 1> row_as_before_{};
};

}  // namespace terminal
