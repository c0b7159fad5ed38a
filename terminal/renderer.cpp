#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>

#include "base/cp437.h"

namespace terminal {

using console::Cell;
using console::CursorShape;
using console::Screen;
namespace {

// The sequences sent whole; counted ones (moves, erases, colours) are built below.
constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kResetPen = "\x1b[0m";
constexpr std::string_view kResetScrollRegion = "\x1b[r";  // which also homes the cursor
constexpr std::string_view kScrollRegionAboveRow25 = "\x1b[1;24r";
constexpr std::string_view kToRow24 = "\x1b[24H";
constexpr std::string_view kHome = "\x1b[H";
constexpr std::string_view kAutowrapOff = "\x1b[?7l";
constexpr std::string_view kAutowrapOn = "\x1b[?7h";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kUnderlineCursor = "\x1b[4 q";
constexpr std::string_view kBlockCursor = "\x1b[2 q";
constexpr std::string_view kDefaultCursor = "\x1b[0 q";
constexpr std::string_view kClearWindow = "\x1b[2J";
constexpr std::string_view kEraseToLineEnd = "\x1b[K";

constexpr int kColumns = Screen::kColumns;

constexpr std::uint8_t kBlankCode = ' ';
// The look bits under no_color.
constexpr std::uint8_t kBold = 0x01;
constexpr std::uint8_t kReverse = 0x02;
constexpr std::uint8_t kBlink = 0x80;
// A Pen colour that is the terminal's own, not a PC colour.
constexpr int kDefaultColour = 16;

struct Rgb {
  int red, green, blue;
};
constexpr Rgb kVga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};
// The PC puts blue at 1 and red at 4, ANSI the other way round (and brown/yellow at 3).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int luminance(int colour) {
  const Rgb& c = kVga[colour];
  return 299 * c.red + 587 * c.green + 114 * c.blue;
}

int index_of(int row, int column) { return (row - 1) * kColumns + (column - 1); }

int foreground_of(std::uint8_t look) { return look & 0x0F; }
int background_of(std::uint8_t look) { return (look >> 4) & 0x07; }
bool blink_of(std::uint8_t look) { return (look & kBlink) != 0; }

// Moves are costed before one is chosen, so each sequence comes as its length and its bytes.
int digits_of(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }  // 0 <= n < 1000

void append_number(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// A counted sequence is put together here and appended whole: one append costs about as much
// as the sequence's bytes.
struct Sequence {
  char bytes[16];
  char* end = bytes;
  void add(std::string_view text) { end = std::copy(text.begin(), text.end(), end); }
  void add(char c) { *end++ = c; }
  void add_number(int n) { end = std::to_chars(end, bytes + sizeof bytes, n).ptr; }
  void append_to(std::string& out) const {
    out.append(bytes, static_cast<std::size_t>(end - bytes));
  }
};

}  // namespace

// The parameters of one SGR, which starts at construction: next() separates them.
class Renderer::SgrParameters {
 public:
  explicit SgrParameters(std::string& out) : out_(out) {
    out_ += kCsi;
    first_ = out_.size();
  }
  std::string& next() {
    if (out_.size() != first_) out_ += ';';
    return out_;
  }

 private:
  std::string& out_;
  std::size_t first_;
};

