// Bytes and write() calls per frame: the renderer against ncurses drawing the same frames on
// the same terminal type, and against a lower bound of the bytes any encoder needs for the
// same change. Every write lands on one end of a SOCK_SEQPACKET socket pair, so the other end
// counts write() calls exactly, whoever made them. The program's own changes (start to menu,
// menu to a screen, page turns, exit) come from running its screens against an in-memory
// console and keeping every frame it presents.
//
// `renderer_bench --render-once NAME` renders one change once and exits, for counting
// instructions: valgrind --tool=callgrind --toggle-collect='*measured_frame*'.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "base/open_files.h"
#include "console/console.h"
#include "console/ending.h"
#include "console/fake_console.h"
#include "console/screen.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "screens/menu.h"
#include "screens/program.h"
#include "terminal/renderer.h"

namespace {

using console::Cell;
using console::CursorShape;
using console::Screen;
using terminal::Renderer;
using terminal::RenderOptions;

struct Tally {
  long bytes = 0;
  long writes = 0;
};

class CountingSink {
 public:
  CountingSink() {
    if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds_) != 0) std::abort();
  }
  ~CountingSink() {
    close(fds_[0]);
    close(fds_[1]);
  }
  CountingSink(const CountingSink&) = delete;
  CountingSink& operator=(const CountingSink&) = delete;

  int write_fd() const { return fds_[0]; }
  void write_all(std::string_view bytes) const {
    if (bytes.empty()) return;
    if (write(fds_[0], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::abort();
    }
  }
  // Everything written since the last call.
  Tally take() {
    Tally tally;
    for (;;) {
      const ssize_t n = recv(fds_[1], buffer_.data(), buffer_.size(), MSG_DONTWAIT);
      if (n < 0) return tally;
      tally.bytes += n;
      ++tally.writes;
    }
  }

 private:
  int fds_[2];
  std::vector<char> buffer_ = std::vector<char>(1 << 20);
};

// ---- The program's frames ----------------------------------------------------------------

// Keeps every frame presented that differs from the one before.
class FrameLog : public console::Display {
 public:
  void present(const Screen& screen, int) override {
    if (frames.empty() || !same(frames.back(), screen)) frames.push_back(screen);
  }
  void prepare_for_report(const Screen& screen) override { present(screen, 0); }
  std::vector<Screen> frames;

 private:
  static bool same(const Screen& a, const Screen& b) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      const auto x = a.row_cells(row);
      const auto y = b.row_cells(row);
      if (!std::equal(x.begin(), x.end(), y.begin())) return false;
    }
    return a.row() == b.row() && a.column() == b.column() && a.cursor_shape() == b.cursor_shape();
  }
};

struct OutOfKeys {};

// The keys of a script, one per poll; running out ends the run. Typeahead is never dropped,
// so that a whole script reaches the screens however they flush the keyboard.
class ScriptKeyboard : public console::Keyboard {
 public:
  explicit ScriptKeyboard(std::string_view keys) {
    for (const char c : keys)
      keys_.push_back(console::Key::character(static_cast<std::uint8_t>(c)));
  }
  console::KeyPoll poll() override {
    if (keys_.empty()) return {};
    console::KeyPoll key{keys_.front(), false};
    keys_.pop_front();
    return key;
  }
  void wait() override {
    if (keys_.empty()) throw OutOfKeys{};
  }
  void discard_typeahead() override {}
  bool redirected() const override { return false; }

 private:
  std::deque<console::Key> keys_;
};

// One 56-byte record: month, day, year little-endian, the description blank-filled.
std::string record_bytes(int month, int day, int year, std::string_view description) {
  std::string bytes;
  for (const int field : {month, day, year}) {
    bytes += static_cast<char>(field & 0xFF);
    bytes += static_cast<char>((field >> 8) & 0xFF);
  }
  bytes += description.substr(0, 50);
  bytes.resize(56, ' ');
  return bytes;
}

