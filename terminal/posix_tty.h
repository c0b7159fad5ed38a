// The real tty under the session. The screen is standard output when that is a terminal,
// otherwise the controlling terminal, otherwise nowhere; the keyboard is standard input when
// that is a terminal, otherwise the screen's terminal. Fatal signals and a stop (SIGTSTP)
// give the terminal back before they take effect; resizes and resumes are noted and wake a
// waiting read through a self-pipe. Only one may exist at a time: the signal handlers share
// its state.
#pragma once

#include <signal.h>
#include <termios.h>

#include <iterator>

#include "terminal/tty.h"

namespace terminal {

class PosixTty : public Tty {
 public:
  PosixTty();
  ~PosixTty() override;
  PosixTty(const PosixTty&) = delete;
  PosixTty& operator=(const PosixTty&) = delete;

  bool has_screen() const override { return screen_fd_ >= 0; }
  bool input_redirected() const override { return input_redirected_; }
  bool output_redirected() const { return output_redirected_; }

  TtyRead read(std::optional<std::chrono::milliseconds> timeout) override;
  void write(std::string_view bytes) override;
  std::optional<TtySize> size() override;
  TtyChanges changes() override;
  void raw_mode_on(std::string_view hand_back) override;
  void raw_mode_off() override;
  void discard_input() override;
  TimePoint now() override;

  // Whether the screen would be drawn on a terminal; nothing is taken over or changed.
  static bool would_draw();

 private:
  static constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT,
                                          SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
  static constexpr int kNotedSignals[] = {SIGWINCH, SIGCONT, SIGTSTP, SIGXFSZ, SIGPIPE};

  bool standard_streams_open_;
  bool input_redirected_;
  bool output_redirected_;
  int screen_fd_ = -1;
  bool own_screen_fd_ = false;
  int tty_fd_ = -1;  // raw mode is set here; -1: no terminal to set it on
  termios raw_{};
  bool raw_on_ = false;
  int wake_read_ = -1;
  int wake_write_ = -1;
  bool input_ended_ = false;
  struct sigaction previous_[std::size(kFatalSignals) + std::size(kNotedSignals)] = {};
};

}  // namespace terminal
