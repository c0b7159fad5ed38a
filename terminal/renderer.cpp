#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "base/cp437.h"

namespace terminal {

using console::Cell;
using console::CursorShape;
using console::Screen;
namespace {

constexpr int kRows = Screen::kRows;
constexpr int kColumns = Screen::kColumns;
constexpr int kScrollRows = Screen::kScrollRows;
// Never a glyph: marks a cell whose content the terminal is not known to show.
constexpr char32_t kUnknown = 0xFFFFFFFF;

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

int index_of(int row, int column) { return (row - 1) * kColumns + (column - 1); }
constexpr std::uint64_t kHashStart = 14695981039346656037u;
constexpr std::uint64_t kHashFactor = 1099511628211u;
bool is_blank(char32_t glyph) { return glyph == U' '; }
int foreground_of(std::uint8_t attribute) { return attribute & 0x0F; }
int background_of(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
int blink_of(std::uint8_t attribute) { return attribute >> 7; }

// Moves are costed before one is chosen, so each sequence comes as its length and its bytes.
int digits_of(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }  // 0 <= n < 1000

void append_number(std::string& out, int n) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// CSI n <final>, with n left out where it is the default of 1.
int csi_count_size(int n) { return n == 1 ? 3 : 3 + digits_of(n); }

void append_csi_count(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final;
}

int cursor_position_size(int row, int column) {
  if (row == 1 && column == 1) return 3;
  return 3 + digits_of(row) + (column != 1 ? 1 + digits_of(column) : 0);
}

void append_cursor_position(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) append_number(out, row);
  if (column != 1) {
    out += ';';
    append_number(out, column);
  }
  out += 'H';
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

}  // namespace

// Until start() the terminal is in whatever state the shell left it: a frame taken without
// it clears first.
Renderer::Renderer(RenderOptions options) : options_(options) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    glyphs_[code] =
        options_.utf8 ? base::cp437_glyph(c) : static_cast<char32_t>(base::cp437_ascii(c));
  }
  invalidate();
}

// The screen's cells are copied a row at a time; a row that did not change is not rebuilt.
void Renderer::build_target(const Screen& screen) {
  static_assert(sizeof(Cell) == 2 && std::has_unique_object_representations_v<Cell>);
  for (int row = 1; row <= kRows; ++row) {
    Cell* kept = &cells_[index_of(row, 1)];
    const Cell* first = screen.row_cells(row).data();
    const bool same = cells_known_ && std::memcmp(kept, first, sizeof(Cell) * kColumns) == 0;
    if (!same) std::memcpy(kept, first, sizeof(Cell) * kColumns);
    row_as_before_[row] = same;
    if (same) continue;
    Shown* shown = &target_[index_of(row, 1)];
    std::uint64_t hash = kHashStart;
    for (const Cell* cell = kept; cell != kept + kColumns; ++cell, ++shown) {
      const char32_t glyph = glyphs_[cell->code];
      const auto attribute =
          static_cast<std::uint8_t>(is_blank(glyph) ? cell->attribute & 0x70 : cell->attribute);
      *shown = Shown{glyph, attribute};
      hash = (hash ^ (glyph << 8 | attribute)) * kHashFactor;
    }
    target_hashes_[row] = hash;
  }
  cells_known_ = true;
}

// Whether the terminal shows row `row` of the frame being drawn.
bool Renderer::row_shown(int row) const {
  if (!state_.hashes_known) return false;
  if (row_as_before_[row]) return true;
  if (state_.hashes[row] != target_hashes_[row]) return false;
  const auto begin = target_.begin() + index_of(row, 1);
  return std::equal(begin, begin + kColumns, state_.shown.begin() + index_of(row, 1));
}

void Renderer::forget() {
  state_.shown.fill(Shown{kUnknown, 0});
  state_.hashes_known = false;
  state_.pen = Pen{-1, -1, -1};
  state_.row = 0;
  state_.column = 0;
  state_.autowrap_off = -1;
  state_.cursor_visible = -1;
  state_.cursor_shape = -1;
  state_.needs_clear = false;
}

void Renderer::invalidate() {
  forget();
  state_.needs_clear = true;
}

