// Terminal figures: how fast a lone Escape becomes a key (in the decoder, and through a
// real pseudo-terminal), and what the program costs while it waits at the menu (bytes
// written and CPU used over 5 s). The program is build-*/screens/kalendro, or the file
// named by KALENDRO_BINARY.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "terminal/key_decoder.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

std::string kalendro_binary() {
  if (const char* named = std::getenv("KALENDRO_BINARY")) return named;
  return (fs::read_symlink("/proc/self/exe").parent_path() / ".." / "screens" / "kalendro")
      .string();
}

// The program at 80x25 in a pseudo-terminal of its own, in an empty directory.
class Child {
 public:
  Child() {
    dir_ = fs::temp_directory_path() / ("kalendro-bench-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      const std::string binary = kalendro_binary();
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    fs::remove_all(dir_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Bytes read within `timeout` of waiting for the first one.
  std::size_t read_for(milliseconds timeout) {
    std::size_t total = 0;
    int wait = static_cast<int>(timeout.count());
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, wait) <= 0) return total;
      char bytes[65536];
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n <= 0) return total;
      total += static_cast<std::size_t>(n);
      wait = 0;
    }
  }
  // Reads until the output has been quiet for `quiet`.
  void settle(milliseconds quiet) {
    while (read_for(quiet) > 0) {
    }
  }
  void send(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // User plus system CPU time so far, in clock ticks.
  long cpu_ticks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int master_ = -1;
};

// When the decoder gives a lone ESC as a key, in milliseconds of quiet after it.
void BM_DecoderLoneEscapeDelay(benchmark::State& state) {
  int delay = 0;
  for (auto _ : state) {
    terminal::KeyDecoder decoder;
    decoder.feed("\x1b");
    delay = 0;
    while (!decoder.next()) decoder.quiet_for(milliseconds(++delay));
  }
  state.counters["esc_after_ms"] = delay;
}
BENCHMARK(BM_DecoderLoneEscapeDelay);

// A Ctrl+Left sequence split at every place across two reads, 1 ms apart.
void BM_DecoderSplitSequence(benchmark::State& state) {
  const std::string sequence = "\x1b[1;5D";
  std::int64_t decoded = 0;
  for (auto _ : state) {
    for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
      terminal::KeyDecoder decoder;
      decoder.feed(std::string_view(sequence).substr(0, cut));
      decoder.quiet_for(milliseconds(1));
      decoder.feed(std::string_view(sequence).substr(cut));
      const auto key = decoder.next();
      if (key && *key == console::Key::scan_code(115)) ++decoded;
      benchmark::DoNotOptimize(key);
    }
  }
  state.counters["split_decoded_ratio"] =
      static_cast<double>(decoded) / static_cast<double>(state.iterations() * 5);
}
BENCHMARK(BM_DecoderSplitSequence);

// From the ESC byte written at the menu to the program's first byte in answer (Esc leaves).
void BM_PtyLoneEscape(benchmark::State& state) {
  double total_ms = 0;
  for (auto _ : state) {
    Child child;
    if (!child.started()) {
      state.SkipWithError("cannot start kalendro");
      return;
    }
    child.settle(milliseconds(300));
    const auto sent = Clock::now();
    child.send("\x1b");
    if (child.read_for(milliseconds(2000)) == 0) {
      state.SkipWithError("no answer to Esc");
      return;
    }
    const std::chrono::duration<double, std::milli> took = Clock::now() - sent;
    state.SetIterationTime(took.count() / 1000.0);
    total_ms += took.count();
  }
  state.counters["esc_to_answer_ms"] = total_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PtyLoneEscape)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// Waiting at the menu for 5 s: bytes written and the share of one core used.
void BM_PtyIdleAtMenu(benchmark::State& state) {
  constexpr auto kIdle = std::chrono::seconds(5);
  for (auto _ : state) {
    Child child;
    if (!child.started()) {
      state.SkipWithError("cannot start kalendro");
      return;
    }
    child.settle(milliseconds(300));
    const long ticks_before = child.cpu_ticks();
    const auto until = Clock::now() + kIdle;
    std::size_t bytes = 0;
    while (Clock::now() < until) {
      bytes += child.read_for(std::chrono::duration_cast<milliseconds>(until - Clock::now()) +
                              milliseconds(1));
    }
    const long ticks = child.cpu_ticks() - ticks_before;
    state.counters["idle_bytes_written"] = static_cast<double>(bytes);
    state.counters["idle_cpu_percent"] = 100.0 * static_cast<double>(ticks) /
                                         static_cast<double>(sysconf(_SC_CLK_TCK)) /
                                         std::chrono::duration<double>(kIdle).count();
  }
}
BENCHMARK(BM_PtyIdleAtMenu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