namespace {

// CSI n <final>, with n left out where it is the default of 1.
int csi_count_size(int n) { return n == 1 ? 3 : 3 + digits_of(n); }

void append_csi_count(std::string& out, int n, char final) {
  Sequence sequence;
  sequence.add(kCsi);
  if (n != 1) sequence.add_number(n);
  sequence.add(final);
  sequence.append_to(out);
}

int cursor_position_size(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + digits_of(row) + (column != 1 ? 1 + digits_of(column) : 0);
}

void append_cursor_position(std::string& out, int row, int column) {
  Sequence sequence;
  sequence.add(kCsi);
  if (row != 1 || column != 1) sequence.add_number(row);
  if (column != 1) {
    sequence.add(';');
    sequence.add_number(column);
  }
  sequence.add('H');
  sequence.append_to(out);
}

void append_colour(std::string& out, bool truecolor, bool foreground, int colour) {
  if (truecolor) {
    const Rgb& c = kVga[colour];
    out += foreground ? "38;2;" : "48;2;";
    append_number(out, c.red);
    out += ';';
    append_number(out, c.green);
    out += ';';
    append_number(out, c.blue);
    return;
  }
  const int ansi = kAnsiOfPc[colour % 8];
  append_number(out, (!foreground ? 40 : colour >= 8 ? 90 : 30) + ansi);
}

// Rough byte costs of redrawing, for choosing between a scroll, a clear and a plain redraw:
// a cursor move into each run of changed cells, one erase per run of blanks, a byte per glyph.
constexpr int kRunCost = 6;
constexpr int kEraseRunCost = 4;
constexpr int kForwardCost = 4;
// A scroll of the region: its margins set and reset, the move to row 24, one line feed a row.
constexpr int kScrollCost =
    static_cast<int>(kScrollRegionAboveRow25.size() + kToRow24.size() + kResetScrollRegion.size());
// A clear: the pen for it and the erase.
constexpr int kClearCost = 5 + static_cast<int>(kClearWindow.size());
// Below this many changed rows a clear never pays for redrawing the rest.
constexpr int kRowsWorthAClear = 6;

// Rows are looked at four cells at a time where most of them are alike.
template <typename Cell2>
bool same_four(const Cell2* a, const Cell2* b) {
  static_assert(sizeof(Cell2) == 2 && std::has_unique_object_representations_v<Cell2>);
  return std::memcmp(a, b, 4 * sizeof(Cell2)) == 0;
}

// Of a row of cells: the first column from `from` on where `want` and `has` differ, the
// last up to `to`, and the last of the run of cells like the one at `column`.
template <typename Shown>
int next_changed(const Shown* want, const Shown* has, int from) {
  while (from + 3 <= kColumns && same_four(want + from - 1, has + from - 1)) from += 4;
  while (from <= kColumns && want[from - 1] == has[from - 1]) ++from;
  return from;
}
template <typename Shown>
int last_changed_to(const Shown* want, const Shown* has, int to) {
  while (to >= 1 && want[to - 1] == has[to - 1]) --to;
  return to;
}
template <typename Shown>
int run_end(const Shown* cells, int column) {
  int last = column;
  while (last < kColumns && cells[last] == cells[column - 1]) ++last;
  return last;
}

// Roughly the bytes of drawing a row on a window cleared to `fill`: a move into each run of
// cells drawn, and a byte for each, where a cell is drawn that has ink (a cell that is not
// the fill) within three cells on both sides. So a gap of up to three cells between two
// inks is written over; of four or five, only its middle is counted, as a run of its own.
template <typename Shown>
int cleared_row_cost(const Shown* want, Shown fill) {
  const Shown fills[4] = {fill, fill, fill, fill};
  int drawn = 0;
  int runs = 0;
  int last_ink = 0;
  for (int i = 0; i < kColumns; i += 4) {
    if (same_four(want + i, fills)) continue;
    for (int column = i + 1; column <= i + 4; ++column) {
      if (want[column - 1] == fill) continue;
      const int gap = column - last_ink - 1;
      if (last_ink == 0 || gap > 5) {
        runs += 1;
      } else if (gap <= 3) {
        drawn += gap;
      } else {
        drawn += 6 - gap;
        runs += 2;
      }
      drawn += 1;
      last_ink = column;
    }
  }
  return drawn + (runs > 0 ? kRunCost + (runs - 1) * kForwardCost : 0);
}

}  // namespace

Renderer::Renderer(RenderOptions options)
    : options_(options), glyph_bytes_(glyph_table(options.utf8)) {
  // Code page 437 gives every code from 128 on a glyph of its own; below that, codes that
  // show alike become one, and a blank is always code 32.
  std::array<int, 128> first_of_ascii;
  first_of_ascii.fill(-1);
  first_of_ascii[' '] = kBlankCode;
  for (int code = 0; code < 256; ++code) {
    const Glyph& glyph = glyph_bytes_[code];
    const auto ascii = static_cast<unsigned char>(glyph.bytes[0]);
    first_code_[code] = static_cast<std::uint8_t>(code);
    if (glyph.size != 1) continue;
    if (first_of_ascii[ascii] < 0) first_of_ascii[ascii] = code;
    first_code_[code] = static_cast<std::uint8_t>(first_of_ascii[ascii]);
  }
  for (int attribute = 0; attribute < 256; ++attribute) {
    const auto a = static_cast<std::uint8_t>(attribute);
    if (options_.no_color) {
      const bool reverse = luminance(background_of(a)) > luminance(foreground_of(a));
      blank_look_[attribute] = reverse ? kReverse : 0;
      text_look_[attribute] = static_cast<std::uint8_t>((foreground_of(a) >= 8 ? kBold : 0) |
                                                        (reverse ? kReverse : 0) | (a & kBlink));
    } else {
      blank_look_[attribute] = a & 0x70;
      text_look_[attribute] = a;
    }
  }
  for (int code = 0; code < 256; ++code) {
    looks_of_code_[code] = first_code_[code] == kBlankCode ? blank_look_.data() : text_look_.data();
  }
  invalidate();
}

