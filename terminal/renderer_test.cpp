#include "terminal/renderer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "console/fake_console.h"
#include "console/screen.h"
#include "screens/menu.h"
#include "testing/vga_palette.h"

namespace terminal {

using console::Cell;
using console::CursorShape;
using console::Screen;
namespace {

// A 25x80 terminal emulator fed with the renderer's bytes; it records what a real terminal
// would have done besides drawing: properties set, bells, replies sent back to the host.
class Emulator {
 public:
  explicit Emulator(bool utf8, int rows = Screen::kRows, int columns = Screen::kColumns)
      : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_output_set_callback(vt_, &Emulator::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &Emulator::on_property;
    callbacks_.bell = &Emulator::on_bell;
    callbacks_.sb_pushline = &Emulator::on_push_line;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Row and column from 1.
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  char32_t glyph(int row, int column) const {
    const char32_t c = cell(row, column).chars[0];
    return c == 0 ? U' ' : c;
  }
  bool default_foreground(int row, int column) const {
    const VTermColor colour = cell(row, column).fg;
    return VTERM_COLOR_IS_DEFAULT_FG(&colour);
  }
  bool default_background(int row, int column) const {
    const VTermColor colour = cell(row, column).bg;
    return VTERM_COLOR_IS_DEFAULT_BG(&colour);
  }
  VTermPos cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  bool cursor_visible = true;
  bool cursor_blink = true;
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  std::string title;
  std::string replies;
  int bells = 0;
  int lines_pushed = 0;

 private:
  static int on_property(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Emulator*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible = value->boolean;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursor_blink = value->boolean;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursor_shape = value->number;
        break;
      case VTERM_PROP_TITLE:
      case VTERM_PROP_ICONNAME:
        self->title += "[set]";
        break;
      default:
        break;
    }
    return 1;
  }
  static int on_bell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
  }
  static int on_push_line(int, const VTermScreenCell*, void* user) {
    ++static_cast<Emulator*>(user)->lines_pushed;
    return 1;
  }
  static void on_output(const char* bytes, std::size_t length, void* user) {
    static_cast<Emulator*>(user)->replies.append(bytes, length);
  }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

// The PC colour each of the eight SGR colour numbers names (ECMA-48: black, red, green,
// yellow, blue, magenta, cyan, white); 8-15 are their bright forms.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool colour_is(const VTermColor& got, int pc, bool truecolor) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&got) || VTERM_COLOR_IS_DEFAULT_BG(&got)) return false;
  if (truecolor) {
    const test_support::Rgb& want = test_support::kVgaPalette[pc];
    return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == want.red && got.rgb.green == want.green &&
           got.rgb.blue == want.blue;
  }
  if (!VTERM_COLOR_IS_INDEXED(&got) || got.indexed.idx >= 16) return false;
  return kPcOfAnsi[got.indexed.idx % 8] + (got.indexed.idx >= 8 ? 8 : 0) == pc;
}

bool is_default(const VTermColor& colour) {
  return VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
}

// Without colour, the attribute bits that tell the PC colours apart: reverse video where the
// background is the lighter colour, bold for a bright foreground.
int luminance(int pc) {
  const test_support::Rgb& c = test_support::kVgaPalette[pc];
  return 299 * c.red + 587 * c.green + 114 * c.blue;
}
bool reverse_of(std::uint8_t attribute) {
  return luminance((attribute >> 4) & 7) > luminance(attribute & 15);
}

// Whether the model is the screen the program leaves at its end, which the terminal shows in
// its own colours.
bool wholly_blank_in_black(const Screen& screen, const RenderOptions& options) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (const Cell& cell : screen.row_cells(row)) {
      const char32_t glyph = options.utf8 ? base::cp437_glyph(cell.code)
                                          : static_cast<char32_t>(base::cp437_ascii(cell.code));
      if (glyph != U' ' || (cell.attribute & 0x70) != 0) return false;
    }
  }
  return true;
}