// Everything the terminal might have been left with is set outright, then the window is
// cleared in the terminal's own colours.
void Renderer::clear(std::string& out) {
  forget();
  out += "\x1b[0m\x1b[r\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";
  state_.pen = Pen{};
  state_.row = 1;
  state_.column = 1;
  state_.autowrap_off = 1;
  state_.cursor_visible = 0;
}

std::string Renderer::start() {
  std::string out;
  clear(out);
  return out;
}

std::string Renderer::frame(const Screen& screen, int bells) {
  std::string out;
  if (state_.needs_clear) clear(out);
  const bool hide = screen.cursor_shape() == CursorShape::hidden;
  if (hide && state_.cursor_visible != 0) {
    out += "\x1b[?25l";
    state_.cursor_visible = 0;
  }
  build_target(screen);
  int first_changed = 1;
  while (first_changed <= kRows && row_shown(first_changed)) ++first_changed;
  if (first_changed <= kRows) {
    out.reserve(out.size() + 256);
    if (state_.autowrap_off != 1) {
      out += "\x1b[?7l";
      state_.autowrap_off = 1;
    }
    // A scroll can only help with a change in rows 1-24, and moves rows above it too.
    if (first_changed <= kScrollRows && scroll_if_cheaper(out)) {
      first_changed = 1;
      row_as_before_.fill(false);
    }
    for (int row = first_changed; row <= kRows; ++row) {
      if (!row_shown(row)) draw_row(out, row);
    }
    state_.hashes = target_hashes_;
    state_.hashes_known = true;
  }
  move_to(out, screen.row(), std::min(screen.column(), kColumns));
  if (!hide) show_cursor(out, screen);
  if (bells > 0) out += '\a';  // bells in one write sound as one anyway
  return out;
}

void Renderer::show_cursor(std::string& out, const Screen& screen) {
  const int shape = static_cast<int>(screen.cursor_shape());
  if (state_.cursor_visible != 1) {
    out += "\x1b[?25h";
    state_.cursor_visible = 1;
  }
  if (state_.cursor_shape != shape) {
    out += screen.cursor_shape() == CursorShape::underline ? "\x1b[4 q" : "\x1b[2 q";
    state_.cursor_shape = shape;
  }
}