// The glyph bytes of every cell code, as the terminal is sent them.
std::array<Renderer::Glyph, 256> Renderer::glyph_table(bool utf8) {
  // Copied whole rather than a call per code: the program pays for it at every start.
  if (utf8) return base::cp437_utf8_table();
  std::array<Glyph, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[code] = Glyph{{base::cp437_ascii(static_cast<std::uint8_t>(code))}, 1};
  }
  return table;
}

Renderer::Shown Renderer::shown_of(Cell cell) const {
  return {first_code_[cell.code], looks_of_code_[cell.code][cell.attribute]};
}

// A row whose cells are as they were is not made again.
void Renderer::build_target(const Screen& screen) {
  static_assert(std::has_unique_object_representations_v<Cell>);
  const Cell last = screen.cell(kRows, kColumns);
  const Shown fill = fill_for(shown_of(last));
  fill_pen_ = fill == default_blank() ? fill : Shown{first_code_['x'], text_look_[last.attribute]};
  if (fill != fill_) {
    fill_ = fill;
    clear_estimate_.fill(-1);
  }
  for (int row = 1; row <= kRows; ++row) {
    const auto cells = screen.row_cells(row);
    Cell* kept = &cells_[index_of(row, 1)];
    const bool same = cells_known_ && std::memcmp(cells.data(), kept, sizeof(Cell) * kColumns) == 0;
    row_as_before_[row] = same;
    if (same) continue;
    Shown* shown = &target_[index_of(row, 1)];
    if (!cells_known_) {
      // The first frame, or one after the end screen: every cell is new.
      std::copy(cells.begin(), cells.end(), kept);
      for (int i = 0; i < kColumns; ++i) shown[i] = shown_of(kept[i]);
    } else {
      for (int i = 0; i < kColumns; i += 4) {
        if (same_four(&cells[i], kept + i)) continue;
        for (int k = i; k < i + 4; ++k) shown[k] = shown_of(kept[k] = cells[k]);
      }
    }
    clear_estimate_[row] = -1;
  }
  cells_known_ = true;
  const Shown black{kBlankCode, blank_look_[0x07]};
  if (options_.no_color ||
      !std::all_of(target_.begin(), target_.end(), [black](Shown s) { return s == black; })) {
    return;
  }
  // The screen left at the end: drawn in the terminal's colours, so that a light theme stays.
  target_.fill(default_blank());
  row_as_before_.fill(false);
  fill_ = fill_pen_ = default_blank();
  clear_estimate_.fill(-1);
  cells_known_ = false;  // target_ no longer follows the cells: the next frame rebuilds it
}

const Renderer::Shown* Renderer::target_row(int row) const { return &target_[index_of(row, 1)]; }

bool Renderer::same_row(const Shown* a, const Shown* b) {
  static_assert(std::has_unique_object_representations_v<Shown>);
  return std::memcmp(a, b, sizeof(Shown) * kColumns) == 0;
}

// Whether the terminal shows row `row` of the frame being drawn.
bool Renderer::row_shown(int row) const {
  if (!state_.shown_known) return false;
  return row_as_before_[row] || same_row(target_row(row), &state_.shown[index_of(row, 1)]);
}

void Renderer::forget() {
  state_ = State{};
  state_.shown.fill(kUnknownCell);
}

void Renderer::invalidate() {
  forget();
  state_.needs_clear = true;
}

// The terminal might be in any state: margins, autowrap and pen are set outright. The window
// is cleared afterwards, in the colours of the frame.
void Renderer::take_over(std::string& out) {
  forget();
  out += kResetScrollRegion;
  out += kAutowrapOff;
  state_.row = 1;
  state_.column = 1;
  state_.autowrap = false;
}

// The blank a clear fills the window with: the bottom-right cell, if it is one that can be
// erased to, as that cell is the last that screens write; but in a window larger than the
// screen only the terminal's own blank, which the rest of the window shows too.
Renderer::Shown Renderer::fill_for(Shown last) const {
  return window_fits_ && last.code == kBlankCode && erasable(last) ? last : default_blank();
}

void Renderer::set_window(int rows, int columns) {
  window_fits_ = rows == kRows && columns == kColumns;
  rows_fit_ = columns == kColumns;
}

Renderer::Shown Renderer::default_blank() const {
  return {kBlankCode, options_.no_color ? std::uint8_t{0} : kDefaultLook};
}