char32_t expected_glyph(std::uint8_t code, const RenderOptions& options) {
  return options.utf8 ? base::cp437_glyph(code) : static_cast<char32_t>(base::cp437_ascii(code));
}

// Every cell of the emulator against the model: glyph, and for anything but a blank (where
// only the background can be seen) foreground and blink too; without colour, the attributes
// that stand for the colours and the terminal's own colours everywhere. Then the cursor.
std::string differences(const Emulator& emulator, const Screen& screen,
                        const RenderOptions& options) {
  std::string out;
  int reported = 0;
  const bool in_default_colours = wholly_blank_in_black(screen, options);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& want = screen.cell(row, column);
      const VTermScreenCell got = emulator.cell(row, column);
      const char32_t glyph = expected_glyph(want.code, options);
      const bool blank = glyph == U' ';
      bool same = emulator.glyph(row, column) == glyph && (got.chars[0] == 0 || got.chars[1] == 0);
      if (options.no_color) {
        same = same && is_default(got.fg) && is_default(got.bg) &&
               got.attrs.reverse == reverse_of(want.attribute);
        if (!blank) {
          same = same && got.attrs.bold == ((want.attribute & 8) != 0) &&
                 got.attrs.blink == (want.attribute >> 7);
        }
      } else if (in_default_colours) {
        same = same && is_default(got.bg);
      } else {
        same = same && colour_is(got.bg, (want.attribute >> 4) & 7, options.truecolor);
        if (!blank) {
          same = same && colour_is(got.fg, want.attribute & 15, options.truecolor) &&
                 got.attrs.blink == (want.attribute >> 7);
        }
      }
      same = same && !got.attrs.underline && !got.attrs.italic &&
             (options.no_color || !got.attrs.bold);
      if (!same && reported++ < 5) {
        out += "cell " + std::to_string(row) + "," + std::to_string(column) + ": code " +
               std::to_string(want.code) + " attribute " + std::to_string(want.attribute) +
               " shows U+" + std::to_string(emulator.glyph(row, column)) + " blink " +
               std::to_string(got.attrs.blink) + " reverse " + std::to_string(got.attrs.reverse) +
               "\n";
      }
    }
  }
  const VTermPos cursor = emulator.cursor();
  const int want_column = std::min(screen.column(), Screen::kColumns);
  if (cursor.row != screen.row() - 1 || cursor.col != want_column - 1) {
    out += "cursor at " + std::to_string(cursor.row + 1) + "," + std::to_string(cursor.col + 1) +
           ", model at " + std::to_string(screen.row()) + "," + std::to_string(screen.column());
  }
  return out;
}

// The menu as the program draws it, by the menu's own code (with a fixed date).
void draw_menu(Screen& screen) {
  console::FakeConsole fake;
  fake.console.set_colors(15, 1);
  fake.console.clear_screen();
  screens::show_menu(fake.console);
  screen = fake.screen;
}

// Strips the renderer's own control sequences and returns what is left: the cell content as
// it reached the terminal. Anything that is neither a known sequence nor content fails.
std::string content_of(std::string_view bytes, bool allow_bell) {
  static constexpr std::string_view kFinals = "mHGCDABXJKrlhq";
  std::string content;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n' || (allow_bell && c == '\a')) continue;
    if (c != '\x1b') {
      content += c;
      continue;
    }
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "escape not followed by [ at byte " << i;
      return content;
    }
    std::size_t j = i + 2;
    while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                bytes[j] == ';' || bytes[j] == '?' || bytes[j] == ' ')) {
      ++j;
    }
    if (j >= bytes.size() || kFinals.find(bytes[j]) == std::string_view::npos) {
      ADD_FAILURE() << "unknown sequence at byte " << i;
      return content;
    }
    i = j;
  }
  return content;
}

// The content decoded as UTF-8; a malformed sequence becomes U+FFFD, which no glyph is.
std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : byte >> 5 == 6 ? 2 : byte >> 4 == 14 ? 3 : 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t value = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
    for (int k = 1; k < length; ++k) value = value << 6 | (text[i + k] & 0x3F);
    out.push_back(value);
    i += length;
  }
  return out;
}

