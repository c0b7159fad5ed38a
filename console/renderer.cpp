#include "console/renderer.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {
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
bool is_blank(char32_t glyph) { return glyph == U' '; }
int foreground_of(std::uint8_t attribute) { return attribute & 0x0F; }
int background_of(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
int blink_of(std::uint8_t attribute) { return attribute >> 7; }

// CSI n <final>, with n left out where it is the default of 1.
std::string csi_count(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) s += std::to_string(n);
  s += final;
  return s;
}

std::string cursor_position(int row, int column) {
  if (row == 1 && column == 1) return "\x1b[H";
  std::string s = "\x1b[" + std::to_string(row);
  if (column != 1) s += ";" + std::to_string(column);
  return s + "H";
}

std::string colour_parameter(bool truecolor, bool foreground, int colour) {
  if (truecolor) {
    const Rgb& c = kVga[colour];
    return (foreground ? "38;2;" : "48;2;") + std::to_string(c.red) + ";" +
           std::to_string(c.green) + ";" + std::to_string(c.blue);
  }
  const int ansi = kAnsiOfPc[colour % 8];
  if (!foreground) return std::to_string(40 + ansi);
  return std::to_string((colour >= 8 ? 90 : 30) + ansi);
}

}  // namespace

// Until start() the terminal is in whatever state the shell left it: a frame taken without
// it clears first.
Renderer::Renderer(RenderOptions options) : options_(options) { invalidate(); }

Renderer::Shown Renderer::shown_of(const Cell& cell) const {
  const char32_t glyph =
      options_.utf8 ? cp437_glyph(cell.code) : static_cast<char32_t>(cp437_ascii(cell.code));
  if (is_blank(glyph)) return {glyph, static_cast<std::uint8_t>(cell.attribute & 0x70)};
  return {glyph, cell.attribute};
}

Renderer::Frame Renderer::target_of(const Screen& screen) const {
  Frame target;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      target[index_of(row, column)] = shown_of(screen.cell(row, column));
    }
  }
  return target;
}

