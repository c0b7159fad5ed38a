/*
 * Feeds a program's output bytes to libvterm and reads the resulting screen back as glyphs, PC
 * colours, cursor position and modes. State owns the VTerm and hands its own address to the
 * library's callbacks, so it sits at a fixed place behind a unique_ptr and cannot be copied. The
 * readers ask libvterm afresh on each call, and the row readers are built on cell(). Cursor
 * visibility and the terminal's replies are stored here instead, because they arrive through
 * callbacks.
 */
#include "testing/terminal_emulator.h"

#include <vterm.h>

#include <array>

#include "base/cp437.h"
#include "testing/vga_palette.h"

namespace test_support {

namespace {

// ANSI colour order (red before blue) to PC order (blue before red).
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

std::string utf8_of(char32_t ch) {
  std::string out;
  base::append_utf8(out, ch);
  return out;
}

}  // namespace

struct TerminalEmulator::State {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  // libvterm keeps a pointer to this table and does not copy it, so the table must live as long as
  // the screen.
  VTermScreenCallbacks callbacks{};
  bool cursor_visible = true;
  std::string replies;

  State(int rows, int columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<State*>(user)->cursor_visible = value->boolean != 0;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_output_set_callback(
        vt,
        [](const char* bytes, std::size_t length, void* user) {
          static_cast<State*>(user)->replies.append(bytes, length);
        },
        this);
    // A screen must be reset before its first use. Doing it after the callbacks are set lets the
    // initial properties reach settermprop too.
    vterm_screen_reset(screen, 1);
  }
  // The screen belongs to the VTerm and is freed with it.
  ~State() { vterm_free(vt); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  int pc_colour(VTermColor colour, int fallback) const {
    // Default colours carry a flag, not a palette index, so they are sorted out first; cell()
    // passes 7 for the foreground and 0 for the background.
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
      const int index = colour.indexed.idx;
      // Bright red, index 9, gives kAnsiToPc[1] = 4 plus 8, which is PC colour 12.
      return kAnsiToPc[index % 8] + (index >= 8 ? 8 : 0);
    }
    // Indexes from 16 up and direct RGB end here. The conversion overwrites `colour`, which is
    // this function's own copy.
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return nearest_pc_colour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }
};

TerminalEmulator::TerminalEmulator(int rows, int columns)
    : state_(std::make_unique<State>(rows, columns)) {}

TerminalEmulator::~TerminalEmulator() = default;

void TerminalEmulator::feed(std::string_view bytes) {
  vterm_input_write(state_->vt, bytes.data(), bytes.size());
}

void TerminalEmulator::resize(int rows, int columns) { vterm_set_size(state_->vt, rows, columns); }

Cell TerminalEmulator::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(state_->screen, VTermPos{row - 1, column - 1}, &c);
  Cell out;
  out.codepoint = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.glyph = utf8_of(out.codepoint);
  out.foreground = state_->pc_colour(c.fg, 7);
  out.background = state_->pc_colour(c.bg, 0);
  out.blink = c.attrs.blink != 0;
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  return out;
}

std::string TerminalEmulator::row_text(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(state_->vt, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) text += cell(row, column).glyph;
  return text;
}

std::string TerminalEmulator::row_codes(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(state_->vt, &rows, &columns);
  std::string codes;
  for (int column = 1; column <= columns; ++column) {
    const auto code = cp437_code_of(cell(row, column).codepoint);
    codes += static_cast<char>(code ? *code : '?');
  }
  return codes;
}

std::string TerminalEmulator::screen_dump() const {
  int rows = 0, columns = 0;
  vterm_get_size(state_->vt, &rows, &columns);
  std::string dump;
  for (int row = 1; row <= rows; ++row) dump += row_text(row) + "|\n";
  return dump;
}

int TerminalEmulator::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.row + 1;
}

int TerminalEmulator::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(state_->vt), &pos);
  return pos.col + 1;
}

bool TerminalEmulator::cursor_visible() const { return state_->cursor_visible; }

std::optional<bool> TerminalEmulator::dec_mode(int mode) {
  // Old replies are dropped so that the search below can find only the answer to this question.
  state_->replies.clear();
  const std::string ask = "\x1b[?" + std::to_string(mode) + "$p";
  vterm_input_write(state_->vt, ask.data(), ask.size());
  // The reply is CSI ? mode ; state $ y, state 1 set and 2 reset.
  const std::string prefix = "\x1b[?" + std::to_string(mode) + ";";
  const auto at = state_->replies.find(prefix);
  // For mode 25 the prefix is ESC [ ? 25 ; and the character after it is the state. A reply that
  // stops at the prefix counts as no answer.
  if (at == std::string::npos || at + prefix.size() >= state_->replies.size()) {
    return std::nullopt;
  }
  const char state = state_->replies[at + prefix.size()];
  if (state == '1') return true;
  if (state == '2') return false;
  return std::nullopt;
}

std::optional<std::uint8_t> cp437_code_of(char32_t ch) { return base::cp437_code(ch); }

}  // namespace test_support