void expect_no_control_content(std::string_view bytes, bool utf8) {
  const std::string content = content_of(bytes, false);
  if (!utf8) {
    for (unsigned char b : content) EXPECT_TRUE(b >= 0x20 && b < 0x7F) << "byte " << int{b};
    return;
  }
  for (char32_t c : decode_utf8(content)) {
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD)
        << "U+" << std::hex << static_cast<unsigned>(c);
  }
}

struct Mode {
  const char* name;
  RenderOptions options;
  bool window_known = true;  // the renderer told that the window is 80x25
};

const Mode kModes[] = {
    {"Utf8Ansi", {.truecolor = false, .utf8 = true, .erase_with_background = true}},
    {"Utf8Truecolor", {.truecolor = true, .utf8 = true, .erase_with_background = true}},
    {"AsciiAnsi", {.truecolor = false, .utf8 = false, .erase_with_background = true}},
    {"Utf8AnsiNoErase", {.truecolor = false, .utf8 = true, .erase_with_background = false}},
    {"AsciiTruecolorNoErase", {.truecolor = true, .utf8 = false, .erase_with_background = false}},
    {"Utf8AnsiWindowNotKnown",
     {.truecolor = false, .utf8 = true, .erase_with_background = true},
     false},
    {"Utf8NoColor", {.utf8 = true, .erase_with_background = true, .no_color = true}},
    {"AsciiNoColorNoErase", {.utf8 = false, .erase_with_background = false, .no_color = true}},
};

// A renderer and the 80x25 terminal it draws on.
class RendererOracle : public testing::TestWithParam<Mode> {
 protected:
  RendererOracle() : renderer(GetParam().options), emulator(GetParam().options.utf8) {
    if (GetParam().window_known) renderer.set_window(Screen::kRows, Screen::kColumns);
  }
  std::string present() {
    std::string bytes = renderer.frame(screen, screen.take_bells());
    emulator.feed(bytes);
    return bytes;
  }
  std::string differences() const {
    return terminal::differences(emulator, screen, GetParam().options);
  }

  Screen screen;
  Renderer renderer;
  Emulator emulator;
};

TEST_P(RendererOracle, MenuFrameShowsEveryCellAndNoCursor) {
  draw_menu(screen);
  const std::string bytes = present();
  EXPECT_EQ(differences(), "");
  EXPECT_FALSE(emulator.cursor_visible);
  expect_no_control_content(bytes, GetParam().options.utf8);
}

// The first frame finds the terminal as the shell left it: colours, attributes, a scroll
// region, autowrap, a visible cursor.
TEST_P(RendererOracle, FirstFrameTakesOverWhatTheShellLeft) {
  emulator.feed("\x1b[44;1;4mleft over\r\n\x1b[31mfrom the shell\x1b[5;10r\x1b[?7h\x1b[?25h");
  draw_menu(screen);
  present();
  EXPECT_EQ(differences(), "");
  EXPECT_FALSE(emulator.cursor_visible);
  // The whole of the window was cleared, and lines written past row 10 are not scrolled.
  screen.locate(12, 1);
  screen.put_text("line twelve");
  present();
  EXPECT_EQ(differences(), "");
  EXPECT_EQ(emulator.lines_pushed, 0);
}