// A file of 60 events of every month, descriptions of varied length.
std::string sixty_events() {
  static constexpr std::string_view kWhat[] = {"Birthday of Anna",
                                               "Wedding anniversary, Tom and Lisa",
                                               "Dentist",
                                               "Pay the car insurance",
                                               "Grandfather's birthday (call early)",
                                               "Renew the passport",
                                               "Concert tickets go on sale",
                                               "Mother's Day"};
  std::string bytes(56, '\0');
  for (int i = 0; i < 60; ++i) {
    bytes += record_bytes(1 + i / 5, 1 + (i * 7) % 28, i % 3 == 0 ? 0 : 1950 + i,
                          kWhat[i % std::size(kWhat)]);
  }
  return bytes;
}

// The frames the user sees while the program runs `keys` on `events` (with a fixed date).
std::vector<Screen> program_frames(std::string_view keys, const std::string& events) {
  char name[] = "/tmp/kalendro-bench-XXXXXX";
  if (mkdtemp(name) == nullptr) std::abort();
  const std::filesystem::path directory = name;
  {
    std::ofstream file(directory / "reminder.dat", std::ios::binary);
    file << events;
  }
  Screen screen;
  FrameLog log;
  ScriptKeyboard keyboard(keys);
  console::FixedClock clock;
  console::MemoryReport report;
  console::Console con(screen, log, keyboard, clock, report);
  base::OpenFiles open_files;
  eventfile::PosixFileSystem file_system(directory.string());
  eventfile::Files files(file_system, open_files);
  try {
    screens::run_kalendro(con, files);
  } catch (const OutOfKeys&) {
  } catch (const console::NormalEnding&) {
  }
  std::filesystem::remove_all(directory);
  return log.frames;
}

// ---- Synthetic frames, for the ncurses comparison -----------------------------------------

void draw_menu(Screen& screen) {
  console::FakeConsole fake;
  fake.console.set_colors(15, 1);
  fake.console.clear_screen();
  screens::show_menu(fake.console);
  screen = fake.screen;
}

// Every cell takes a new character: a page of text in one colour.
void fill_screen(Screen& screen) {
  for (int i = 0; i < Screen::kRows * Screen::kColumns; ++i) {
    screen.locate(1 + i / Screen::kColumns, 1 + i % Screen::kColumns);
    screen.put_char(static_cast<std::uint8_t>('a' + i % 26));
  }
  screen.locate(24, 1);
}

// A highlight bar: one row's cells keep their characters and change colour.
void highlight_row(Screen& screen, int row, int foreground, int background) {
  Screen copy = screen;
  screen.set_colors(foreground, background);
  for (int column = 1; column <= Screen::kColumns; ++column) {
    screen.locate(row, column);
    screen.put_char(copy.cell(row, column).code);
  }
  screen.set_colors(15, 1);
  screen.locate(24, 1);
}

// ---- The lower bound ---------------------------------------------------------------------
//
// The bytes a change takes on an 80x25 xterm-like terminal with background-colour erase
// when every choice is made greedily at its cheapest: the cheapest cursor move into every
// run of changed cells, gaps of unchanged cells rewritten when that is shorter than a move
// (with no pen assumed needed), blanks erased (to the end of the line, or a count of them)
// where that is shorter than writing them, and one SGR per change of pen carrying only what
// changed. Clearing the whole screen in any of its background colours is tried too.
// Scrolling is not: none of the changes below scrolls. It is a yardstick, not a proof: an
// encoder that looks further ahead (where an erase leaves the cursor, what a move saves
// later) comes in under it on some changes.

// What a cell looks like: a blank only its background; -1 the terminal's default colours,
// which a screen wholly blank in black (the one left at exit) is drawn in.
struct Look {
  char32_t glyph;
  int foreground, background, blink;
  friend bool operator==(const Look&, const Look&) = default;
};
using Looks = std::vector<Look>;  // row-major, 25x80

