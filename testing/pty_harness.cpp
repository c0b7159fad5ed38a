#include "testing/pty_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/cp437.h"
#include "testing/vga_palette.h"

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// ANSI colour order (red before blue) to PC order (blue before red).
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string utf8_of(char32_t ch) {
  std::string out;
  base::append_utf8(out, ch);
  return out;
}

}  // namespace

struct PtySession::Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  bool cursor_visible = true;
  std::string replies;

  Emulator(int rows, int columns) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) {
        static_cast<Emulator*>(user)->cursor_visible = value->boolean != 0;
      }
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_output_set_callback(
        vt,
        [](const char* bytes, std::size_t length, void* user) {
          static_cast<Emulator*>(user)->replies.append(bytes, length);
        },
        this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  int pc_colour(VTermColor colour, int fallback) const {
    if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
    if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
      const int index = colour.indexed.idx;
      return kAnsiToPc[index % 8] + (index >= 8 ? 8 : 0);
    }
    vterm_screen_convert_color_to_rgb(screen, &colour);
    return nearest_pc_colour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }
};

PtySession::PtySession() = default;

PtySession::~PtySession() { end_child(); }

void PtySession::end_child() {
  if (pid_ > 0 && !exit_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  for (int* fd : {&master_, &slave_, &stdin_write_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool PtySession::start(const std::string& binary, const RunOptions& options) {
  // A session started again begins clean: a new terminal, nothing read, no exit yet.
  end_child();
  pid_ = -1;
  exit_.reset();
  output_.clear();
  bytes_received_ = 0;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  set_cloexec(master_);
  set_cloexec(slave_);
  tcgetattr(slave_, &modes_before_);

  int stdin_read = -1;
  if (options.stdin_mode == Stdin::file) {
    stdin_read = memfd_create("stdin", MFD_CLOEXEC);
    write_fully(stdin_read, options.stdin_bytes);
    lseek(stdin_read, 0, SEEK_SET);
  } else if (options.stdin_mode == Stdin::pipe) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error_ = "pipe failed";
      return false;
    }
    stdin_read = fds[0];
    stdin_write_ = fds[1];
  }

  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  std::map<std::string, std::string> env = {
      {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"PATH", "/usr/bin:/bin"}};
  for (const std::string& entry : options.env) {
    const auto eq = entry.find('=');
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = binary;
  std::vector<std::string> arg_strings = options.args;
  std::vector<char*> argv = {program.data()};
  for (auto& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(stdin_read >= 0 ? stdin_read : slave_, STDIN_FILENO);
    int out = slave_;
    if (!options.stdout_path.empty()) {
      out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(126);
    }
    dup2(out, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    // Only now, or the stdout file opened above would have taken its place.
    if (options.stdin_mode == Stdin::closed) ::close(STDIN_FILENO);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    if (options.file_size_limit >= 0) {
      // Ignored, the signal turns a write past the limit into the EFBIG of a full disk.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.user >= 0) {
      const auto id = static_cast<uid_t>(options.user);
      if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(126);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (stdin_read >= 0) ::close(stdin_read);
  emulator_ = std::make_unique<Emulator>(options.rows, options.columns);
  return true;
}

void PtySession::send(std::string_view bytes) { write_fully(master_, bytes); }

void PtySession::send_stdin(std::string_view bytes) {
  if (stdin_write_ >= 0) write_fully(stdin_write_, bytes);
}

void PtySession::close_stdin() {
  if (stdin_write_ >= 0) ::close(stdin_write_);
  stdin_write_ = -1;
}

std::size_t PtySession::pump(milliseconds timeout) {
  std::size_t total = 0;
  int wait = static_cast<int>(timeout.count());
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0 || (p.revents & POLLIN) == 0) break;
    char bytes[65536];
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0) break;
    vterm_input_write(emulator_->vt, bytes, static_cast<std::size_t>(n));
    output_.append(bytes, static_cast<std::size_t>(n));
    bytes_received_ += static_cast<std::uint64_t>(n);
    total += static_cast<std::size_t>(n);
    wait = 0;
  }
  return total;
}

bool PtySession::wait_until(const std::function<bool()>& done, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pump(std::min(left, milliseconds(20)));
  }
}

bool PtySession::wait_for_text(int row, int column, std::string_view text, milliseconds timeout) {
  return wait_until(
      [&] { return row_text(row).substr(static_cast<std::size_t>(column - 1)).starts_with(text); },
      timeout);
}

void PtySession::settle(milliseconds quiet, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && pump(quiet) > 0) {
  }
}

std::optional<ExitStatus> PtySession::wait_exit(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exit_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ExitStatus s;
      s.exited = WIFEXITED(status);
      s.code = s.exited ? WEXITSTATUS(status) : 0;
      s.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      exit_ = s;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    pump(milliseconds(10));
  }
  while (pump(milliseconds(0)) > 0) {
  }
  return exit_;
}

