// The renderer: turns the cell screen into terminal bytes, sending only what changed since
// the last frame, each cell as its code page 437 glyph (UTF-8 or an ASCII stand-in), so that
// cell content never reaches the terminal as a control byte or escape sequence. The screen
// sits at the window's top-left; between frames autowrap stays off and the cursor is at the
// model's (column 81 shown at 80), so the caller takes finish() on every way out. A screen
// wholly blank in black (the one the program leaves at its end) is drawn in the terminal's
// own default colours. Pure.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "console/screen.h"

namespace terminal {

struct RenderOptions {
  bool truecolor = false;  // exact VGA colours as 24-bit SGR; otherwise the 16 ANSI colours
  bool utf8 = true;        // glyphs in UTF-8; otherwise ASCII stand-ins
  // The terminal fills erased cells with the current background colour, as xterm-like
  // terminals do; runs of blanks are then erased rather than written. Off: only blanks in
  // the terminal's default colours are erased.
  bool erase_with_background = true;
  // No colour codes at all: the PC colours become bold (a bright foreground) and reverse
  // video (a background brighter than the foreground); blink stays.
  bool no_color = false;
};

class Renderer {
 public:
  explicit Renderer(RenderOptions options);

  // From the last frame sent to `screen`, sounding `bells`. Empty when nothing changed. The
  // first frame, and the first after invalidate(), takes the terminal over and clears the
  // whole window, in the same write as the frame.
  std::string frame(const console::Screen& screen, int bells);
  // The window's size, when known. Only in a window of exactly 80 columns are rows erased to
  // their end, and only in one of exactly 80x25 is the whole window cleared in a colour; in
  // any other (or not knowing) the rest of the window keeps the terminal's own colours.
  void set_window(int rows, int columns);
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
  static constexpr int kRows = console::Screen::kRows;
  static constexpr int kColumns = console::Screen::kColumns;
  static constexpr int kScrollRows = console::Screen::kScrollRows;
  static constexpr int kCells = kRows * kColumns;
  static constexpr int kNoLook = 0x100;               // no look byte is this
  static constexpr std::uint8_t kDefaultLook = 0x08;  // a blank in the terminal's own colours
  // A look no blank takes from an attribute (a blank keeps at most its background, or under
  // no_color its reverse bit), as kDefaultLook is: it marks a cell the terminal is not known
  // to show.
  static constexpr std::uint8_t kUnknownLook = 0x0F;

  // What one terminal cell shows, reduced to what the eye can tell apart: the first code of
  // its glyph, and its look (the PC attribute, or under no_color the attribute bits; a blank
  // keeps only what shows of it). Left unset by default: every frame is filled before use.
  struct Shown {
    std::uint8_t code;
    std::uint8_t look;
    // As one 16-bit word: the loops over rows compare cells more than they do anything else.
    friend bool operator==(Shown a, Shown b) {
      return std::bit_cast<std::uint16_t>(a) == std::bit_cast<std::uint16_t>(b);
    }
  };
  static constexpr Shown kUnknownCell{' ', kUnknownLook};
  using Frame = std::array<Shown, kCells>;

  // The terminal's SGR state; nullopt where it is not known. Colours are PC numbers, or
  // kDefaultColour for the terminal's own.
  struct Pen {
    std::optional<int> foreground;
    std::optional<int> background;
    std::optional<bool> blink;
    std::optional<bool> bold;
    std::optional<bool> reverse;
  };

  // Everything known about the terminal; nullopt (or 0 for a row or column) is "not known":
  // the next use sets it outright.
  struct State {
    // Between frames the last frame drawn when `shown_known`, and wholly unknown otherwise.
    Frame shown;  // filled by forget() before any use
    bool shown_known = false;
    Pen pen;
    // What `pen` draws, of a text and of a blank: a look, or kNoLook (see note_pen).
    int pen_text = kNoLook;
    int pen_blank = kNoLook;
    int row = 0;
    int column = 0;
    std::optional<bool> autowrap;
    std::optional<bool> cursor_visible;
    std::optional<console::CursorShape> cursor_shape;  // underline or block
    bool needs_clear = false;
  };

  // A cursor move within a row, chosen by its length in bytes.
  struct Horizontal {
    enum class Kind { none, carriage_return, to_column, forward, rewrite, backward };
    Kind kind = Kind::none;
    int size = 0;
  };

