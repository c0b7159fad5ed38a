#include "terminal/posix_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/renderer.h"

namespace terminal {

using console::Cell;
using console::Display;
using console::Keyboard;
using console::KeyPoll;
using console::ReportOutput;
using console::Screen;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
constexpr int kNotedSignals[] = {SIGWINCH, SIGCONT, SIGTSTP, SIGXFSZ, SIGPIPE};

// Ignored, so that the failing write reports instead: a file-size limit then becomes
// "Disk full", and a report to a closed pipe ends the program with status 0 like any other.
bool ignored(int number) { return number == SIGXFSZ || number == SIGPIPE; }

// What a signal handler needs to hand the terminal back. A handler can reach only static
// storage, so this one record is shared with the handlers: it is filled before the first
// handler is installed and emptied after the last one is removed.
struct SignalShared {
  int tty_fd = -1;  // raw mode is set here; -1: no terminal to restore
  termios saved{};
  int screen_fd = -1;
  char restore[64] = {};
  std::size_t restore_length = 0;
  int wake_fd = -1;  // the self-pipe's write end
  volatile std::sig_atomic_t resized = 0;
  volatile std::sig_atomic_t resumed = 0;
};
SignalShared g_shared;

// Async-signal-safe.
void write_fully(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe.
void give_back_terminal() {
  if (g_shared.screen_fd >= 0) {
    write_fully(g_shared.screen_fd, g_shared.restore, g_shared.restore_length);
  }
  if (g_shared.tty_fd >= 0) tcsetattr(g_shared.tty_fd, TCSANOW, &g_shared.saved);
}

void wake_up() {
  const int saved_errno = errno;
  const char byte = 0;
  if (g_shared.wake_fd >= 0) (void)!::write(g_shared.wake_fd, &byte, 1);
  errno = saved_errno;
}

void on_fatal_signal(int number) {
  give_back_terminal();
  std::signal(number, SIG_DFL);
  std::raise(number);  // delivered, with the default action, as the handler returns
}

void on_noted_signal(int number);

void install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

void on_noted_signal(int number) {
  if (number == SIGWINCH) g_shared.resized = 1;
  if (number == SIGCONT) g_shared.resumed = 1;
  if (number == SIGTSTP) {
    // Stop with the terminal handed back; carry on here when continued.
    const int saved_errno = errno;
    give_back_terminal();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    std::raise(SIGTSTP);
    install(SIGTSTP, on_noted_signal);
    g_shared.resumed = 1;
    errno = saved_errno;
  }
  wake_up();
}

bool codeset_is_utf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string before = current != nullptr ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // The rest of the program keeps the C locale's character classes.
  std::setlocale(LC_CTYPE, before.c_str());
  return utf8;
}

RenderOptions options_from_environment() {
  RenderOptions options;
  const char* colorterm = std::getenv("COLORTERM");
  options.truecolor = colorterm != nullptr && (std::strcmp(colorterm, "truecolor") == 0 ||
                                               std::strcmp(colorterm, "24bit") == 0);
  options.utf8 = codeset_is_utf8();
  const char* no_color = std::getenv("NO_COLOR");
  options.no_color = no_color != nullptr && no_color[0] != '\0';
  return options;
}

termios raw_mode(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// A standard stream the program was started without would otherwise be taken by the next
// file opened, and read or written as if it were that stream: it is put on /dev/null.
bool open_missing_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) != fd) return false;
  }
  return true;
}

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

struct PosixTerminal::Impl {
  class ScreenOut : public Display {
   public:
    explicit ScreenOut(Impl& impl) : impl_(impl) {}
    void present(const Screen& screen, int bells) override { impl_.present(screen, bells); }
    void prepare_for_report(const Screen& screen) override { impl_.prepare_for_report(screen); }

   private:
    Impl& impl_;
  };

  class KeyInput : public Keyboard {
   public:
    explicit KeyInput(Impl& impl) : impl_(impl) {}
    KeyPoll poll() override { return impl_.poll(); }
    void wait() override { impl_.wait(); }
    void discard_typeahead() override { impl_.discard_typeahead(); }
    bool redirected() const override { return impl_.input_redirected; }