void PtySession::kill(int signal_number) const {
  if (pid_ > 0 && !exit_) ::kill(pid_, signal_number);
}

Cell PtySession::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(emulator_->screen, VTermPos{row - 1, column - 1}, &c);
  Cell out;
  out.codepoint = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.glyph = utf8_of(out.codepoint);
  out.foreground = emulator_->pc_colour(c.fg, 7);
  out.background = emulator_->pc_colour(c.bg, 0);
  out.blink = c.attrs.blink != 0;
  out.bold = c.attrs.bold != 0;
  out.reverse = c.attrs.reverse != 0;
  return out;
}

std::string PtySession::row_text(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->vt, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) text += cell(row, column).glyph;
  return text;
}

std::string PtySession::row_codes(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->vt, &rows, &columns);
  std::string codes;
  for (int column = 1; column <= columns; ++column) {
    const auto code = cp437_code_of(cell(row, column).codepoint);
    codes += static_cast<char>(code ? *code : '?');
  }
  return codes;
}

std::string PtySession::screen_dump() const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->vt, &rows, &columns);
  std::string dump;
  for (int row = 1; row <= rows; ++row) dump += row_text(row) + "|\n";
  return dump;
}

int PtySession::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &pos);
  return pos.row + 1;
}

int PtySession::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator_->vt), &pos);
  return pos.col + 1;
}

bool PtySession::cursor_visible() const { return emulator_->cursor_visible; }

std::optional<bool> PtySession::dec_mode(int mode) {
  emulator_->replies.clear();
  const std::string ask = "\x1b[?" + std::to_string(mode) + "$p";
  vterm_input_write(emulator_->vt, ask.data(), ask.size());
  // The reply is CSI ? mode ; state $ y, state 1 set and 2 reset.
  const std::string prefix = "\x1b[?" + std::to_string(mode) + ";";
  const auto at = emulator_->replies.find(prefix);
  if (at == std::string::npos || at + prefix.size() >= emulator_->replies.size()) {
    return std::nullopt;
  }
  const char state = emulator_->replies[at + prefix.size()];
  if (state == '1') return true;
  if (state == '2') return false;
  return std::nullopt;
}

std::optional<termios> PtySession::modes_now() const {
  termios modes{};
  if (tcgetattr(slave_, &modes) != 0) return std::nullopt;
  return modes;
}

bool PtySession::set_modes(const termios& modes) const {
  return tcsetattr(slave_, TCSANOW, &modes) == 0;
}

void PtySession::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  vterm_set_size(emulator_->vt, rows, columns);
}

std::optional<std::uint8_t> cp437_code_of(char32_t ch) {
  static const std::map<char32_t, std::uint8_t> codes = [] {
    std::map<char32_t, std::uint8_t> m;
    for (int code = 32; code < 127; ++code)
      m[static_cast<char32_t>(code)] = static_cast<std::uint8_t>(code);
    for (int code = 0; code < 256; ++code) {
      m.emplace(base::cp437_glyph(static_cast<std::uint8_t>(code)),
                static_cast<std::uint8_t>(code));
    }
    return m;
  }();
  const auto found = codes.find(ch);
  if (found == codes.end()) return std::nullopt;
  return found->second;
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

std::string describe_modes(const termios& modes) {
  char text[160];
  std::snprintf(text, sizeof text, "iflag=%#o oflag=%#o cflag=%#o lflag=%#o vmin=%d vtime=%d",
                modes.c_iflag, modes.c_oflag, modes.c_cflag, modes.c_lflag, modes.c_cc[VMIN],
                modes.c_cc[VTIME]);
  return text;
}

}  // namespace test_support