// Rows 1-24 moved up by k (a new line at the bottom of the scroll area, k times) are cheaper
// to move with the terminal's own scrolling, confined to rows 1-24 so row 25 stays, than to
// redraw. The rows that come in at the bottom are drawn afterwards like any change. Row
// hashes rule out most shifts before any cell is looked at.
bool Renderer::scroll_if_cheaper(std::string& out) {
  if (!state_.hashes_known) return false;  // nothing on the terminal worth moving
  const RowHashes& wanted = target_hashes_;
  const RowHashes& had = state_.hashes;
  const auto rows_lined_up = [&](int shift) {
    int count = 0;
    for (int row = 1; row + shift <= kScrollRows; ++row) count += wanted[row] == had[row + shift];
    return count;
  };
  // Only shifts that line up more whole rows than no shift are worth costing.
  const int unshifted = rows_lined_up(0);
  std::array<bool, kScrollRows> worth{};
  bool any_worth = false;
  for (int shift = 1; shift < kScrollRows; ++shift) {
    worth[shift] = rows_lined_up(shift) > unshifted;
    any_worth = any_worth || worth[shift];
  }
  if (!any_worth) return false;

  // Roughly the bytes of redrawing one row: a cursor move per run of changed cells, a byte
  // per glyph, one erase per run of blanks. Shown row 0 is a row the terminal lacks.
  const auto row_cost = [&](int target_row, int shown_row) {
    const Shown* want = &target_[index_of(target_row, 1)];
    const Shown* has = shown_row == 0 ? nullptr : &state_.shown[index_of(shown_row, 1)];
    if (has != nullptr && wanted[target_row] == had[shown_row] &&
        std::equal(want, want + kColumns, has)) {
      return 0;
    }
    int cost = 0;
    bool in_run = false;
    bool in_blanks = false;
    for (int i = 0; i < kColumns; ++i) {
      const bool changed = has == nullptr || has[i] != want[i];
      const bool erasable = changed && is_blank(want[i].glyph) && options_.erase_with_background;
      if (changed && !in_run) cost += 6;
      if (erasable) {
        if (!in_blanks) cost += 4;
      } else if (changed) {
        cost += 1;
      }
      in_run = changed;
      in_blanks = erasable;
    }
    return cost;
  };
  std::array<int, kScrollRows + 1> incoming_cost;  // row_cost(row, 0), -1 until needed
  incoming_cost.fill(-1);
  int best_shift = 0;
  int best_cost = 0;
  for (int row = 1; row <= kScrollRows; ++row) best_cost += row_cost(row, row);
  if (best_cost == 0) return false;
  for (int shift = 1; shift < kScrollRows; ++shift) {
    if (!worth[shift]) continue;
    int cost = 16 + shift;
    for (int row = 1; row <= kScrollRows && cost < best_cost; ++row) {
      if (row + shift <= kScrollRows) {
        cost += row_cost(row, row + shift);
      } else {
        if (incoming_cost[row] < 0) incoming_cost[row] = row_cost(row, 0);
        cost += incoming_cost[row];
      }
    }
    if (cost < best_cost) {
      best_cost = cost;
      best_shift = shift;
    }
  }
  if (best_shift == 0) return false;
  // Line feeds at the bottom margin scroll the region in every terminal, whether or not the
  // line discipline adds a carriage return.
  out += "\x1b[1;24r\x1b[24H";
  out.append(best_shift, '\n');
  out += "\x1b[r";  // which also homes the cursor
  state_.row = 1;
  state_.column = 1;
  const auto shown = state_.shown.begin();
  std::copy(shown + index_of(1 + best_shift, 1), shown + index_of(kScrollRows + 1, 1), shown);
  std::fill(shown + index_of(kScrollRows + 1 - best_shift, 1), shown + index_of(kScrollRows + 1, 1),
            Shown{kUnknown, 0});
  for (int row = 1; row <= kScrollRows; ++row) {
    // A row that came in differs from every frame row; its hash only has to say so.
    state_.hashes[row] =
        row + best_shift <= kScrollRows ? state_.hashes[row + best_shift] : ~target_hashes_[row];
  }
  return true;
}

void Renderer::draw_row(std::string& out, int row) {
  const Frame& target = target_;
  const auto changed = [&](int column) {
    const int i = index_of(row, column);
    return target[i] != state_.shown[i];
  };
  for (int column = 1; column <= kColumns; ++column) {
    if (!changed(column)) continue;
    const Shown want = target[index_of(row, column)];
    if (options_.erase_with_background && is_blank(want.glyph)) {
      int last = column;
      while (last < kColumns && target[index_of(row, last + 1)] == want) ++last;
      while (last > column && !changed(last)) --last;
      const int count = last - column + 1;
      // Erasing leaves the cursor at the start of the run; writing blanks leaves it after.
      int next = last + 1;
      while (next <= kColumns && !changed(next)) ++next;
      const int erase_cost =
          csi_count_size(count) +
          (next <= kColumns ? csi_count_size(next - column) -
                                  (next == last + 1 ? 0 : csi_count_size(next - last - 1))
                            : 0);
      if (erase_cost < count) {
        erase(out, row, column, count, want);
        column = last;
        continue;
      }
    }
    put(out, row, column, want);
  }
}

void Renderer::put(std::string& out, int row, int column, Shown cell) {
  move_to(out, row, column);
  set_pen(out, cell);
  base::append_utf8(out, cell.glyph);
  state_.shown[index_of(row, column)] = cell;
  // With autowrap off, terminals differ on where the cursor stands after the last column.
  state_.column = column < kColumns ? column + 1 : 0;
}

void Renderer::erase(std::string& out, int row, int column, int count, Shown blank) {
  move_to(out, row, column);
  set_pen(out, blank);
  append_csi_count(out, count, 'X');
  for (int i = 0; i < count; ++i) state_.shown[index_of(row, column + i)] = blank;
}