   private:
    Impl& impl_;
  };

  class Report : public ReportOutput {
   public:
    explicit Report(Impl& impl) : impl_(impl) {}
    void write(std::string_view bytes) override {
      write_fully(STDOUT_FILENO, bytes.data(), bytes.size());
    }
    bool redirected() const override { return impl_.output_redirected; }

   private:
    Impl& impl_;
  };

  Impl();
  ~Impl();

  void present(const Screen& screen, int bells);
  void prepare_for_report(const Screen& screen);
  KeyPoll poll();
  void wait();
  void discard_typeahead();

  void take_signals();
  void read_size();
  void send(std::string_view bytes) const {
    if (screen_fd >= 0) write_fully(screen_fd, bytes.data(), bytes.size());
  }
  KeyPoll poll_redirected();
  void read_keyboard();

  bool standard_streams_open = open_missing_standard_streams();
  bool input_redirected = !isatty(STDIN_FILENO);
  bool output_redirected = !isatty(STDOUT_FILENO);
  int screen_fd = -1;
  bool own_screen_fd = false;
  int tty_fd = -1;
  termios raw{};
  int wake_read = -1;
  int wake_write = -1;
  struct sigaction previous[std::size(kFatalSignals) + std::size(kNotedSignals)] = {};

  RenderOptions options;
  Renderer renderer;
  int rows = 0;
  int columns = 0;
  bool showing_notice = false;
  const Screen* last_screen = nullptr;
  bool reporting = false;  // plain text is over the screen now: never redraw again

  KeyDecoder decoder;
  std::deque<std::string> keys;
  Clock::time_point last_input{};
  bool input_ended = false;

  ScreenOut screen_out{*this};
  KeyInput keys_in{*this};
  Report report_out{*this};
};

PosixTerminal::Impl::Impl()
    : options(options_from_environment()), renderer(options), decoder(options.utf8) {
  if (!output_redirected) {
    screen_fd = STDOUT_FILENO;
  } else {
    screen_fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    own_screen_fd = screen_fd >= 0;
  }
  tty_fd = !input_redirected ? STDIN_FILENO : screen_fd;
  termios saved{};
  if (tty_fd >= 0 && tcgetattr(tty_fd, &saved) != 0) tty_fd = -1;

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read = pipe_fds[0];
    wake_write = pipe_fds[1];
  }

  g_shared.tty_fd = tty_fd;
  g_shared.saved = saved;
  g_shared.screen_fd = screen_fd;
  // The hand-back bytes never depend on the renderer's state, and the first frame sets that
  // state afresh.
  const std::string restore = renderer.finish();
  g_shared.restore_length = std::min(restore.size(), sizeof g_shared.restore);
  std::memcpy(g_shared.restore, restore.data(), g_shared.restore_length);
  g_shared.wake_fd = wake_write;
  g_shared.resized = 0;
  g_shared.resumed = 0;

  std::size_t i = 0;
  for (const int number : kFatalSignals) {
    sigaction(number, nullptr, &previous[i++]);
    install(number, on_fatal_signal);
  }
  for (const int number : kNotedSignals) {
    sigaction(number, nullptr, &previous[i++]);
    install(number, ignored(number) ? SIG_IGN : on_noted_signal);
  }

  if (tty_fd >= 0) {
    raw = raw_mode(saved);
    tcsetattr(tty_fd, TCSANOW, &raw);
  }
  read_size();
}

PosixTerminal::Impl::~Impl() {
  give_back_terminal();
  std::size_t i = 0;
  for (const int number : kFatalSignals) sigaction(number, &previous[i++], nullptr);
  for (const int number : kNotedSignals) sigaction(number, &previous[i++], nullptr);
  g_shared = SignalShared{};
  if (wake_read >= 0) ::close(wake_read);
  if (wake_write >= 0) ::close(wake_write);
  if (own_screen_fd) ::close(screen_fd);
}

void PosixTerminal::Impl::read_size() {
  winsize size{};
  if (screen_fd >= 0 && ioctl(screen_fd, TIOCGWINSZ, &size) == 0) {
    rows = size.ws_row;
    columns = size.ws_col;
    renderer.set_window(rows, columns);
  }
}