// The pen is the fill cell's whole pen, foreground too: the terminal keeps it in the erased
// cells, and some draw the cursor in it.
void Renderer::clear(std::string& out, Shown blank) {
  set_pen(out, blank == fill_ ? fill_pen_ : blank);
  out += kClearWindow;
  state_.shown.fill(blank);
  state_.shown_known = true;
  row_as_before_.fill(false);
}

// Roughly the bytes of drawing `want` over `has` (null: a row the terminal lacks). Cells
// equal four at a time are passed over whole.
int Renderer::redraw_cost(const Shown* want, const Shown* has) const {
  int cost = 0;
  bool in_run = false;
  bool in_blanks = false;
  for (int i = 0; i < kColumns; ++i) {
    if (i % 4 == 0 && has != nullptr && same_four(want + i, has + i)) {
      in_run = in_blanks = false;
      i += 3;
      continue;
    }
    const bool changed = has == nullptr || has[i] != want[i];
    const bool erased = changed && want[i].code == kBlankCode && erasable(want[i]);
    if (changed && !in_run) cost += kRunCost;
    if (erased) {
      if (!in_blanks) cost += kEraseRunCost;
    } else if (changed) {
      cost += glyph_bytes_[want[i].code].size;
    }
    in_run = changed;
    in_blanks = erased;
  }
  return cost;
}

void Renderer::draw_changed_rows(std::string& out, int first_changed) {
  for (int row = first_changed; row <= kRows; ++row) {
    if (!row_shown(row)) draw_row(out, row);
  }
}

// Roughly the bytes of drawing the frame on a window cleared to `fill_`, kept for each row
// while it and the fill stay. Only whether it reaches `limit` matters, so it stops there.
int Renderer::clear_cost(int limit) {
  int total = kClearCost;
  for (int row = 1; row <= kRows && total < limit; ++row) {
    if (clear_estimate_[row] < 0) clear_estimate_[row] = cleared_row_cost(target_row(row), fill_);
    total += clear_estimate_[row];
  }
  return total;
}

// Drawn over the last frame first, the frame is drawn again after a clear if the estimate of
// that is lower.
void Renderer::draw_or_clear(std::string& out, int first_changed, bool may_clear) {
  if (!may_clear) {
    draw_changed_rows(out, first_changed);
    return;
  }
  const std::size_t start = out.size();
  const State before = state_;
  draw_changed_rows(out, first_changed);
  const int drawn = static_cast<int>(out.size() - start);
  if (clear_cost(drawn) >= drawn) return;
  out.resize(start);
  state_ = before;
  clear(out, fill_);
  draw_changed_rows(out, 1);
}

// Rows from `first_changed` on differ from what the terminal shows: they are drawn over it,
// or after a scroll, or on a cleared window, whichever is cheapest.
void Renderer::draw_changes(std::string& out, int first_changed) {
  for (int row = 1; row <= kRows; ++row) {
    const Shown* want = target_row(row);
    fill_rows_[row] = std::all_of(want, want + kColumns, [&](Shown s) { return s == fill_; });
  }
  if (!state_.shown_known ||
      std::all_of(fill_rows_.begin() + 1, fill_rows_.end(), std::identity{})) {
    clear(out, fill_);
    draw_changed_rows(out, 1);
    return;
  }
  // A clear pays only when most rows change.
  int changed_rows = 0;
  for (int row = first_changed; row <= kRows; ++row) changed_rows += !row_shown(row);
  const bool may_clear = changed_rows >= kRowsWorthAClear;
  // A scroll can only help with a change in rows 1-24, and moves rows above it too.
  const Scroll scroll = first_changed <= kScrollRows ? choose_scroll() : Scroll{};
  if (scroll.shift > 0 && (!may_clear || clear_cost(scroll.cost + 1) > scroll.cost)) {
    apply_scroll(out, scroll.shift);
    draw_changed_rows(out, 1);
    return;
  }
  draw_or_clear(out, first_changed, may_clear);
}

std::string Renderer::frame(const Screen& screen, int bells) {
  std::string out;
  build_target(screen);
  if (state_.needs_clear) take_over(out);
  const bool hide = screen.cursor_shape() == CursorShape::hidden;
  if (hide && state_.cursor_visible != false) {
    out += kHideCursor;
    state_.cursor_visible = false;
  }
  int first_changed = 1;
  while (first_changed <= kRows && row_shown(first_changed)) ++first_changed;
  if (first_changed <= kRows) {
    out.reserve(out.size() + 2048);
    if (state_.autowrap != false) {
      out += kAutowrapOff;
      state_.autowrap = false;
    }
    draw_changes(out, first_changed);
    state_.shown_known = true;
  }
  move_to(out, screen.row(), std::min(screen.column(), kColumns));
  if (!hide) show_cursor(out, screen);
  if (bells > 0) out += '\a';  // bells in one write sound as one anyway
  return out;
}

