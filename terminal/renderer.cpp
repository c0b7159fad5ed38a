#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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
// A look no blank takes from an attribute (a blank keeps at most its background, or under
// no_color its reverse bit), as kDefaultLook is: it marks a cell the terminal is not known
// to show.
constexpr std::uint8_t kUnknownLook = 0x0F;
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
constexpr std::uint64_t kHashStart = 14695981039346656037u;
constexpr std::uint64_t kHashFactor = 1099511628211u;

// Of a row's 80 cells, four at a time.
template <typename Cell2>
std::uint64_t row_hash(const Cell2* cells) {
  static_assert(sizeof(Cell2) == 2);
  std::uint64_t hash = kHashStart;
  for (int i = 0; i < kColumns; i += 4) {
    std::uint64_t word;
    std::memcpy(&word, cells + i, sizeof word);
    hash = (hash ^ word) * kHashFactor;
  }
  return hash;
}

// Of a row of 80 `cell`s.
template <typename Cell2>
std::uint64_t uniform_row_hash(Cell2 cell) {
  std::array<Cell2, kColumns> row;
  row.fill(cell);
  return row_hash(row.data());
}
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

// Of four cells packed in a word: a bit for each cell that is not zero.
std::uint64_t nonzero_cells(std::uint64_t x) {
  constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFF;
  constexpr std::uint64_t kTop = 0x8000800080008000;
  const std::uint64_t top = ((((x & kLow15) + kLow15) | x) & kTop) >> 15;  // bits 0, 16, 32, 48
  constexpr std::uint64_t kGather = (std::uint64_t{1} << 48) | (std::uint64_t{1} << 33) |
                                    (std::uint64_t{1} << 18) | (std::uint64_t{1} << 3);
  return (top * kGather) >> 48 & 0xF;  // to bits 48-51, where no other product lands
}

std::uint64_t word_of(const void* cells) {
  std::uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// A set of the 80 columns of a row, bit i for column i + 1.
struct Columns {
  std::uint64_t low = 0;   // columns 1-64
  std::uint64_t high = 0;  // columns 65-80
  Columns operator|(Columns o) const { return {low | o.low, high | o.high}; }
  Columns operator&(Columns o) const { return {low & o.low, high & o.high}; }
  Columns operator~() const { return {~low, ~high & 0xFFFF}; }
  // Towards higher columns, and towards lower ones; 0 < k < 64.
  Columns up(int k) const { return {low << k, ((high << k) | (low >> (64 - k))) & 0xFFFF}; }
  Columns down(int k) const { return {(low >> k) | (high << (64 - k)), high >> k}; }
  int count() const { return bits(low) + bits(high); }
  // The first column from `column` on in the set; kColumns + 1 if none.
  int next(int column) const {
    const int i = column - 1;
    if (i < 64) {
      const std::uint64_t rest = low >> i;
      if (rest != 0) return column + std::countr_zero(rest);
      if (high != 0) return 65 + std::countr_zero(high);
      return kColumns + 1;
    }
    if (i >= kColumns) return kColumns + 1;
    const std::uint64_t rest = high >> (i - 64);
    return rest != 0 ? column + std::countr_zero(rest) : kColumns + 1;
  }
  // The last column up to `column` in the set; 0 if none.
  int last_to(int column) const {
    const int i = column - 1;
    if (i >= 64) {
      const std::uint64_t upto = high & (~std::uint64_t{0} >> (63 - (i - 64)));
      if (upto != 0) return 65 + 63 - std::countl_zero(upto);
      return low != 0 ? 64 - std::countl_zero(low) : 0;
    }
    const std::uint64_t upto = low & (~std::uint64_t{0} >> (63 - i));
    return upto != 0 ? 64 - std::countl_zero(upto) : 0;
  }
  // The set bits of a word, without relying on a population-count instruction.
  static int bits(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555;
    x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
    return static_cast<int>((x * 0x0101010101010101) >> 56);
  }
};

// The columns where `row` differs from `like` (a row, or every cell `cell`).
template <typename Shown>
Columns columns_where(const Shown* row, const Shown* like, Shown cell) {
  static_assert(sizeof(Shown) == 2 && std::endian::native == std::endian::little,
                "cells are packed four to a word, the first lowest");
  const Shown four_cells[4] = {cell, cell, cell, cell};
  const std::uint64_t cell_word = word_of(four_cells);
  const auto differing = [&](int i) -> std::uint64_t {
    const std::uint64_t other = like != nullptr ? word_of(like + i) : cell_word;
    const std::uint64_t diff = word_of(row + i) ^ other;
    return diff == 0 ? 0 : nonzero_cells(diff) << (i & 63);  // most words are alike
  };
  // A loop for each half of the set, so that no step has to choose its half.
  Columns set;
  for (int i = 0; i < 64; i += 4) set.low |= differing(i);
  for (int i = 64; i < kColumns; i += 4) set.high |= differing(i);
  return set;
}

}  // namespace