// In a larger window the screen stays in its top-left corner and the rest of the window keeps
// the terminal's own colours, told the window's size or not.
TEST_P(RendererOracle, LargerWindowKeepsItsOwnColoursOutsideTheScreen) {
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "size told" : "size not told");
    Emulator wide(GetParam().options.utf8, 30, 100);
    wide.feed("\x1b[44mleft over\x1b[28;90Hand here\x1b[?25h");
    Renderer renderer(GetParam().options);
    if (told) renderer.set_window(30, 100);
    Screen menu;
    draw_menu(menu);
    wide.feed(renderer.frame(menu, 0));
    // A later change of many rows, which might be drawn on a cleared window.
    Screen list = menu;
    list.clear_screen();
    for (int row = 2; row <= 25; ++row) {
      list.locate(row, 1);
      list.put_text("row " + std::to_string(row) + " of a list that ends in a blank run");
    }
    wide.feed(renderer.frame(list, 0));
    for (int row = 1; row <= 30; ++row) {
      for (int column = row <= 25 ? 81 : 1; column <= 100; ++column) {
        SCOPED_TRACE(testing::Message() << row << "," << column);
        ASSERT_EQ(wide.glyph(row, column), U' ');
        ASSERT_TRUE(wide.default_background(row, column));
      }
    }
    EXPECT_EQ(wide.glyph(2, 1), U'r');
    EXPECT_FALSE(wide.cursor_visible);
  }
}

TEST_P(RendererOracle, RandomFramesMatchTheModel) {
  std::mt19937 random(20240611);
  const auto below = [&random](int n) { return static_cast<int>(random() % n); };
  for (int frame = 0; frame < 300; ++frame) {
    const int steps = below(4) == 0 ? 400 : 1 + below(30);
    for (int step = 0; step < steps; ++step) {
      switch (below(20)) {
        case 0:
          screen.set_colors(below(32), below(16));
          break;
        case 1:
          screen.locate(1 + below(25), 1 + below(80));
          break;
        case 2:
          // Several line ends at once move rows 1-24 by more than one.
          for (int n = below(3) == 0 ? 1 + below(30) : 1; n > 0; --n) screen.new_line();
          break;
        case 3:
          if (below(10) == 0) screen.clear_screen();
          break;
        default:
          screen.put_char(static_cast<std::uint8_t>(below(256)));
          break;
      }
    }
    screen.set_cursor_shape(static_cast<CursorShape>(below(3)));
    if (below(40) == 0) renderer.invalidate();
    present();
    const std::string diff = differences();
    ASSERT_EQ(diff, "") << "after frame " << frame;
  }
}

TEST_P(RendererOracle, ScrolledRowsMatchTheModelAndRow25Stays) {
  screen.set_colors(14, 1);
  screen.clear_screen();
  for (int row = 1; row <= 24; ++row) {
    screen.locate(row, 1);
    screen.put_text("line " + std::to_string(row) + std::string(row, '#'));
  }
  screen.locate(25, 1);
  screen.put_text("bottom row stays");
  present();
  for (int lines : {1, 1, 3, 23}) {
    SCOPED_TRACE(lines);
    screen.locate(24, 1);
    for (int n = 0; n < lines; ++n) screen.new_line();
    screen.put_text("new text");
    const std::string bytes = present();
    EXPECT_EQ(differences(), "");
    if (lines == 1) {
      EXPECT_LT(bytes.size(), 120u) << "a one-line scroll redrew the screen";
    }
  }
}

// A scroll moves every row of the scroll area, so rows that stayed put in the model (a fixed
// title above scrolling text) must be drawn again after it.
TEST_P(RendererOracle, RowsAboveAScrolledPartAreRestoredAfterTheScroll) {
  screen.set_colors(15, 1);
  screen.clear_screen();
  screen.put_text("== fixed title, row 1 ==");
  screen.locate(2, 1);
  screen.put_text("== fixed title, row 2 ==");
  for (int row = 3; row <= 24; ++row) {
    screen.locate(row, 1);
    screen.put_text("scrolling line " + std::to_string(row) + std::string(row, '*'));
  }
  present();
  // Rows 3-24 move up by two; rows 1 and 2 keep their titles.
  Screen moved = screen;
  for (int row = 3; row <= 24; ++row) {
    moved.locate(row, 1);
    moved.put_text(std::string(80, ' '));
    moved.locate(row, 1);
    const int from = row + 2;
    if (from <= 24) {
      moved.put_text("scrolling line " + std::to_string(from) + std::string(from, '*'));
    }
  }
  screen = moved;
  const std::string bytes = present();
  EXPECT_EQ(differences(), "");
  EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos)
      << "the case meant to take the scroll path";
}