void Renderer::show_cursor(std::string& out, const Screen& screen) {
  if (state_.cursor_visible != true) {
    out += kShowCursor;
    state_.cursor_visible = true;
  }
  if (state_.cursor_shape != screen.cursor_shape()) {
    out += screen.cursor_shape() == CursorShape::underline ? kUnderlineCursor : kBlockCursor;
    state_.cursor_shape = screen.cursor_shape();
  }
}

// How many rows 1-24 of the frame, other than rows of the fill, the terminal shows `shift`
// rows lower.
int Renderer::rows_lined_up(int shift) const {
  int count = 0;
  for (int row = 1; row + shift <= kScrollRows; ++row) {
    count += !fill_rows_[row] && same_row(target_row(row), &state_.shown[index_of(row + shift, 1)]);
  }
  return count;
}

// Roughly the bytes of drawing frame row `target_row` over the terminal's row `shown_row`
// (0: a row that came in blank).
int Renderer::row_cost(int target_row, int shown_row) const {
  const Shown* want = this->target_row(target_row);
  if (shown_row == 0) return redraw_cost(want, nullptr);
  const Shown* has = &state_.shown[index_of(shown_row, 1)];
  return same_row(want, has) ? 0 : redraw_cost(want, has);
}

// Rows 1-24 moved up by k (a new line at the bottom of the scroll area, k times) are cheaper
// to move with the terminal's own scrolling, confined to rows 1-24 so row 25 stays, than to
// redraw. The rows that come in at the bottom are drawn afterwards like any change. Only
// shifts that line up more whole rows than no shift are costed; rows of the fill, which line
// up anywhere, do not count.
Renderer::Scroll Renderer::choose_scroll() const {
  const int unshifted = rows_lined_up(0);
  std::array<bool, kScrollRows> worth{};
  bool any_worth = false;
  for (int shift = 1; shift < kScrollRows; ++shift) {
    worth[shift] = rows_lined_up(shift) > unshifted;
    any_worth = any_worth || worth[shift];
  }
  if (!any_worth) return {};
  std::array<int, kScrollRows + 1> incoming_cost;  // row_cost(row, 0), -1 until needed
  incoming_cost.fill(-1);
  Scroll best;
  for (int row = 1; row <= kScrollRows; ++row) best.cost += row_cost(row, row);
  if (best.cost == 0) return {};
  for (int shift = 1; shift < kScrollRows; ++shift) {
    if (!worth[shift]) continue;
    int cost = kScrollCost + shift;
    for (int row = 1; row <= kScrollRows && cost < best.cost; ++row) {
      if (row + shift <= kScrollRows) {
        cost += row_cost(row, row + shift);
      } else {
        if (incoming_cost[row] < 0) incoming_cost[row] = row_cost(row, 0);
        cost += incoming_cost[row];
      }
    }
    if (cost < best.cost) best = {shift, cost};
  }
  return best;
}

void Renderer::apply_scroll(std::string& out, int shift) {
  // Line feeds at the bottom margin scroll the region in every terminal, whether or not the
  // line discipline adds a carriage return. The rows that come in may take the pen's
  // background, across the whole window: beyond the screen that must be the terminal's own.
  if (!window_fits_) set_pen(out, default_blank());
  out += kScrollRegionAboveRow25;
  out += kToRow24;
  out.append(static_cast<std::size_t>(shift), '\n');
  out += kResetScrollRegion;
  state_.row = 1;
  state_.column = 1;
  const auto shown = state_.shown.begin();
  std::copy(shown + index_of(1 + shift, 1), shown + index_of(kScrollRows + 1, 1), shown);
  std::fill(shown + index_of(kScrollRows + 1 - shift, 1), shown + index_of(kScrollRows + 1, 1),
            kUnknownCell);
  row_as_before_.fill(false);
}