void Renderer::move_to(std::string& out, int row, int column) {
  if (state_.row == row && state_.column == column) return;
  enum class Way { position, along, vertical, line_feeds };
  Way way = Way::position;
  int best = cursor_position_size(row, column);
  Horizontal along{};
  const int down = row - state_.row;
  if (state_.row == row) {
    along = horizontal_move(row, state_.column, column);
    if (along.size < best) way = Way::along;
  } else if (state_.row != 0) {
    along = horizontal_move(row, state_.column, column);
    const int vertical = csi_count_size(down > 0 ? down : -down) + along.size;
    if (vertical < best) {
      way = Way::vertical;
      best = vertical;
    }
    // Never from row 25, so a line feed cannot scroll.
    if (down > 0) {
      const Horizontal from_start = horizontal_move(row, 1, column);
      if (1 + down + from_start.size < best) {
        way = Way::line_feeds;
        along = from_start;
      }
    }
  }
  switch (way) {
    case Way::position:
      append_cursor_position(out, row, column);
      break;
    case Way::along:
      append_horizontal(out, along, row, state_.column, column);
      break;
    case Way::vertical:
      append_csi_count(out, down > 0 ? down : -down, down > 0 ? 'B' : 'A');
      append_horizontal(out, along, row, state_.column, column);
      break;
    case Way::line_feeds:
      out += '\r';
      out.append(static_cast<std::size_t>(down), '\n');
      append_horizontal(out, along, row, 1, column);
      break;
  }
  state_.row = row;
  state_.column = column;
}

// From column `from` (0: not known) to `to` on `row`. Rewriting a few unchanged cells that
// the pen already draws correctly is often shorter than a cursor move.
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
      const Shown& cell = state_.shown[index_of(row, column)];
      const bool pen_draws_it =
          background_of(cell.attribute) == state_.pen.background &&
          (is_blank(cell.glyph) || (foreground_of(cell.attribute) == state_.pen.foreground &&
                                    blink_of(cell.attribute) == state_.pen.blink));
      if (cell.glyph >= 0x80 || !pen_draws_it) return best;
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
        out += static_cast<char>(state_.shown[index_of(row, column)].glyph);
      }
      break;
    case Horizontal::Kind::backward:
      append_csi_count(out, from - to, 'D');
      break;
  }
}

// Only what the cell shows is set: a blank needs its background and nothing else.
void Renderer::set_pen(std::string& out, Shown cell) {
  const std::size_t start = out.size();
  out += "\x1b[";
  const std::size_t first = out.size();
  const auto next = [&] {
    if (out.size() != first) out += ';';
  };
  const bool blank = is_blank(cell.glyph);
  const int foreground = foreground_of(cell.attribute);
  const int background = background_of(cell.attribute);
  const int blink = blink_of(cell.attribute);
  if (!blank && state_.pen.foreground != foreground) {
    next();
    append_colour(out, options_.truecolor, true, foreground);
    state_.pen.foreground = foreground;
  }
  if (state_.pen.background != background) {
    next();
    append_colour(out, options_.truecolor, false, background);
    state_.pen.background = background;
  }
  if (!blank && state_.pen.blink != blink) {
    next();
    out += blink ? "5" : "25";
    state_.pen.blink = blink;
  }
  if (out.size() == first) {
    out.resize(start);  // nothing to set
  } else {
    out += 'm';
  }
}

std::string Renderer::too_small(int rows, int columns) {
  invalidate();
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  std::string text = "Kalendro needs a window of 80x25; this one is " + std::to_string(columns) +
                     "x" + std::to_string(rows) + ".";
  if (columns >= 0 && text.size() > static_cast<std::size_t>(columns)) text.resize(columns);
  return out + text;
}

std::string Renderer::before_report(const Screen& screen) {
  std::string out = frame(screen, 0);
  out += "\x1b[?7h";
  state_.autowrap_off = 0;
  if (screen.column() > kColumns) {
    // Past the last column: column 80 is written again with wrapping on, so the terminal
    // too stands past it and the report's first character goes on to the next row instead
    // of overwriting the cell.
    const Shown last = state_.shown[index_of(screen.row(), kColumns)];
    set_pen(out, last);
    base::append_utf8(out, last.glyph);
    state_.column = 0;
  }
  out += "\x1b[0m";
  state_.pen = Pen{};
  return out;
}

std::string Renderer::finish() {
  state_.pen = Pen{};
  state_.autowrap_off = 0;
  state_.cursor_visible = 1;
  state_.cursor_shape = -1;
  return "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h";
}

}  // namespace terminal