// Acts on what the signal handlers noted. The screen is redrawn from the last frame's model
// unless a report already stands over it.
void PosixTerminal::Impl::take_signals() {
  char drain[64];
  while (wake_read >= 0 && ::read(wake_read, drain, sizeof drain) > 0) {
  }
  bool redraw = false;
  if (g_shared.resumed) {
    g_shared.resumed = 0;
    if (tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &raw);
    redraw = true;
  }
  if (g_shared.resized) {
    g_shared.resized = 0;
    redraw = true;
  }
  if (!redraw) return;
  read_size();
  renderer.invalidate();
  showing_notice = false;
  if (reporting || last_screen == nullptr) return;
  present(*last_screen, 0);
}

void PosixTerminal::Impl::present(const Screen& screen, int bells) {
  last_screen = &screen;
  if (g_shared.resized || g_shared.resumed) take_signals();
  if (screen_fd < 0) return;
  const bool too_small =
      rows > 0 && columns > 0 && (rows < Screen::kRows || columns < Screen::kColumns);
  if (too_small) {
    if (!showing_notice) send(renderer.too_small(rows, columns));
    showing_notice = true;
    return;
  }
  send(renderer.frame(screen, bells));
}

void PosixTerminal::Impl::prepare_for_report(const Screen& screen) {
  take_signals();
  reporting = true;
  if (showing_notice) renderer.invalidate();
  send(renderer.before_report(screen));
}

KeyPoll PosixTerminal::Impl::poll_redirected() {
  if (input_ended) return {"", true};
  if (!readable(STDIN_FILENO)) return {};
  char byte = 0;
  const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 1) return {std::string(1, byte), false};
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  input_ended = true;
  return {"", true};
}

void PosixTerminal::Impl::read_keyboard() {
  char bytes[256];
  while (!input_ended && readable(tty_fd)) {
    const ssize_t n = ::read(tty_fd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {
      input_ended = true;  // the terminal has gone away
      break;
    }
    decoder.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    last_input = Clock::now();
  }
  if (decoder.pending()) {
    decoder.quiet_for(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_input));
  }
  while (auto key = decoder.next()) keys.push_back(std::move(*key));
}

KeyPoll PosixTerminal::Impl::poll() {
  take_signals();
  if (input_redirected) return poll_redirected();
  if (tty_fd < 0) return {"", true};
  read_keyboard();
  if (!keys.empty()) {
    KeyPoll key{std::move(keys.front()), false};
    keys.pop_front();
    return key;
  }
  return {"", input_ended};
}

void PosixTerminal::Impl::wait() {
  take_signals();
  if (!keys.empty() || input_ended) return;
  int timeout = -1;
  if (!input_redirected && decoder.pending()) {
    const auto quiet = Clock::now() - last_input;
    const auto left = KeyDecoder::kEscapeDelay - quiet;
    timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    if (timeout < 0) timeout = 0;
  }
  pollfd fds[2] = {{input_redirected ? STDIN_FILENO : tty_fd, POLLIN, 0}, {wake_read, POLLIN, 0}};
  ::poll(fds, 2, timeout);
}

void PosixTerminal::Impl::discard_typeahead() {
  // Redirected input is a script, not typeahead: dropping some of it would make a run
  // depend on how fast the bytes arrived.
  if (input_redirected || tty_fd < 0) return;
  char bytes[256];
  while (readable(tty_fd) && ::read(tty_fd, bytes, sizeof bytes) > 0) {
  }
  tcflush(tty_fd, TCIFLUSH);
  decoder.clear();
  keys.clear();
}

PosixTerminal::PosixTerminal() : impl_(std::make_unique<Impl>()) {}

PosixTerminal::~PosixTerminal() = default;

Display& PosixTerminal::display() { return impl_->screen_out; }
Keyboard& PosixTerminal::keyboard() { return impl_->keys_in; }
ReportOutput& PosixTerminal::report() { return impl_->report_out; }

}  // namespace terminal