// The changed cells of a row, left to right: runs of blanks erased where that is shorter
// than writing them, the rest written in runs.
void Renderer::draw_row(std::string& out, int row) {
  RowWork work{row, target_row(row), &state_.shown[index_of(row, 1)]};
  int column = next_changed(work.want, work.has, 1);
  while (column <= kColumns) {
    if (const auto last = erasable_run(work, column)) {
      erase(out, row, column, *last == kColumns && rows_fit_, *last - column + 1,
            work.want[column - 1]);
      column = *last + 1;
    } else {
      column = write_run(out, work, column);
    }
    column = next_changed(work.want, work.has, column);
  }
}

// No erase is shorter than writing three blanks, so shorter runs are not looked into; nor
// is the rest of a run not worth erasing from its start, as it is shorter still.
bool Renderer::may_erase(const RowWork& work, int column) const {
  const Shown* want = work.want;
  const Shown cell = want[column - 1];
  return cell.code == kBlankCode && column > work.not_erased_through && column + 3 <= kColumns &&
         erasable(cell) && want[column] == cell && want[column + 1] == cell &&
         want[column + 2] == cell;
}

// The last column of the blank run from `column` if it is cheaper erased than written.
std::optional<int> Renderer::erasable_run(RowWork& work, int column) const {
  if (!may_erase(work, column)) return std::nullopt;
  const int blanks_end = run_end(work.want, column);
  const bool to_end = blanks_end == kColumns && rows_fit_;
  const int last = last_changed_to(work.want, work.has, blanks_end);
  // Four changed cells are dearer to write than the erase to the end of the row.
  if (to_end && last >= column + 3) return kColumns;
  if (erase_cost(work, column, last, to_end) >= last - column + 1) {
    work.not_erased_through = blanks_end;
    return std::nullopt;
  }
  return to_end ? kColumns : last;
}

// Bytes of erasing columns `column` to `last` (to the end of the row if `to_end`), beyond
// the move it saves: erasing leaves the cursor at the start of the run, writing after it.
int Renderer::erase_cost(const RowWork& work, int column, int last, bool to_end) const {
  if (to_end) return static_cast<int>(kEraseToLineEnd.size());
  const int next = next_changed(work.want, work.has, last + 1);
  const int count = last - column + 1;
  if (next > kColumns) return csi_count_size(count);
  const int move_after_write = next == last + 1 ? 0 : csi_count_size(next - last - 1);
  return csi_count_size(count) + csi_count_size(next - column) - move_after_write;
}

// Writes the run of cells from `column`, a changed one, up to a blank run better erased or
// a gap too long to write over; returns the column after it. Glyphs gather here between
// changes of pen.
int Renderer::write_run(std::string& out, RowWork& work, int column) {
  move_to(out, work.row, column);
  const int start = column;
  char glyphs[kColumns * sizeof(Glyph::bytes)];
  std::size_t size = 0;
  for (;;) {
    const Shown cell = work.want[column - 1];
    if (!pen_draws(cell)) {
      out.append(glyphs, size);
      size = 0;
      set_pen(out, cell);
    }
    const Glyph& glyph = glyph_bytes_[cell.code];
    std::memcpy(glyphs + size, glyph.bytes, sizeof glyph.bytes);
    size += glyph.size;
    // A changed glyph goes on the run at once; only a blank may start a run to erase.
    if (++column <= kColumns && work.want[column - 1] != work.has[column - 1] &&
        work.want[column - 1].code != kBlankCode) {
      continue;
    }
    const int next = run_goes_on(work, column);
    if (next == 0) break;
    for (; column < next; ++column)
      glyphs[size++] = glyph_bytes_[work.want[column - 1].code].bytes[0];
  }
  out.append(glyphs, size);
  std::copy(work.want + start - 1, work.want + column - 1, work.has + start - 1);
  // With autowrap off, terminals differ on where the cursor stands after the last column.
  state_.column = column <= kColumns ? column : 0;
  return column;
}

// Where a run being written goes on after `column`: there, if it is changed and not the
// start of a blank run better erased; past a gap of up to three unchanged cells that the pen
// draws as they are, as no move is that short; 0 where the run ends.
int Renderer::run_goes_on(RowWork& work, int column) const {
  if (column > kColumns) return 0;
  if (work.want[column - 1] != work.has[column - 1]) {
    return erasable_run(work, column) ? 0 : column;
  }
  const int next = next_changed(work.want, work.has, column);
  if (next > kColumns || next - column >= 4 || erasable_run(work, next)) return 0;
  for (int k = column; k < next; ++k) {
    const Shown cell = work.want[k - 1];
    if (glyph_bytes_[cell.code].size != 1 || !pen_draws(cell)) return 0;
  }
  return next;
}

