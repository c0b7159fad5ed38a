// Bytes and write() calls per frame: the renderer against ncurses drawing the same frames on
// the same terminal type. Every write lands on one end of a SOCK_SEQPACKET socket pair, so
// the other end counts write() calls exactly, whoever made them.
#include <benchmark/benchmark.h>
#include <curses.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/fake_console.h"
#include "console/screen.h"
#include "screens/menu.h"
#include "terminal/renderer.h"

namespace {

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

// The frames: the menu as the program draws it (with a fixed date), then changes of it.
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

struct Scenario {
  void (*before)(Screen&);  // drawn and sent first, not counted; null: the very first frame
  void (*after)(Screen&);   // the frame counted
};

void bar_on(Screen& screen) {
  draw_menu(screen);
  highlight_row(screen, 14, 0, 7);
}
void bar_moved(Screen& screen) {
  draw_menu(screen);
  highlight_row(screen, 16, 0, 7);
}

const Scenario kMenu{nullptr, draw_menu};
const Scenario kFull{draw_menu, fill_screen};
const Scenario kBarOn{draw_menu, bar_on};
const Scenario kBarMove{bar_on, bar_moved};

void report(benchmark::State& state, const Tally& total) {
  state.counters["bytes"] =
      benchmark::Counter(static_cast<double>(total.bytes), benchmark::Counter::kAvgIterations);
  state.counters["writes"] =
      benchmark::Counter(static_cast<double>(total.writes), benchmark::Counter::kAvgIterations);
}

void run_renderer(benchmark::State& state, const Scenario& scenario, RenderOptions options) {
  CountingSink sink;
  Tally total;
  for (auto _ : state) {
    state.PauseTiming();
    Renderer renderer(options);
    Screen screen;
    std::string first = renderer.start();
    if (scenario.before != nullptr) {
      scenario.before(screen);
      sink.write_all(first + renderer.frame(screen, 0));
      sink.take();
      first.clear();
    }
    Screen next;
    scenario.after(next);
    state.ResumeTiming();
    // The very first frame goes out together with the start-up bytes, in the same write.
    const std::string bytes = first + renderer.frame(next, 0);
    benchmark::DoNotOptimize(bytes.data());
    state.PauseTiming();
    sink.write_all(bytes);
    const Tally tally = sink.take();
    total.bytes += tally.bytes;
    total.writes += tally.writes;
    state.ResumeTiming();
  }
  report(state, total);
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

void run_curses(benchmark::State& state, const Scenario& scenario) {
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  CountingSink sink;
  Tally total;
  for (auto _ : state) {
    state.PauseTiming();
    sink.take();
    auto curses = std::make_unique<Curses>(sink);
    if (scenario.before != nullptr) {
      Screen before;
      scenario.before(before);
      curses->paint(before);
      sink.take();
    }
    Screen next;
    scenario.after(next);
    state.ResumeTiming();
    curses->paint(next);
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

void BM_FirstMenu_Renderer(benchmark::State& s) { run_renderer(s, kMenu, kAnsi); }
void BM_FirstMenu_RendererTruecolor(benchmark::State& s) { run_renderer(s, kMenu, kTruecolor); }
void BM_FirstMenu_RendererNoErase(benchmark::State& s) { run_renderer(s, kMenu, kNoErase); }
void BM_FirstMenu_Ncurses(benchmark::State& s) { run_curses(s, kMenu); }
void BM_FullChange_Renderer(benchmark::State& s) { run_renderer(s, kFull, kAnsi); }
void BM_FullChange_Ncurses(benchmark::State& s) { run_curses(s, kFull); }
void BM_BarOn_Renderer(benchmark::State& s) { run_renderer(s, kBarOn, kAnsi); }
void BM_BarOn_Ncurses(benchmark::State& s) { run_curses(s, kBarOn); }
void BM_BarMove_Renderer(benchmark::State& s) { run_renderer(s, kBarMove, kAnsi); }
void BM_BarMove_Ncurses(benchmark::State& s) { run_curses(s, kBarMove); }

BENCHMARK(BM_FirstMenu_Renderer);
BENCHMARK(BM_FirstMenu_RendererTruecolor);
BENCHMARK(BM_FirstMenu_RendererNoErase);
BENCHMARK(BM_FirstMenu_Ncurses)->Iterations(200);
BENCHMARK(BM_FullChange_Renderer);
BENCHMARK(BM_FullChange_Ncurses)->Iterations(200);
BENCHMARK(BM_BarOn_Renderer);
BENCHMARK(BM_BarOn_Ncurses)->Iterations(200);
BENCHMARK(BM_BarMove_Renderer);
BENCHMARK(BM_BarMove_Ncurses)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