  using Glyph = base::Utf8Glyph;
  static std::array<Glyph, 256> glyph_table(bool utf8);

  Shown shown_of(console::Cell cell) const;
  void build_target(const console::Screen& screen);
  const Shown* target_row(int row) const;
  static bool same_row(const Shown* a, const Shown* b);
  bool row_shown(int row) const;
  void forget();
  void take_over(std::string& out);
  void draw_changes(std::string& out, int first_changed);
  void draw_changed_rows(std::string& out, int first_changed);
  int clear_cost(int limit);
  void draw_or_clear(std::string& out, int first_changed, bool may_clear);
  void clear(std::string& out, Shown blank);
  Shown fill_for(Shown last) const;
  Shown default_blank() const;
  int redraw_cost(const Shown* want, const Shown* has) const;
  // A scroll of rows 1-24 up by `shift` rows, and roughly what it and the redraw after it cost.
  struct Scroll {
    int shift = 0;  // 0: redrawing without one is as cheap
    int cost = 0;
  };
  Scroll choose_scroll() const;
  int rows_lined_up(int shift) const;
  int row_cost(int target_row, int shown_row) const;
  void apply_scroll(std::string& out, int shift);

  // A row being drawn: the frame's cells and the terminal's, which drawing brings up to them.
  struct RowWork {
    int row;
    const Shown* want;
    Shown* has;
    int not_erased_through = 0;  // a blank run not worth erasing ends here
  };
  void draw_row(std::string& out, int row);
  bool may_erase(const RowWork& work, int column) const;
  std::optional<int> erasable_run(RowWork& work, int column) const;
  int erase_cost(const RowWork& work, int column, int last, bool to_end) const;
  int write_run(std::string& out, RowWork& work, int column);
  int run_goes_on(RowWork& work, int column) const;
  // Whether a blank can be erased to rather than written: with its background colour where
  // the terminal erases with it, always where it is the terminal's own blank.
  bool erasable(Shown cell) const {
    if (options_.no_color) return cell.look == 0;
    return options_.erase_with_background || cell.look == kDefaultLook;
  }
  void erase(std::string& out, int row, int column, bool to_end, int count, Shown blank);
  struct Move {
    enum class Way { position, along, vertical, line_feeds };
    Way way;
    Horizontal along;
    int size;
  };
  Move choose_move(int row, int column) const;
  void move_to(std::string& out, int row, int column);
  Horizontal horizontal_move(int row, int from, int to) const;
  void append_horizontal(std::string& out, Horizontal move, int row, int from, int to) const;
  void append_glyph(std::string& out, std::uint8_t code) const;
  bool pen_draws(Shown cell) const {
    return cell.look == (cell.code == ' ' ? state_.pen_blank : state_.pen_text);
  }
  void note_pen();
  class SgrParameters;
  void set_pen(std::string& out, Shown cell);
  void set_emphasis(SgrParameters& sgr, Shown cell);
  void set_colours(SgrParameters& sgr, Shown cell);
  void show_cursor(std::string& out, const console::Screen& screen);

  RenderOptions options_;
  std::array<Glyph, 256> glyph_bytes_;  // of each cell code
  // Of each cell code, the first code showing the same glyph.
  std::array<std::uint8_t, 256> first_code_{};
  // The look of each attribute on a glyph and on a blank.
  std::array<std::uint8_t, 256> text_look_{};
  std::array<std::uint8_t, 256> blank_look_{};
  std::array<const std::uint8_t*, 256> looks_of_code_{};  // of each code: one of the two
  State state_;
  // The frame being drawn, kept from frame to frame with the screen's cells it was made
  // from: a row whose cells are as they were is not made again.
  Frame target_;
  std::array<console::Cell, kCells> cells_{};
  bool cells_known_ = false;
  // Rows of target_ equal to the last frame's, which the terminal shows if it shows that frame
  // and nothing has scrolled since.
  std::array<bool, kRows + 1> row_as_before_{};
  // The blank a clear would fill the window with, and what drawing each target row over a
  // window cleared to it costs, roughly; -1 until needed.
  Shown fill_{};
  Shown fill_pen_{};                         // the pen a clear to `fill_` is made with
  std::array<bool, kRows + 1> fill_rows_{};  // of the frame being drawn: rows of `fill_` alone
  bool window_fits_ = false;
  bool rows_fit_ = false;
  std::array<int, kRows + 1> clear_estimate_{};
};

}  // namespace terminal