void Renderer::erase(std::string& out, int row, int column, bool to_end, int count, Shown blank) {
  move_to(out, row, column);
  set_pen(out, blank);
  if (to_end) {
    out += kEraseToLineEnd;
  } else {
    append_csi_count(out, count, 'X');
  }
  std::fill_n(state_.shown.begin() + index_of(row, column), count, blank);
}

void Renderer::append_glyph(std::string& out, std::uint8_t code) const {
  const Glyph& glyph = glyph_bytes_[code];
  if (glyph.size == 1) {
    out += glyph.bytes[0];
  } else {
    out.append(glyph.bytes, glyph.size);
  }
}

// The shortest way from the cursor to (`row`, `column`): a position, a move along the row,
// one up or down and along, or line feeds down from the row's start.
Renderer::Move Renderer::choose_move(int row, int column) const {
  Move best{Move::Way::position, {}, cursor_position_size(row, column)};
  if (state_.row == row) {
    const Horizontal along = horizontal_move(row, state_.column, column);
    if (along.size < best.size) best = {Move::Way::along, along, along.size};
    return best;
  }
  if (state_.row == 0) return best;
  const int down = row - state_.row;
  const Horizontal along = horizontal_move(row, state_.column, column);
  const int vertical = csi_count_size(down > 0 ? down : -down) + along.size;
  if (vertical < best.size) best = {Move::Way::vertical, along, vertical};
  // Never from row 25, so a line feed cannot scroll.
  if (down > 0) {
    const Horizontal from_start = horizontal_move(row, 1, column);
    if (1 + down + from_start.size < best.size) {
      best = {Move::Way::line_feeds, from_start, 1 + down + from_start.size};
    }
  }
  return best;
}

void Renderer::move_to(std::string& out, int row, int column) {
  if (state_.row == row && state_.column == column) return;
  const Move move = choose_move(row, column);
  const int down = row - state_.row;
  switch (move.way) {
    case Move::Way::position:
      append_cursor_position(out, row, column);
      break;
    case Move::Way::along:
      append_horizontal(out, move.along, row, state_.column, column);
      break;
    case Move::Way::vertical:
      append_csi_count(out, down > 0 ? down : -down, down > 0 ? 'B' : 'A');
      append_horizontal(out, move.along, row, state_.column, column);
      break;
    case Move::Way::line_feeds:
      out += '\r';
      out.append(static_cast<std::size_t>(down), '\n');
      append_horizontal(out, move.along, row, 1, column);
      break;
  }
  state_.row = row;
  state_.column = column;
}

// From column `from` (0: not known) to `to` on `row`. Rewriting a few cells that the pen
// already draws as the terminal shows them is often shorter than a cursor move.
Renderer::Horizontal Renderer::horizontal_move(int row, int from, int to) const {
  using Kind = Horizontal::Kind;
  if (from == to) return {Kind::none, 0};
  Horizontal best = to == 1 ? Horizontal{Kind::carriage_return, 1}
                            : Horizontal{Kind::to_column, csi_count_size(to)};
  if (from == 0) return best;
  if (to > from) {
    if (csi_count_size(to - from) < best.size) best = {Kind::forward, csi_count_size(to - from)};
    if (to - from >= best.size) return best;
    for (int column = from; column < to; ++column) {
      const Shown cell = state_.shown[index_of(row, column)];
      if (cell == kUnknownCell || glyph_bytes_[cell.code].size != 1 || !pen_draws(cell)) {
        return best;
      }
    }
    return {Kind::rewrite, to - from};
  }
  if (csi_count_size(from - to) < best.size) best = {Kind::backward, csi_count_size(from - to)};
  return best;
}

void Renderer::append_horizontal(std::string& out, Horizontal move, int row, int from,
                                 int to) const {
  switch (move.kind) {
    case Horizontal::Kind::none:
      break;
    case Horizontal::Kind::carriage_return:
      out += '\r';
      break;
    case Horizontal::Kind::to_column:
      append_csi_count(out, to, 'G');
      break;
    case Horizontal::Kind::forward:
      append_csi_count(out, to - from, 'C');
      break;
    case Horizontal::Kind::rewrite:
      for (int column = from; column < to; ++column) {
        append_glyph(out, state_.shown[index_of(row, column)].code);
      }
      break;
    case Horizontal::Kind::backward:
      append_csi_count(out, from - to, 'D');
      break;
  }
}