Looks looks_of(const Screen& screen) {
  Looks looks;
  bool all_black_blanks = true;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (const Cell& cell : screen.row_cells(row)) {
      const char32_t glyph = base::cp437_glyph(cell.code);
      const int background = (cell.attribute >> 4) & 7;
      if (glyph == U' ') {
        looks.push_back({glyph, -1, background, -1});
        all_black_blanks = all_black_blanks && background == 0;
      } else {
        looks.push_back({glyph, cell.attribute & 15, background, cell.attribute >> 7});
        all_black_blanks = false;
      }
    }
  }
  if (all_black_blanks) {
    for (Look& look : looks) look.background = -1;
  }
  return looks;
}

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
int csi_count(int n) { return n == 1 ? 3 : 3 + digits(n); }  // CSI n <final>, 1 implied
int cup(int row, int column) {
  return row == 1 && column == 1 ? 3 : 3 + digits(row) + (column == 1 ? 0 : 1 + digits(column));
}
int utf8_bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : 3; }

struct Pen {
  int foreground = -2, background = -2, blink = -2;  // -2: not known
};

int sgr_bytes(Pen& pen, const Look& look) {
  int params = 0;
  int length = 0;
  const auto add = [&](int size) { length += size + (params++ > 0 ? 1 : 0); };
  const bool blank = look.glyph == U' ';
  if (look.background != pen.background) {
    add(look.background < 0 ? 1 : 2);  // 0 (reset: foreground default too), or 4x
    pen.background = look.background;
    if (look.background < 0) pen.foreground = -1, pen.blink = 0;
  }
  if (!blank && look.foreground != pen.foreground) {
    add(2);
    pen.foreground = look.foreground;
  }
  if (!blank && look.blink != pen.blink) {
    add(look.blink ? 1 : 2);
    pen.blink = look.blink;
  }
  return params == 0 ? 0 : 3 + length;
}

struct Cursor {
  int row = 0, column = 0;  // 0: not known
};

// From `from` to (row, column), where `rewrite(c)` is the bytes of writing the row's target
// cells from column c up to the target again (the pen assumed right).
template <typename Rewrite>
int move_bytes(const Cursor& from, int row, int column, const Rewrite& rewrite) {
  if (from.row == row && from.column == column) return 0;
  int best = cup(row, column);
  const auto horizontal = [&](int from_column) {
    if (from_column == column) return 0;
    if (column == 1) return 1;  // CR
    if (from_column == 0) return csi_count(column);
    if (column > from_column)
      return std::min(csi_count(column - from_column), rewrite(from_column));
    return csi_count(from_column - column);
  };
  // After a CR (one byte), from column 1.
  const int from_start = column == 1 ? 1 : 1 + std::min(csi_count(column - 1), rewrite(1));
  if (from.row == row) best = std::min({best, horizontal(from.column), from_start});
  if (from.row != 0 && row > from.row) {
    best = std::min(best, (row - from.row) + from_start);  // line feeds
    best = std::min(best, csi_count(row - from.row) + horizontal(from.column));
  }
  if (from.row != 0 && row < from.row) {
    best = std::min(best, csi_count(from.row - row) + horizontal(from.column));
  }
  return best;
}

// The cells of `to` that differ from `from`, drawn in the cheapest way found.
int draw_bytes(const Looks& from, const Looks& to, Pen& pen, Cursor& cursor) {
  int total = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    const Look* had = &from[(row - 1) * Screen::kColumns];
    const Look* want = &to[(row - 1) * Screen::kColumns];
    int column = 1;
    while (column <= Screen::kColumns) {
      if (had[column - 1] == want[column - 1]) {
        ++column;
        continue;
      }
      // From here to the last change of the row, unchanged gaps rewritten or skipped.
      const int start = column;
      total += move_bytes(cursor, row, start, [&](int from_column) {
        int bytes = 0;
        for (int c = from_column; c < start; ++c) bytes += utf8_bytes(want[c - 1].glyph);
        return bytes;
      });
      const Look& first = want[start - 1];
      if (first.glyph == U' ') {
        int last = start;
        while (last < Screen::kColumns && want[last] == first) ++last;
        const bool to_end = last == Screen::kColumns;
        while (last > start && had[last - 1] == want[last - 1]) --last;
        const int count = last - start + 1;
        const int erase = to_end ? 3 : csi_count(count);
        if (erase < count) {
          total += sgr_bytes(pen, first) + erase;
          cursor = {row, start};
          column = last + 1;
          continue;
        }
      }
      total += sgr_bytes(pen, first) + utf8_bytes(first.glyph);
      cursor = {row, start < Screen::kColumns ? start + 1 : 0};
      column = start + 1;
    }
  }
  return total;
}