void Renderer::forget() {
  state_ = State{};
  state_.shown.fill(Shown{kUnknown, 0});
  state_.pen = Pen{-1, -1, -1};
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
  const Frame target = target_of(screen);
  if (target != state_.shown) {
    if (state_.autowrap_off != 1) {
      out += "\x1b[?7l";
      state_.autowrap_off = 1;
    }
    scroll_if_cheaper(out, target);
    for (int row = 1; row <= kRows; ++row) draw_row(out, target, row);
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
// redraw. The rows that come in at the bottom are drawn afterwards like any change.
void Renderer::scroll_if_cheaper(std::string& out, const Frame& target) {
  // Roughly the bytes of redrawing one row: a cursor move per run of changed cells, a byte
  // per glyph, one erase per run of blanks.
  const auto row_cost = [&](int target_row, int shown_row) {
    int cost = 0;
    bool in_run = false;
    bool in_blanks = false;
    for (int column = 1; column <= kColumns; ++column) {
      const Shown& want = target[index_of(target_row, column)];
      const bool changed = shown_row == 0 || state_.shown[index_of(shown_row, column)] != want;
      const bool erasable = changed && is_blank(want.glyph) && options_.erase_with_background;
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
  // Only shifts that line up more whole rows than no shift are worth costing.
  const auto row_hash = [](const Frame& frame, int row) {
    std::uint64_t hash = 14695981039346656037u;
    for (int column = 1; column <= kColumns; ++column) {
      const Shown& cell = frame[index_of(row, column)];
      hash = (hash ^ (cell.glyph << 8 | cell.attribute)) * 1099511628211u;
    }
    return hash;
  };
  std::array<std::uint64_t, kScrollRows + 1> wanted{};
  std::array<std::uint64_t, kScrollRows + 1> had{};
  for (int row = 1; row <= kScrollRows; ++row) {
    wanted[row] = row_hash(target, row);
    had[row] = row_hash(state_.shown, row);
  }
  const auto rows_lined_up = [&](int shift) {
    int count = 0;
    for (int row = 1; row + shift <= kScrollRows; ++row) count += wanted[row] == had[row + shift];
    return count;
  };
  const int unshifted = rows_lined_up(0);
  int best_shift = 0;
  int best_cost = 0;
  for (int row = 1; row <= kScrollRows; ++row) best_cost += row_cost(row, row);
  if (best_cost == 0) return;
  for (int shift = 1; shift < kScrollRows; ++shift) {
    if (rows_lined_up(shift) <= unshifted) continue;
    int cost = 16 + shift;
    for (int row = 1; row <= kScrollRows && cost < best_cost; ++row) {
      cost += row_cost(row, row + shift <= kScrollRows ? row + shift : 0);
    }
    if (cost < best_cost) {
      best_cost = cost;
      best_shift = shift;
    }
  }
  if (best_shift == 0) return;
  // Line feeds at the bottom margin scroll the region in every terminal, whether or not the
  // line discipline adds a carriage return.
  out += "\x1b[1;24r\x1b[24H";
  out.append(best_shift, '\n');
  out += "\x1b[r";  // which also homes the cursor
  state_.row = 1;
  state_.column = 1;
  for (int row = 1; row <= kScrollRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const int from = row + best_shift;
      state_.shown[index_of(row, column)] =
          from <= kScrollRows ? state_.shown[index_of(from, column)] : Shown{kUnknown, 0};
    }
  }
}

void Renderer::draw_row(std::string& out, const Frame& target, int row) {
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
      const std::size_t erase_cost =
          csi_count(count, 'X').size() +
          (next <= kColumns ? csi_count(next - column, 'C').size() -
                                  (next == last + 1 ? 0 : csi_count(next - last - 1, 'C').size())
                            : 0);
      if (erase_cost < static_cast<std::size_t>(count)) {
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
  append_utf8(out, cell.glyph);
  state_.shown[index_of(row, column)] = cell;
  // With autowrap off, terminals differ on where the cursor stands after the last column.
  state_.column = column < kColumns ? column + 1 : 0;
}

void Renderer::erase(std::string& out, int row, int column, int count, Shown blank) {
  move_to(out, row, column);
  set_pen(out, blank);
  out += csi_count(count, 'X');
  for (int i = 0; i < count; ++i) state_.shown[index_of(row, column + i)] = blank;
}

void Renderer::move_to(std::string& out, int row, int column) {
  if (state_.row == row && state_.column == column) return;
  std::string best = cursor_position(row, column);
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (state_.row == row) {
    consider(horizontal_move(row, state_.column, column));
  } else if (state_.row != 0) {
    const int down = row - state_.row;
    consider((down > 0 ? csi_count(down, 'B') : csi_count(-down, 'A')) +
             horizontal_move(row, state_.column, column));
    // Never from row 25, so a line feed cannot scroll.
    if (down > 0) consider("\r" + std::string(down, '\n') + horizontal_move(row, 1, column));
  }
  out += best;
  state_.row = row;
  state_.column = column;
}

// From column `from` (0: not known) to `to` on `row`. Rewriting a few unchanged cells that
// the pen already draws correctly is often shorter than a cursor move.
std::string Renderer::horizontal_move(int row, int from, int to) const {
  if (from == to) return "";
  std::string best = to == 1 ? "\r" : csi_count(to, 'G');
  if (from == 0) return best;
  const auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (to > from) {
    consider(csi_count(to - from, 'C'));
    std::string rewrite;
    for (int column = from; column < to && rewrite.size() < best.size(); ++column) {
      const Shown& cell = state_.shown[index_of(row, column)];
      const bool pen_draws_it =
          background_of(cell.attribute) == state_.pen.background &&
          (is_blank(cell.glyph) || (foreground_of(cell.attribute) == state_.pen.foreground &&
                                    blink_of(cell.attribute) == state_.pen.blink));
      if (cell.glyph >= 0x80 || !pen_draws_it) return best;
      rewrite += static_cast<char>(cell.glyph);
    }
    consider(rewrite);
  } else {
    consider(csi_count(from - to, 'D'));
  }
  return best;
}

// Only what the cell shows is set: a blank needs its background and nothing else.
void Renderer::set_pen(std::string& out, Shown cell) {
  std::string parameters;
  const auto add = [&parameters](const std::string& p) {
    if (!parameters.empty()) parameters += ';';
    parameters += p;
  };
  const bool blank = is_blank(cell.glyph);
  const int foreground = foreground_of(cell.attribute);
  const int background = background_of(cell.attribute);
  const int blink = blink_of(cell.attribute);
  if (!blank && state_.pen.foreground != foreground) {
    add(colour_parameter(options_.truecolor, true, foreground));
    state_.pen.foreground = foreground;
  }
  if (state_.pen.background != background) {
    add(colour_parameter(options_.truecolor, false, background));
    state_.pen.background = background;
  }
  if (!blank && state_.pen.blink != blink) {
    add(blink ? "5" : "25");
    state_.pen.blink = blink;
  }
  if (!parameters.empty()) out += "\x1b[" + parameters + "m";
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
  out += "\x1b[0m\x1b[?7h";
  state_.pen = Pen{};
  state_.autowrap_off = 0;
  return out;
}

std::string Renderer::finish() {
  state_.pen = Pen{};
  state_.autowrap_off = 0;
  state_.cursor_visible = 1;
  state_.cursor_shape = -1;
  return "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h";
}

}  // namespace console