Renderer::Renderer(RenderOptions options) : options_(options) {
  std::array<std::uint8_t, 128> first_of_ascii{};
  first_of_ascii[' '] = kBlankCode;  // a blank is always code 32, whichever codes show one
  std::array<bool, 128> seen{};
  seen[' '] = true;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const char32_t glyph =
        options_.utf8 ? base::cp437_glyph(c) : static_cast<char32_t>(base::cp437_ascii(c));
    // Code page 437 gives every code from 128 on a glyph of its own; below that, codes that
    // show alike become one.
    first_code_[code] = c;
    if (glyph < 0x80) {
      if (!seen[glyph]) {
        seen[glyph] = true;
        first_of_ascii[glyph] = c;
      }
      first_code_[code] = first_of_ascii[glyph];
    }
    glyph_bytes_[code] = options_.utf8 ? base::cp437_utf8(c) : Glyph{{static_cast<char>(glyph)}, 1};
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
  black_row_hash_ = uniform_row_hash(Shown{kBlankCode, blank_look_[0x07]});
  invalidate();
}

Renderer::Shown Renderer::shown_of(Cell cell) const {
  return {first_code_[cell.code], looks_of_code_[cell.code][cell.attribute]};
}

// The screen's cells are copied a row at a time; a row that did not change is not rebuilt.
void Renderer::build_target(const Screen& screen) {
  static_assert(sizeof(Cell) == 2 && std::has_unique_object_representations_v<Cell>);
  static_assert(sizeof(Shown) == 2 && kColumns % 4 == 0);
  const Cell last = screen.cell(kRows, kColumns);
  const Shown fill = fill_for(shown_of(last));
  fill_pen_ = fill == default_blank() ? fill : Shown{first_code_['x'], text_look_[last.attribute]};
  if (fill != fill_) {
    fill_ = fill;
    fill_hash_ = uniform_row_hash(fill);
    clear_estimate_.fill(-1);
  }
  bool all_black = !options_.no_color;
  for (int row = 1; row <= kRows; ++row) {
    Cell* kept = &cells_[index_of(row, 1)];
    const Cell* first = screen.row_cells(row).data();
    const bool same = cells_known_ && std::memcmp(kept, first, sizeof(Cell) * kColumns) == 0;
    row_as_before_[row] = same;
    if (!same) {
      rebuild_row(row, first);
      clear_estimate_[row] = -1;
    }
    all_black = all_black && target_hashes_[row] == black_row_hash_;
  }
  cells_known_ = true;
  if (!all_black) return;
  Row black_row;
  black_row.fill(Shown{kBlankCode, blank_look_[0x07]});
  for (int row = 1; row <= kRows; ++row) {
    if (std::memcmp(&target_[index_of(row, 1)], black_row.data(), sizeof black_row) != 0) return;
  }
  // The screen left at the end: drawn in the terminal's colours, so that a light theme stays.
  target_.fill(default_blank());
  target_hashes_.fill(uniform_row_hash(default_blank()));
  row_as_before_.fill(false);
  fill_ = fill_pen_ = default_blank();
  fill_hash_ = target_hashes_[1];
  clear_estimate_.fill(-1);
  cells_known_ = false;  // target_ no longer follows the cells: the next frame rebuilds it
}

