#include "terminal/posix_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace terminal {

namespace {

// Ignored, so that the failing write reports instead: a file-size limit then becomes
// "Disk full", and a report to a closed pipe ends the program with status 0 like any other.
bool ignored(int number) { return number == SIGXFSZ || number == SIGPIPE; }

// What a signal handler needs to hand the terminal back. A handler can reach only static
// storage, so this one record is shared with the handlers: it is filled before the first
// handler is installed and emptied after the last one is removed.
struct SignalShared {
  int tty_fd = -1;  // -1: no modes to restore
  termios saved{};
  int screen_fd = -1;
  char hand_back[64] = {};
  volatile std::sig_atomic_t hand_back_length = 0;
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
    write_fully(g_shared.screen_fd, g_shared.hand_back,
                static_cast<std::size_t>(g_shared.hand_back_length));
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

void install(int number, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, previous);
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

PosixTty::PosixTty()
    : standard_streams_open_(open_missing_standard_streams()),
      input_redirected_(!isatty(STDIN_FILENO)),
      output_redirected_(!isatty(STDOUT_FILENO)) {
  if (!output_redirected_) {
    screen_fd_ = STDOUT_FILENO;
  } else {
    screen_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    own_screen_fd_ = screen_fd_ >= 0;
  }
  tty_fd_ = !input_redirected_ ? STDIN_FILENO : screen_fd_;
  termios saved{};
  if (tty_fd_ >= 0 && tcgetattr(tty_fd_, &saved) != 0) tty_fd_ = -1;
  raw_ = raw_mode(saved);

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    wake_read_ = pipe_fds[0];
    wake_write_ = pipe_fds[1];
  }

  g_shared = SignalShared{};
  g_shared.tty_fd = tty_fd_;
  g_shared.saved = saved;
  g_shared.screen_fd = screen_fd_;
  g_shared.wake_fd = wake_write_;

  std::size_t i = 0;
  for (const int number : kFatalSignals) install(number, on_fatal_signal, &previous_[i++]);
  for (const int number : kNotedSignals) {
    install(number, ignored(number) ? SIG_IGN : on_noted_signal, &previous_[i++]);
  }
}

PosixTty::~PosixTty() {
  if (raw_on_) raw_mode_off();
  std::size_t i = 0;
  for (const int number : kFatalSignals) sigaction(number, &previous_[i++], nullptr);
  for (const int number : kNotedSignals) sigaction(number, &previous_[i++], nullptr);
  g_shared = SignalShared{};
  if (wake_read_ >= 0) ::close(wake_read_);
  if (wake_write_ >= 0) ::close(wake_write_);
  if (own_screen_fd_) ::close(screen_fd_);
}

bool PosixTty::would_draw() {
  if (isatty(STDOUT_FILENO)) return true;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void PosixTty::raw_mode_on(std::string_view hand_back) {
  // Emptied first, so that a signal meanwhile never writes half of it.
  g_shared.hand_back_length = 0;
  const std::size_t length = std::min(hand_back.size(), sizeof g_shared.hand_back);
  std::memcpy(g_shared.hand_back, hand_back.data(), length);
  g_shared.hand_back_length = static_cast<std::sig_atomic_t>(length);
  if (tty_fd_ >= 0) tcsetattr(tty_fd_, TCSANOW, &raw_);
  raw_on_ = true;
}

void PosixTty::raw_mode_off() {
  give_back_terminal();
  g_shared.hand_back_length = 0;
  raw_on_ = false;
}

// One poll, and one read of what it found: a key costs the kernel no more than that.
TtyRead PosixTty::read(std::optional<std::chrono::milliseconds> timeout) {
  const int in = input_redirected_ ? STDIN_FILENO : tty_fd_;
  if (in < 0 || input_ended_) return {"", true};
  pollfd fds[2] = {{in, POLLIN, 0}, {wake_read_, POLLIN, 0}};
  const int waiting = timeout ? static_cast<int>(timeout->count()) : -1;
  if (::poll(fds, wake_read_ >= 0 ? 2 : 1, waiting) <= 0) return {};
  if ((fds[1].revents & POLLIN) != 0) {
    // The signal handler noted what happened before it wrote here; one read takes the
    // bytes of any number of signals that a later poll would otherwise still see.
    char drain[256];
    (void)!::read(wake_read_, drain, sizeof drain);
  }
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return {};
  TtyRead got;
  char bytes[256];
  // Redirected input one byte at a time: see the seam.
  const ssize_t n = ::read(in, bytes, input_redirected_ ? 1 : sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  if (n <= 0) {
    input_ended_ = true;  // end of the input, or the terminal has gone away
  } else {
    got.bytes.assign(bytes, static_cast<std::size_t>(n));
  }
  got.ended = input_ended_;
  return got;
}

void PosixTty::write(std::string_view bytes) {
  if (screen_fd_ >= 0) write_fully(screen_fd_, bytes.data(), bytes.size());
}

std::optional<TtySize> PosixTty::size() {
  winsize size{};
  if (screen_fd_ < 0 || ioctl(screen_fd_, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return TtySize{size.ws_row, size.ws_col};
}

// The handlers' flags alone: the self-pipe is emptied by the read its byte wakes.
TtyChanges PosixTty::changes() {
  TtyChanges changes;
  if (g_shared.resumed) {
    g_shared.resumed = 0;
    changes.resumed = true;
  }
  if (g_shared.resized) {
    g_shared.resized = 0;
    changes.resized = true;
  }
  return changes;
}

void PosixTty::discard_input() {
  if (input_redirected_ || tty_fd_ < 0) return;
  char bytes[256];
  while (readable(tty_fd_) && ::read(tty_fd_, bytes, sizeof bytes) > 0) {
  }
  tcflush(tty_fd_, TCIFLUSH);
}

Tty::TimePoint PosixTty::now() { return std::chrono::steady_clock::now(); }

}  // namespace terminal