int cursor_mode_bytes(std::optional<CursorShape> before, CursorShape after) {
  if (before == after) return 0;
  if (after == CursorShape::hidden) return 6;                    // CSI ?25l
  if (before == CursorShape::hidden) return before ? 6 : 6 + 5;  // CSI ?25h, maybe CSI n SP q
  return 5 + (before ? 0 : 6);
}

int lower_bound(const Screen* before, const Screen& after) {
  const Looks to = looks_of(after);
  const int final_column = std::min(after.column(), Screen::kColumns);
  const auto finish = [&](Cursor cursor) {
    return move_bytes(cursor, after.row(), final_column, [](int) { return 1000; });
  };
  int best = std::numeric_limits<int>::max();
  int fixed = 0;
  if (before != nullptr) {
    fixed = cursor_mode_bytes(before->cursor_shape(), after.cursor_shape());
    // The pen left by the frame before is taken to be the one the change needs first.
    const auto first = std::mismatch(to.begin(), to.end(), looks_of(*before).begin()).first;
    Pen pen;
    if (first != to.end()) sgr_bytes(pen, *first);
    Cursor cursor{before->row(), std::min(before->column(), Screen::kColumns)};
    const int draw = draw_bytes(looks_of(*before), to, pen, cursor);
    best = draw + finish(cursor);
  } else {
    fixed = 5 + cursor_mode_bytes(std::nullopt, after.cursor_shape());  // autowrap off too
  }
  std::vector<int> backgrounds;
  for (const Look& look : to) {
    if (std::find(backgrounds.begin(), backgrounds.end(), look.background) == backgrounds.end()) {
      backgrounds.push_back(look.background);
    }
  }
  for (const int background : backgrounds) {
    Pen pen;
    const Look blank{U' ', -1, background, -1};
    const int clear = sgr_bytes(pen, blank) + 4;  // CSI 2J
    Cursor cursor{before != nullptr ? before->row() : 0,
                  before != nullptr ? std::min(before->column(), Screen::kColumns) : 0};
    const int draw = draw_bytes(Looks(to.size(), blank), to, pen, cursor);
    best = std::min(best, clear + draw + finish(cursor));
  }
  return fixed + best;
}

// ---- The changes measured ----------------------------------------------------------------

struct Change {
  std::optional<Screen> before;  // empty: the first frame after start-up
  Screen after;
};

// The program's changes, by name; made once.
const std::map<std::string, Change>& program_changes() {
  static const std::map<std::string, Change> changes = [] {
    const std::string events = sixty_events();
    // Frames: menu, list pages 1-4 ("\r" turns a page), then the menu again.
    const std::vector<Screen> list = program_frames("1\r\r\r", events);
    // Frames: menu, delete pages 1-4 (an empty entry shows the next page).
    const std::vector<Screen> remove = program_frames("3\r\r\r", events);
    const std::vector<Screen> add = program_frames("2", events);
    const std::vector<Screen> leave = program_frames("4", events);
    if (list.size() < 3 || remove.size() < 3 || add.size() < 2 || leave.size() < 2) std::abort();
    std::map<std::string, Change> made;
    made["start_menu"] = {std::nullopt, leave[0]};
    made["menu_add"] = {add[0], add[1]};
    made["menu_exit"] = {leave[0], leave[1]};
    made["menu_list"] = {list[0], list[1]};
    made["list_turn"] = {list[1], list[2]};
    made["menu_delete"] = {remove[0], remove[1]};
    made["delete_turn"] = {remove[1], remove[2]};
    return made;
  }();
  return changes;
}