// Four cells at a time: where the four are as they were, target_ already shows them.
void Renderer::rebuild_row(int row, const Cell* cells) {
  Cell* kept = &cells_[index_of(row, 1)];
  Shown* shown = &target_[index_of(row, 1)];
  for (int i = 0; i < kColumns; i += 4) {
    if (cells_known_ && word_of(kept + i) == word_of(cells + i)) continue;
    std::memcpy(kept + i, cells + i, 4 * sizeof(Cell));
    for (int k = i; k < i + 4; ++k) shown[k] = shown_of(kept[k]);
  }
  target_hashes_[row] = row_hash(shown);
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
  state_ = State{};
  state_.shown.fill(Shown{kBlankCode, kUnknownLook});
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
  state_.hashes.fill(uniform_row_hash(blank));
  state_.hashes_known = true;
  row_as_before_.fill(false);
}

// Roughly the bytes of drawing `want` over `has` (null: a row the terminal lacks). Cells
// equal four at a time are passed over whole.
int Renderer::redraw_cost(const Shown* want, const Shown* has) const {
  int cost = 0;
  bool in_run = false;
  bool in_blanks = false;
  for (int i = 0; i < kColumns; ++i) {
    if (i % 4 == 0 && has != nullptr && std::memcmp(want + i, has + i, 4 * sizeof(Shown)) == 0) {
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

// Roughly the bytes of drawing the frame on a window cleared to `fill_`: a byte for each cell
// that is not the fill, and for gaps of up to three fill cells between them (written over,
// not moved across), and a move into each run of such cells. Kept for each row while it and
// the fill stay. Only whether it reaches `limit` matters beyond that, so it stops there.
int Renderer::clear_cost(int limit) {
  int total = kClearCost;
  for (int row = 1; row <= kRows && total < limit; ++row) {
    if (clear_estimate_[row] < 0) {
      const Shown* want = &target_[index_of(row, 1)];
      const Columns ink = columns_where<Shown>(want, nullptr, fill_);
      const Columns drawn = (ink | ink.up(1) | ink.up(2) | ink.up(3)) &
                            (ink | ink.down(1) | ink.down(2) | ink.down(3));
      const int runs = (drawn & ~drawn.up(1)).count();
      clear_estimate_[row] = drawn.count() + (runs > 0 ? kRunCost + (runs - 1) * kForwardCost : 0);
    }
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
  const bool all_fill = std::all_of(target_hashes_.begin() + 1, target_hashes_.end(),
                                    [&](std::uint64_t hash) { return hash == fill_hash_; });
  if (!state_.hashes_known || all_fill) {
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
    state_.hashes = target_hashes_;
    state_.hashes_known = true;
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

// Rows 1-24 moved up by k (a new line at the bottom of the scroll area, k times) are cheaper
// to move with the terminal's own scrolling, confined to rows 1-24 so row 25 stays, than to
// redraw. The rows that come in at the bottom are drawn afterwards like any change. Row
// hashes rule out most shifts before any cell is looked at.
Renderer::Scroll Renderer::choose_scroll() const {
  const RowHashes& wanted = target_hashes_;
  const RowHashes& had = state_.hashes;
  const auto rows_lined_up = [&](int shift) {
    int count = 0;
    for (int row = 1; row + shift <= kScrollRows; ++row) {
      count += wanted[row] == had[row + shift] && wanted[row] != fill_hash_;
    }
    return count;
  };
  // Only shifts that line up more whole rows than no shift are worth costing; blank rows,
  // which line up anywhere, do not count.
  const int unshifted = rows_lined_up(0);
  std::array<bool, kScrollRows> worth{};
  bool any_worth = false;
  for (int shift = 1; shift < kScrollRows; ++shift) {
    worth[shift] = rows_lined_up(shift) > unshifted;
    any_worth = any_worth || worth[shift];
  }
  if (!any_worth) return {};

  const auto row_cost = [&](int target_row, int shown_row) {
    const Shown* want = &target_[index_of(target_row, 1)];
    if (shown_row == 0) return redraw_cost(want, nullptr);
    const Shown* has = &state_.shown[index_of(shown_row, 1)];
    if (wanted[target_row] == had[shown_row] && std::equal(want, want + kColumns, has)) return 0;
    return redraw_cost(want, has);
  };
  std::array<int, kScrollRows + 1> incoming_cost;  // row_cost(row, 0), -1 until needed
  incoming_cost.fill(-1);
  int best_shift = 0;
  int best_cost = 0;
  for (int row = 1; row <= kScrollRows; ++row) best_cost += row_cost(row, row);
  if (best_cost == 0) return {};
  for (int shift = 1; shift < kScrollRows; ++shift) {
    if (!worth[shift]) continue;
    int cost = kScrollCost + shift;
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
  return {best_shift, best_cost};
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
            Shown{kBlankCode, kUnknownLook});
  for (int row = 1; row <= kScrollRows; ++row) {
    // A row that came in differs from every frame row; its hash only has to say so.
    state_.hashes[row] =
        row + shift <= kScrollRows ? state_.hashes[row + shift] : ~target_hashes_[row];
  }
  row_as_before_.fill(false);
}

void Renderer::draw_row(std::string& out, int row) {
  const Shown* want = &target_[index_of(row, 1)];
  Shown* has = &state_.shown[index_of(row, 1)];
  const Columns changed = columns_where<Shown>(want, has, Shown{});
  // What the pen draws, kept here while nothing changes it.
  int pen_text = state_.pen_text;
  int pen_blank = state_.pen_blank;
  const auto drawn_by_pen = [&](Shown cell) {
    return cell.look == (cell.code == kBlankCode ? pen_blank : pen_text);
  };
  // The columns of the row's target that show one blank, made when first needed.
  std::optional<Shown> blank_of_run;
  Columns blank_run;
  // Bytes of erasing columns `column` to `last` (to the end of the row if `to_end`), beyond
  // the move it saves: erasing leaves the cursor at the start of the run, writing after it.
  const auto erase_cost = [&](int column, int last, bool to_end) {
    if (to_end) return static_cast<int>(kEraseToLineEnd.size());
    const int next = changed.next(last + 1);
    const int count = last - column + 1;
    if (next > kColumns) return csi_count_size(count);
    const int move_after_write = next == last + 1 ? 0 : csi_count_size(next - last - 1);
    return csi_count_size(count) + csi_count_size(next - column) - move_after_write;
  };
  // No erase is shorter than writing three blanks, so shorter runs are not looked into; nor
  // is the rest of a run not worth erasing from its start, as it is shorter still.
  int not_erased_through = 0;
  const auto may_erase = [&](int column) {
    const Shown cell = want[column - 1];
    return cell.code == kBlankCode && column > not_erased_through && column + 3 <= kColumns &&
           erasable(cell) && want[column] == cell && want[column + 1] == cell &&
           want[column + 2] == cell;
  };
  // The last column of the blank run from `column` if it is cheaper erased than written.
  const auto erasable_run = [&](int column) -> std::optional<int> {
    if (!may_erase(column)) return std::nullopt;
    const Shown cell = want[column - 1];
    if (blank_of_run != cell) {
      blank_of_run = cell;
      blank_run = ~columns_where<Shown>(want, nullptr, cell);
    }
    const int run_end = (~blank_run).next(column) - 1;
    const bool to_end = run_end == kColumns && rows_fit_;
    const int last = changed.last_to(run_end);
    // Four changed cells are dearer to write than the erase to the end of the row.
    if (to_end && last >= column + 3) return kColumns;
    if (erase_cost(column, last, to_end) >= last - column + 1) {
      not_erased_through = run_end;
      return std::nullopt;
    }
    return to_end ? kColumns : last;
  };
  const Columns unchanged = ~changed;
  int column = changed.next(1);
  while (column <= kColumns) {
    if (const auto last = erasable_run(column)) {
      erase(out, row, column, *last == kColumns && rows_fit_, *last - column + 1, want[column - 1]);
      pen_text = state_.pen_text;
      pen_blank = state_.pen_blank;
      column = changed.next(*last + 1);
      continue;
    }
    // A run of changed cells, up to a blank run better erased. Gaps of up to three unchanged
    // cells that the pen draws as they are are written over: no move is that short. Glyphs
    // gather here between changes of pen.
    move_to(out, row, column);
    char glyphs[kColumns * sizeof(Glyph::bytes)];
    std::size_t size = 0;
    const int run_start = column;
    int changed_end = unchanged.next(column);  // columns before it, from `column`, changed
    for (;;) {
      const Shown cell = want[column - 1];
      if (!drawn_by_pen(cell)) {
        out.append(glyphs, size);
        size = 0;
        set_pen(out, cell);
        pen_text = state_.pen_text;
        pen_blank = state_.pen_blank;
      }
      const Glyph& glyph = glyph_bytes_[cell.code];
      std::memcpy(glyphs + size, glyph.bytes, sizeof glyph.bytes);
      size += glyph.size;
      ++column;
      if (column < changed_end) {
        if (may_erase(column) && erasable_run(column)) break;
        continue;
      }
      if (column > kColumns) break;
      const int next = changed.next(column);
      if (next > kColumns || next - column >= 4 || (may_erase(next) && erasable_run(next))) break;
      bool rewritable = true;
      for (int k = column; k < next && rewritable; ++k) {
        rewritable = glyph_bytes_[want[k - 1].code].size == 1 && drawn_by_pen(want[k - 1]);
      }
      if (!rewritable) break;
      for (; column < next; ++column) glyphs[size++] = glyph_bytes_[want[column - 1].code].bytes[0];
      changed_end = unchanged.next(column);
    }
    out.append(glyphs, size);
    std::copy(want + run_start - 1, want + column - 1, has + run_start - 1);
    // With autowrap off, terminals differ on where the cursor stands after the last column.
    state_.column = column <= kColumns ? column : 0;
    column = changed.next(column);
  }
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
      if (cell == Shown{kBlankCode, kUnknownLook} || glyph_bytes_[cell.code].size != 1 ||
          !pen_draws(cell)) {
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
  out += kCsi;
  const std::size_t first = out.size();
  const auto next = [&] {
    if (out.size() != first) out += ';';
  };
  const bool blank = cell.code == kBlankCode;
  const bool known = pen.foreground && pen.background && pen.blink && pen.bold && pen.reverse;
  const bool to_default = options_.no_color ? cell.look == 0 : blank && cell.look == kDefaultLook;
  if (!known || to_default) {
    out += '0';
    pen = Pen{kDefaultColour, kDefaultColour, false, false, false};
  }
  if (options_.no_color) {
    const bool bold = (cell.look & kBold) != 0;
    const bool reverse = (cell.look & kReverse) != 0;
    if (!blank && pen.bold != bold) {
      next();
      out += bold ? "1" : "22";
      pen.bold = bold;
    }
    if (pen.reverse != reverse) {
      next();
      out += reverse ? "7" : "27";
      pen.reverse = reverse;
    }
  } else if (!to_default) {
    const int foreground = foreground_of(cell.look);
    const int background = background_of(cell.look);
    if (!blank && pen.foreground != foreground) {
      next();
      append_colour(out, options_.truecolor, true, foreground);
      pen.foreground = foreground;
    }
    if (pen.background != background) {
      next();
      append_colour(out, options_.truecolor, false, background);
      pen.background = background;
    }
  }
  if (!blank && pen.blink != blink_of(cell.look)) {
    next();
    out += blink_of(cell.look) ? "5" : "25";
    pen.blink = blink_of(cell.look);
  }
  out += 'm';
  note_pen();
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
