/*
 * Runs a program on the slave side of a pseudo-terminal and turns what it writes into a screen
 * that tests can query. start() opens the terminal, prepares input, arguments and environment,
 * then forks. From then on pump() alone reads the master side, feeding both the emulator and the
 * raw output log, and the waiting methods are loops around it, so a screen query shows the state
 * as of the last pump. wait_exit() reaps the child and records exit_, which stops later calls from
 * signalling that process number. Screen queries need a successful start() first, since that
 * creates the emulator.
 */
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

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "testing/program_copy.h"

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

void set_cloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }

// Carries on after short writes and interrupted calls; on another error it gives up without
// telling the caller.
void write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// In the forked child, the session leader of the terminal `tty`: forks again and stays
// behind as the shell, putting the new process in a group of its own in the foreground and
// passing on its exit or its deadly signal; returns 0 in the new process once it is in the
// foreground. Async-signal-safe calls only.
int run_as_job(int tty) {
  // No data passes through this pipe. The job blocks in read until every write end is closed,
  // which is why it closes its own copy first; otherwise it would wait for itself.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t job = fork();
  if (job < 0) return -1;
  if (job == 0) {
    setpgid(0, 0);
    ::close(ready[1]);
    char byte = 0;
    while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    return 0;
  }
  // Both processes make this call, so the group exists before tcsetpgrp whichever of them runs
  // first.
  setpgid(job, job);
  tcsetpgrp(tty, job);
  ::close(ready[0]);
  ::close(ready[1]);  // the job reads the end of the pipe: it may go on
  int status = 0;
  while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  signal(WTERMSIG(status), SIG_DFL);
  ::kill(getpid(), WTERMSIG(status));
  _exit(128);
}

}  // namespace

PtySession::PtySession() = default;

PtySession::~PtySession() { end_child(); }

void PtySession::end_child() {
  // A child already reaped is not signalled, because its number may belong to another process by
  // now.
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
  // The size is given at creation, so the program finds the right one even if it asks at once.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    error_ = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  // The program gets its terminal through the dup2 copies on 0 to 2, which do not inherit this
  // flag; the original descriptors vanish at exec.
  set_cloexec(master_);
  set_cloexec(slave_);
  tcgetattr(slave_, &modes_before_);

  int stdin_read = -1;
  if (options.stdin_mode == Stdin::file) {
    stdin_read = memfd_create("stdin", MFD_CLOEXEC);
    write_fully(stdin_read, options.stdin_bytes);
    // The child shares this file offset, and writing left it at the end: without the rewind it
    // would read end of file at once.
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
  // Only the first '=' splits, so "A=b=c" sets A to "b=c", and an entry without one sets an empty
  // value. Later entries replace earlier ones and the defaults; names in unset are erased
  // afterwards and so win over both.
  for (const std::string& entry : options.env) {
    const auto eq = entry.find('=');
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  for (const std::string& name : options.unset) env.erase(name);
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : env) env_strings.push_back(name + "=" + value);
  // These pointers lead into env_strings, which must not grow or change from here until exec.
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string program = binary;
  std::vector<std::string> arg_strings = options.args;
  std::vector<char*> argv = {program.data()};
  for (auto& a : arg_strings) argv.push_back(a.data());
  argv.push_back(nullptr);

  if (options.user >= 0) {
    // Or every run ends in the 127 of a failed exec, and the test compares empty output.
    const std::string why = why_not_runnable(binary, static_cast<uid_t>(options.user));
    if (!why.empty()) {
      error_ = why;
      return false;
    }
  }

  job_ = options.job;
  pid_ = fork();
  if (pid_ < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    // Taking a controlling terminal requires a session leader that has none yet, so setsid comes
    // before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(stdin_read >= 0 ? stdin_read : slave_, STDIN_FILENO);
    int out = slave_;
    if (!options.stdout_path.empty()) {
      // Opened before the change of directory and user below, so a relative path counts from the
      // test's directory and the file is created with the test's rights.
      out = ::open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0) _exit(126);
    }
    dup2(out, STDOUT_FILENO);
    dup2(slave_, STDERR_FILENO);
    // Only now, or the stdout file opened above would have taken its place.
    if (options.stdin_mode == Stdin::closed) ::close(STDIN_FILENO);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.job && run_as_job(slave_) != 0) _exit(126);
    // A blocked or ignored signal stays so across exec, so the program would otherwise inherit the
    // test runner's settings.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    if (options.file_size_limit >= 0) {
      // SIGXFSZ stays as a shell leaves it: the program must not die of it.
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // Comes after the setup steps that may need the test's own rights.
    if (options.user >= 0) {
      const auto id = static_cast<uid_t>(options.user);
      if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(126);
    }
    execve(program.c_str(), argv.data(), envp.data());
    // 127 means that exec failed; 126 marks a failed step of the setup before it.
    _exit(127);
  }
  if (stdin_read >= 0) ::close(stdin_read);
  emulator_ = std::make_unique<TerminalEmulator>(options.rows, options.columns);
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
    // Only the first poll waits; later ones use 0 and just drain what is there. As the test holds
    // the slave side open, the child's exit causes no hangup here, and the loop ends when nothing
    // is left to read.
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, wait) <= 0 || (p.revents & POLLIN) == 0) break;
    char bytes[65536];
    const ssize_t n = ::read(master_, bytes, sizeof bytes);
    if (n <= 0) break;
    emulator_->feed(std::string_view(bytes, static_cast<std::size_t>(n)));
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
    // Tested before the clock, so a timeout of 0 still gets one check of the present state.
    if (done()) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Short slices let a condition that does not depend on terminal output be seen too. With a
    // silent child, a timeout of 50 ms is spent in waits of about 20, 20 and 10.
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
  // The deadline is looked at between pumps only, so the last one may overrun it by up to `quiet`.
  // Reaching the deadline is not reported.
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
    // Reading on while waiting matters: a child blocked on a full terminal buffer would never get
    // to its exit.
    pump(milliseconds(10));
  }
  // Collects what the child wrote just before it ended. A later call finds exit_ set and returns
  // the same status at once.
  while (pump(milliseconds(0)) > 0) {
  }
  return exit_;
}

pid_t PtySession::pid() const {
  if (!job_ || pid_ <= 0) return pid_;
  // The job's group is the foreground one, and its number is the program's process id.
  const pid_t group = tcgetpgrp(master_);
  return group > 0 ? group : pid_;
}

void PtySession::kill(int signal_number) const {
  if (pid_ > 0 && !exit_) ::kill(pid(), signal_number);
}

Cell PtySession::cell(int row, int column) const { return emulator_->cell(row, column); }
std::string PtySession::row_text(int row) const { return emulator_->row_text(row); }
std::string PtySession::row_codes(int row) const { return emulator_->row_codes(row); }
std::string PtySession::screen_dump() const { return emulator_->screen_dump(); }
int PtySession::cursor_row() const { return emulator_->cursor_row(); }
int PtySession::cursor_column() const { return emulator_->cursor_column(); }
bool PtySession::cursor_visible() const { return emulator_->cursor_visible(); }
std::optional<bool> PtySession::dec_mode(int mode) { return emulator_->dec_mode(mode); }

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
  // Output reaches the emulator only through pump(), so a redraw prompted by the new size is fed
  // to a screen that already has it.
  emulator_->resize(rows, columns);
}

bool same_modes(const termios& a, const termios& b) {
  // Compared field by field, as a comparison of raw memory could trip over padding.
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