const Change& synthetic_change(void (*before)(Screen&), void (*after)(Screen&)) {
  auto* change = new Change;  // one per benchmark, kept for the run
  if (before != nullptr) {
    change->before.emplace();
    before(*change->before);
  }
  after(change->after);
  return *change;
}

void report(benchmark::State& state, const Tally& total) {
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(total.bytes), benchmark::Counter::kAvgIterations);
  state.counters["writes"] =
      benchmark::Counter(static_cast<double>(total.writes), benchmark::Counter::kAvgIterations);
}

// The renderer brought to `change.before` as the program would have drawn it, then the bytes
// of the change. The first frame takes the terminal over in the same write.
// Only this call is counted: --toggle-collect='*measured_frame*'.
[[gnu::noinline]] std::string measured_frame(Renderer& renderer, const Screen& screen) {
  return renderer.frame(screen, 0);
}

std::string render_change(Renderer& renderer, const Change& change) {
  renderer.set_window(Screen::kRows, Screen::kColumns);
  if (change.before) renderer.frame(*change.before, 0);
  return measured_frame(renderer, change.after);
}

void run_renderer(benchmark::State& state, const Change& change, RenderOptions options) {
  CountingSink sink;
  Tally total;
  for (auto _ : state) {
    state.PauseTiming();
    Renderer renderer(options);
    renderer.set_window(Screen::kRows, Screen::kColumns);
    if (change.before) {
      sink.write_all(renderer.frame(*change.before, 0));
      sink.take();
    }
    state.ResumeTiming();
    const std::string bytes = renderer.frame(change.after, 0);
    benchmark::DoNotOptimize(bytes.data());
    state.PauseTiming();
    sink.write_all(bytes);
    const Tally tally = sink.take();
    total.bytes += tally.bytes;
    total.writes += tally.writes;
    state.ResumeTiming();
  }
  report(state, total);
  if (options.utf8 && !options.truecolor && options.erase_with_background && !options.no_color) {
    const int bound = lower_bound(change.before ? &*change.before : nullptr, change.after);
    state.counters["bound"] = bound;
    state.counters["of_bound"] =
        static_cast<double>(total.bytes) / static_cast<double>(state.iterations()) / bound;
  }
}

// The same model drawn through ncurses: one colour pair per attribute, the menu's colours as
// the window background so that ncurses may clear with them.
class Curses {
 public:
  explicit Curses(const CountingSink& sink)
      : out_(fdopen(dup(sink.write_fd()), "w")), in_(std::fopen("/dev/null", "r")) {
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) std::abort();
    start_color();
    wbkgdset(stdscr, ' ' | pair_of(0x1F));
    bkgd(' ' | pair_of(0x1F));
    leaveok(stdscr, FALSE);
  }
  ~Curses() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }
  Curses(const Curses&) = delete;
  Curses& operator=(const Curses&) = delete;

  void paint(const Screen& screen) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      for (int column = 1; column <= Screen::kColumns; ++column) {
        const console::Cell& cell = screen.cell(row, column);
        const chtype blink = (cell.attribute & 0x80) != 0 ? A_BLINK : 0;
        mvaddch(row - 1, column - 1, cell.code | pair_of(cell.attribute) | blink);
      }
    }
    move(screen.row() - 1, std::min(screen.column(), Screen::kColumns) - 1);
    refresh();
  }

 private:
  chtype pair_of(std::uint8_t attribute) {
    static constexpr short kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int key = attribute & 0x7F;
    auto [it, added] = pairs_.try_emplace(key, static_cast<short>(pairs_.size() + 1));
    if (added) {
      const int fg = attribute & 0x0F;
      init_pair(it->second, static_cast<short>(kAnsiOfPc[fg % 8] + (fg >= 8 ? 8 : 0)),
                kAnsiOfPc[(attribute >> 4) & 7]);
    }
    return COLOR_PAIR(it->second);
  }

  FILE* out_;
  FILE* in_;
  SCREEN* screen_;
  std::map<int, short> pairs_;
};