TEST_P(RendererOracle, BottomRightCellNeverScrolls) {
  screen.put_text("row one intact");
  present();
  screen.locate(25, 80);
  screen.put_char(0xDB);
  const std::string bytes = present();
  EXPECT_EQ(differences(), "");
  EXPECT_EQ(emulator.lines_pushed, 0);
  EXPECT_EQ(emulator.glyph(1, 1), U'r');
  // Again with the whole screen written in one frame, bottom-right last.
  screen.set_colors(0, 7);
  screen.clear_screen();
  for (int i = 0; i < Screen::kRows * Screen::kColumns; ++i) {
    screen.locate(1 + i / 80, 1 + i % 80);
    screen.put_char(static_cast<std::uint8_t>('A' + i % 26));
  }
  present();
  EXPECT_EQ(differences(), "");
  EXPECT_EQ(emulator.lines_pushed, 0);
  // The terminal is left with autowrap off: text typed past the corner stays in it.
  emulator.feed("\x1b[25;80Hxy");
  EXPECT_EQ(emulator.lines_pushed, 0);
  EXPECT_EQ(emulator.glyph(25, 80), U'y');
}

TEST_P(RendererOracle, UnchangedFrameIsEmptyAndSmallChangesAreSmall) {
  draw_menu(screen);
  present();
  EXPECT_EQ(renderer.frame(screen, 0), "");

  const struct Case {
    const char* name;
    int row, column;
    int foreground;  // -1: keep the menu's colours
    std::size_t at_most;
  } cases[] = {
      {"first cell", 1, 1, -1, 16},
      {"inside text", 14, 30, -1, 16},
      {"last column", 10, 80, -1, 16},
      {"bottom right", 25, 80, -1, 16},
      {"new colour", 16, 31, 14, GetParam().options.truecolor ? 48u : 24u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = screen.row();
    const int column = screen.column();
    if (c.foreground >= 0) screen.set_colors(c.foreground, std::nullopt);
    screen.locate(c.row, c.column);
    screen.put_char('*');
    screen.set_colors(15, 1);
    screen.locate(row, column);
    const std::string bytes = present();
    EXPECT_EQ(differences(), "");
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_LE(bytes.size(), c.at_most) << testing::PrintToString(bytes);
    EXPECT_EQ(renderer.frame(screen, 0), "");
  }
}

TEST_P(RendererOracle, ColoursFollowThePcPalette) {
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 32; ++foreground) {
      screen.set_colors(foreground, background);
      screen.locate(1 + background, 1 + foreground);
      screen.put_char('C');
      screen.put_char(' ');
    }
  }
  present();
  EXPECT_EQ(differences(), "");
}

TEST_P(RendererOracle, BlanksThatLookAlikeAreNotResent) {
  screen.set_colors(15, 1);
  screen.clear_screen();
  present();
  // Blank cells differing only in foreground or blink look the same: nothing to send.
  screen.set_colors(30, 1);
  screen.put_text("     ");
  screen.locate(1, 1);
  EXPECT_EQ(renderer.frame(screen, 0), "");
}