// The looks of a text and of a blank that the pen as it stands draws, kNoLook for none.
void Renderer::note_pen() {
  const Pen& pen = state_.pen;
  state_.pen_text = state_.pen_blank = kNoLook;
  if (!(pen.foreground && pen.background && pen.blink && pen.bold && pen.reverse)) return;
  const int blink = *pen.blink ? kBlink : 0;
  if (options_.no_color) {
    if (*pen.background != kDefaultColour || *pen.foreground != kDefaultColour) return;
    const int reverse = *pen.reverse ? kReverse : 0;
    state_.pen_blank = reverse;
    state_.pen_text = (*pen.bold ? kBold : 0) | reverse | blink;
    return;
  }
  if (*pen.bold || *pen.reverse) return;
  if (*pen.background == kDefaultColour) {
    state_.pen_blank = kDefaultLook;
    return;
  }
  state_.pen_blank = *pen.background << 4;
  if (*pen.foreground != kDefaultColour) {
    state_.pen_text = *pen.foreground | *pen.background << 4 | blink;
  }
}

// One SGR with only what differs; a reset first where the pen is not known or must go back
// to the terminal's colours.
void Renderer::set_pen(std::string& out, Shown cell) {
  if (pen_draws(cell)) return;
  Pen& pen = state_.pen;
  SgrParameters sgr(out);
  const bool blank = cell.code == kBlankCode;
  const bool known = pen.foreground && pen.background && pen.blink && pen.bold && pen.reverse;
  const bool to_default = options_.no_color ? cell.look == 0 : blank && cell.look == kDefaultLook;
  if (!known || to_default) {
    sgr.next() += '0';
    pen = Pen{kDefaultColour, kDefaultColour, false, false, false};
  }
  if (options_.no_color) {
    set_emphasis(sgr, cell);
  } else if (!to_default) {
    set_colours(sgr, cell);
  }
  if (!blank && pen.blink != blink_of(cell.look)) {
    sgr.next() += blink_of(cell.look) ? "5" : "25";
    pen.blink = blink_of(cell.look);
  }
  out += 'm';
  note_pen();
}

// Under no_color: bold for a bright foreground, reverse video for a bright background.
void Renderer::set_emphasis(SgrParameters& sgr, Shown cell) {
  Pen& pen = state_.pen;
  const bool bold = (cell.look & kBold) != 0;
  const bool reverse = (cell.look & kReverse) != 0;
  if (cell.code != kBlankCode && pen.bold != bold) {
    sgr.next() += bold ? "1" : "22";
    pen.bold = bold;
  }
  if (pen.reverse != reverse) {
    sgr.next() += reverse ? "7" : "27";
    pen.reverse = reverse;
  }
}

// A blank shows no foreground, so it keeps the one the pen has.
void Renderer::set_colours(SgrParameters& sgr, Shown cell) {
  Pen& pen = state_.pen;
  const int foreground = foreground_of(cell.look);
  const int background = background_of(cell.look);
  if (cell.code != kBlankCode && pen.foreground != foreground) {
    append_colour(sgr.next(), options_.truecolor, true, foreground);
    pen.foreground = foreground;
  }
  if (pen.background != background) {
    append_colour(sgr.next(), options_.truecolor, false, background);
    pen.background = background;
  }
}

std::string Renderer::too_small(int rows, int columns) {
  invalidate();
  std::string out;
  out += kResetPen;
  out += kHideCursor;
  out += kHome;
  out += kClearWindow;
  std::string text = "Kalendro needs a window of 80x25; this one is " + std::to_string(columns) +
                     "x" + std::to_string(rows) + ".";
  if (columns >= 0 && text.size() > static_cast<std::size_t>(columns)) text.resize(columns);
  return out + text;
}

std::string Renderer::before_report(const Screen& screen) {
  std::string out = frame(screen, 0);
  out += kAutowrapOn;
  state_.autowrap = true;
  if (screen.column() > kColumns) {
    // Past the last column: column 80 is written again with wrapping on, so the terminal
    // too stands past it and the report's first character goes on to the next row instead
    // of overwriting the cell.
    const Shown last = state_.shown[index_of(screen.row(), kColumns)];
    set_pen(out, last);
    append_glyph(out, last.code);
    state_.column = 0;
  }
  out += kResetPen;
  state_.pen = Pen{kDefaultColour, kDefaultColour, false, false, false};
  note_pen();
  return out;
}

std::string Renderer::finish() {
  state_.pen = Pen{kDefaultColour, kDefaultColour, false, false, false};
  note_pen();
  state_.autowrap = true;
  state_.cursor_visible = true;
  state_.cursor_shape.reset();
  std::string out;
  out += kResetPen;
  out += kAutowrapOn;
  out += kDefaultCursor;
  out += kShowCursor;
  return out;
}

}  // namespace terminal