void run_curses(benchmark::State& state, const Change& change) {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  CountingSink sink;
  Tally total;
  for (auto _ : state) {
    state.PauseTiming();
    sink.take();
    auto curses = std::make_unique<Curses>(sink);
    if (change.before) {
      curses->paint(*change.before);
      sink.take();
    }
    state.ResumeTiming();
    curses->paint(change.after);
    state.PauseTiming();
    const Tally tally = sink.take();
    total.bytes += tally.bytes;
    total.writes += tally.writes;
    curses.reset();
    sink.take();
    state.ResumeTiming();
  }
  report(state, total);
}

constexpr RenderOptions kAnsi{.truecolor = false, .utf8 = true, .erase_with_background = true};
constexpr RenderOptions kTruecolor{.truecolor = true, .utf8 = true, .erase_with_background = true};
constexpr RenderOptions kNoErase{.truecolor = false, .utf8 = true, .erase_with_background = false};
constexpr RenderOptions kNoColor{
    .truecolor = false, .utf8 = true, .erase_with_background = true, .no_color = true};

void register_benchmarks() {
  for (const auto& [name, change] : program_changes()) {
    const Change* c = &change;
    benchmark::RegisterBenchmark(("BM_" + name + "_Renderer").c_str(),
                                 [c](benchmark::State& s) { run_renderer(s, *c, kAnsi); });
    benchmark::RegisterBenchmark(("BM_" + name + "_RendererNoColor").c_str(),
                                 [c](benchmark::State& s) { run_renderer(s, *c, kNoColor); });
  }
  const Change& menu = program_changes().at("start_menu");
  benchmark::RegisterBenchmark("BM_start_menu_RendererTruecolor",
                               [&](benchmark::State& s) { run_renderer(s, menu, kTruecolor); });
  benchmark::RegisterBenchmark("BM_start_menu_RendererNoErase",
                               [&](benchmark::State& s) { run_renderer(s, menu, kNoErase); });
  benchmark::RegisterBenchmark("BM_start_menu_Ncurses", [&](benchmark::State& s) {
    run_curses(s, menu);
  })->Iterations(200);
  const struct {
    const char* name;
    void (*before)(Screen&);
    void (*after)(Screen&);
  } synthetic[] = {
      {"full_change", draw_menu, fill_screen},
      {"bar_on", draw_menu, [](Screen& s) { draw_menu(s), highlight_row(s, 14, 0, 7); }},
      {"bar_move", [](Screen& s) { draw_menu(s), highlight_row(s, 14, 0, 7); },
       [](Screen& s) { draw_menu(s), highlight_row(s, 16, 0, 7); }},
  };
  for (const auto& s : synthetic) {
    const Change* c = &synthetic_change(s.before, s.after);
    benchmark::RegisterBenchmark((std::string("BM_") + s.name + "_Renderer").c_str(),
                                 [c](benchmark::State& st) { run_renderer(st, *c, kAnsi); });
    benchmark::RegisterBenchmark((std::string("BM_") + s.name + "_Ncurses").c_str(),
                                 [c](benchmark::State& st) { run_curses(st, *c); })
        ->Iterations(200);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--render-once") == 0) {
    const auto& changes = program_changes();
    const auto found = changes.find(argv[2]);
    if (found == changes.end()) {
      std::fprintf(stderr, "renderer_bench: no change named %s\n", argv[2]);
      return 2;
    }
    Renderer renderer(kAnsi);
    const std::string bytes = render_change(renderer, found->second);
    benchmark::DoNotOptimize(bytes.data());
    std::printf(
        "%s: %zu bytes, bound %d\n", argv[2], bytes.size(),
        lower_bound(found->second.before ? &*found->second.before : nullptr, found->second.after));
    if (std::getenv("RENDER_ONCE_BYTES") != nullptr)
      std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    return 0;
  }
  register_benchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