TEST_P(RendererOracle, CursorShapeAndPosition) {
  const struct Case {
    const char* name;
    CursorShape shape;
    int row, column;
    bool visible;
    int vterm_shape;
  } cases[] = {
      {"underline", CursorShape::underline, 5, 10, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
      {"block", CursorShape::block, 25, 1, true, VTERM_PROP_CURSORSHAPE_BLOCK},
      {"hidden", CursorShape::hidden, 12, 40, false, -1},
      {"underline again", CursorShape::underline, 1, 1, true, VTERM_PROP_CURSORSHAPE_UNDERLINE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.locate(c.row, c.column);
    screen.set_cursor_shape(c.shape);
    present();
    EXPECT_EQ(differences(), "");
    EXPECT_EQ(emulator.cursor_visible, c.visible);
    if (c.visible) {
      EXPECT_EQ(emulator.cursor_shape, c.vterm_shape);
      EXPECT_FALSE(emulator.cursor_blink);
    }
  }
  // Past the last column the cursor is shown in column 80 of its row.
  screen.locate(7, 75);
  screen.put_text("abcdef");
  ASSERT_EQ(screen.column(), 81);
  present();
  EXPECT_EQ(differences(), "");
  EXPECT_EQ(emulator.cursor().col, 79);
  // Moves from there start from column 80, where the terminal really is.
  screen.locate(7, 78);
  screen.put_char('Q');
  present();
  EXPECT_EQ(differences(), "");
}

TEST_P(RendererOracle, BellsSoundAsBel) {
  present();
  screen.put_text("\a\a");
  const std::string bytes = present();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\a'), 1);
  EXPECT_EQ(emulator.bells, 1);
  EXPECT_EQ(present().find('\a'), std::string::npos);
}

TEST_P(RendererOracle, InvalidateRedrawsWhatTheTerminalLost) {
  draw_menu(screen);
  present();
  emulator.feed("\x1b[0m\x1b[2J\x1b[H$ fg\r\n\x1b[?25h\x1b[?7h");  // the shell was here
  renderer.invalidate();
  present();
  EXPECT_EQ(differences(), "");
  EXPECT_FALSE(emulator.cursor_visible);
  // Autowrap is off again: a second character in column 80 does not go on to row 2.
  emulator.feed("\x1b[1;80HAB");
  EXPECT_EQ(emulator.glyph(1, 80), U'B');
  EXPECT_EQ(emulator.glyph(2, 1), U' ');
}

TEST_P(RendererOracle, ReportStartsAtTheCursorInPlainColours) {
  draw_menu(screen);
  screen.locate(10, 78);
  screen.put_text("xyz");  // the cursor stands past the last column
  emulator.feed(renderer.before_report(screen));
  EXPECT_EQ(differences(), "");
  emulator.feed("\r\nError");
  EXPECT_EQ(emulator.glyph(11, 1), U'E');
  EXPECT_TRUE(emulator.default_foreground(11, 1));
  EXPECT_TRUE(emulator.default_background(11, 1));
  // Autowrap is back: text past column 80 goes on to the next row.
  emulator.feed("\x1b[12;79Habcd");
  EXPECT_EQ(emulator.glyph(13, 2), U'd');
}

// Plain text written after before_report() lands where the model's cursor says, also when
// the cursor stands past the last column: the typed text in column 80 is not overwritten.
TEST_P(RendererOracle, ReportTextFollowsTheCursorPastTheLastColumn) {
  const struct Case {
    const char* name;
    int row, column;  // where "xyz" starts; the cursor ends after it
    std::string_view report;
    int report_row, report_column;  // where the report's first visible character lands
    int text_row;                   // where "xyz" stands afterwards
  } cases[] = {
      {"break text inside the row", 10, 40, "*Break*", 10, 43, 10},
      {"break text past the last column", 10, 78, "*Break*", 11, 1, 10},
      {"line break past the last column", 10, 78, "\r\nError", 11, 1, 10},
      {"break text past the bottom-right corner scrolls", 25, 78, "*Break*", 25, 1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen model;
    draw_menu(model);
    model.locate(c.row, c.column);
    model.put_text("xyz");
    Renderer fresh(GetParam().options);
    Emulator terminal(GetParam().options.utf8);
    terminal.feed(fresh.before_report(model));
    terminal.feed(c.report);
    const char32_t first = c.report[0] == '\r' ? U'E' : U'*';
    EXPECT_EQ(terminal.glyph(c.report_row, c.report_column), first);
    EXPECT_TRUE(terminal.default_background(c.report_row, c.report_column));
    EXPECT_EQ(terminal.glyph(c.text_row, c.column + 2), U'z');
  }
}

// The program ends on a blank grey-on-black screen: it is left in the terminal's own colours,
// so that a light theme gets its background back, and it costs a clear, not a repaint.
TEST_P(RendererOracle, ExitScreenIsLeftInTheTerminalsOwnColours) {
  draw_menu(screen);
  present();
  screen.set_colors(7, 0);
  screen.clear_screen();
  const std::string bytes = present();
  EXPECT_EQ(differences(), "");
  EXPECT_LT(bytes.size(), 40u) << testing::PrintToString(bytes);
  emulator.feed(renderer.finish());
  emulator.feed("$ ls\r\n");
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column) {
      SCOPED_TRACE(testing::Message() << row << "," << column);
      ASSERT_TRUE(emulator.default_background(row, column));
      ASSERT_TRUE(emulator.default_foreground(row, column));
    }
  }
  EXPECT_EQ(emulator.glyph(1, 3), U'l');
}

// After the exit screen, drawn in the terminal's colours, the same blank cells in black are
// drawn in black again wherever the screen then writes beside them.
TEST_P(RendererOracle, FramesAfterTheExitScreenShowTheirBlanksInBlack) {
  draw_menu(screen);
  present();
  screen.set_colors(7, 0);
  screen.clear_screen();
  present();
  screen.locate(3, 10);
  for (const char c : std::string_view("one word")) screen.put_char(static_cast<std::uint8_t>(c));
  present();
  EXPECT_EQ(differences(), "");
}

TEST_P(RendererOracle, FinishHandsTheTerminalBack) {
  screen.set_cursor_shape(CursorShape::underline);
  draw_menu(screen);
  present();
  emulator.feed(renderer.finish());
  EXPECT_TRUE(emulator.cursor_visible);
  EXPECT_EQ(emulator.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);  // the terminal's default
  emulator.feed("\x1b[3;79Habcd");
  EXPECT_EQ(emulator.glyph(4, 2), U'd');
  EXPECT_TRUE(emulator.default_background(4, 2));
  // The frame stays on screen.
  EXPECT_EQ(emulator.glyph(1, 29), U'A');
}

TEST_P(RendererOracle, EveryWritableCodeShowsItsGlyphAndNoControl) {
  // The codes that act (bell, tab, line ends, clearing, cursor moves) never become cells.
  constexpr std::string_view kActing = "\a\t\n\v\f\r\x1c\x1d\x1e\x1f";
  screen.set_colors(7, 1);
  screen.clear_screen();
  for (int code = 0; code < 256; ++code) {
    if (kActing.find(static_cast<char>(code)) != std::string_view::npos) continue;
    const int row = 2 + code / 32 * 2;
    const int column = 1 + code % 32 * 2;
    screen.locate(row, column);
    screen.put_char(static_cast<std::uint8_t>(code));
    ASSERT_EQ(screen.cell(row, column).code, code);
  }
  const std::string bytes = present();
  EXPECT_EQ(differences(), "");
  expect_no_control_content(bytes, GetParam().options.utf8);
}

TEST_P(RendererOracle, HostileTextCannotDriveTheTerminal) {
  const struct Case {
    const char* name;
    std::string_view text;
  } cases[] = {
      {"title", "\x1b]0;pwned\x07"},
      {"report window title", "\x1b[21t"},
      {"request status string", "\x1bP$q m\x1b\\"},
      {"eight-bit CSI",
       "\x9b"
       "6n"},
      {"eight-bit OSC",
       "\x9d"
       "0;pwned\x9c"},
      {"device attributes", "\x1b[c\x1b[>c\x1b[6n"},
      {"nul and delete", std::string_view("a\0b\x7f", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.locate(3, 1);
    screen.put_text(c.text);
    const std::string bytes = renderer.frame(screen, 0);
    emulator.feed(bytes);
    expect_no_control_content(bytes, GetParam().options.utf8);
    EXPECT_EQ(differences(), "");
    EXPECT_EQ(emulator.title, "");
    EXPECT_EQ(emulator.replies, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, RendererOracle, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

// The parameters of every SGR sequence in `bytes`, an empty one as 0.
std::vector<int> sgr_parameters(std::string_view bytes) {
  std::vector<int> found;
  for (std::size_t i = bytes.find("\x1b["); i != std::string_view::npos;
       i = bytes.find("\x1b[", i + 1)) {
    std::size_t end = i + 2;
    while (end < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
      ++end;
    }
    if (end >= bytes.size() || bytes[end] != 'm') continue;
    std::string_view list = bytes.substr(i + 2, end - i - 2);
    for (;;) {
      const std::size_t semicolon = list.find(';');
      const std::string_view one = list.substr(0, semicolon);
      found.push_back(one.empty() ? 0 : std::stoi(std::string(one)));
      if (semicolon == std::string_view::npos) break;
      list.remove_prefix(semicolon + 1);
    }
  }
  return found;
}

// Without colour, every change the program makes reaches the terminal with attributes only.
TEST(RendererNoColor, SendsNoColourCodes) {
  Renderer renderer({.utf8 = true, .no_color = true});
  renderer.set_window(Screen::kRows, Screen::kColumns);
  Screen screen;
  draw_menu(screen);
  std::string bytes = renderer.frame(screen, 0);
  for (int attribute = 0; attribute < 256; ++attribute) {
    screen.set_colors((attribute & 15) | (attribute & 0x80 ? 16 : 0), (attribute >> 4) & 7);
    screen.locate(1 + attribute / 16, 1 + attribute % 16 * 4);
    screen.put_text("x  ");
  }
  bytes += renderer.frame(screen, 0);
  screen.set_colors(7, 0);
  screen.clear_screen();
  bytes += renderer.frame(screen, 0) + renderer.before_report(screen) + renderer.finish() +
           renderer.too_small(20, 60);
  const std::vector<int> parameters = sgr_parameters(bytes);
  EXPECT_FALSE(parameters.empty());
  for (const int p : parameters) {
    EXPECT_TRUE(p == 0 || p == 1 || p == 5 || p == 7 || p == 22 || p == 25 || p == 27)
        << "SGR " << p;
  }
}

// The program's screens (bright white on blue), its plain end colours (grey on black) and a
// highlight bar (black on grey) stay three different looks without colour.
TEST(RendererNoColor, HighlightedAndPlainTextLookDifferent) {
  Renderer renderer({.utf8 = true, .no_color = true});
  Emulator emulator(true);
  Screen screen;
  const struct { int foreground, background; } colours[] = {{15, 1}, {7, 0}, {0, 7}};
  for (int i = 0; i < 3; ++i) {
    screen.set_colors(colours[i].foreground, colours[i].background);
    screen.locate(1, 1 + i);
    screen.put_char('x');
  }
  emulator.feed(renderer.frame(screen, 0));
  const auto look = [&](int column) {
    const VTermScreenCell cell = emulator.cell(1, column);
    return std::pair<bool, bool>(cell.attrs.bold, cell.attrs.reverse);
  };
  EXPECT_NE(look(1), look(2));
  EXPECT_NE(look(1), look(3));
  EXPECT_NE(look(2), look(3));
}

TEST(RendererTooSmall, SaysSoAndRedrawsInFullAfterwards) {
  Renderer renderer({});
  renderer.set_window(Screen::kRows, Screen::kColumns);
  Emulator emulator(true);
  Screen screen;
  draw_menu(screen);
  emulator.feed(renderer.frame(screen, 0));
  const std::string message = renderer.too_small(20, 60);
  EXPECT_NE(message.find("80x25"), std::string::npos);
  emulator.feed(message);
  EXPECT_EQ(emulator.glyph(1, 1), U'K');
  EXPECT_EQ(emulator.glyph(7, 14), U' ') << "the old frame was cleared";
  const std::string narrow = renderer.too_small(10, 20);
  EXPECT_LE(content_of(narrow, false).size(), 20u);
  emulator.feed(narrow);
  emulator.feed(renderer.frame(screen, 0));
  EXPECT_EQ(differences(emulator, screen, {}), "");
}

}  // namespace
}  // namespace terminal
