// Runs a program in a pseudo-terminal of 80x25 and reads its screen back through libvterm,
// so that end-to-end tests see what a user would. Every wait has a timeout; the child is
// killed when the session ends. The slave side stays open in the test, so the terminal's
// modes can be read before the child starts and after it has gone.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/terminal_emulator.h"

namespace test_support {

using std::chrono::milliseconds;

// How standard input reaches the child.
enum class Stdin {
  terminal,  // the pseudo-terminal, like a user at the keyboard
  file,      // a file holding RunOptions::stdin_bytes
  pipe,      // a pipe the test writes with send_stdin() and closes with close_stdin()
  closed,    // not open at all, as when started with <&-
};

struct RunOptions {
  std::string cwd;                 // empty: the test's own directory
  std::vector<std::string> env;    // "NAME=value", added to TERM, LANG and PATH
  std::vector<std::string> unset;  // names left out of the environment, TERM for one
  Stdin stdin_mode = Stdin::terminal;
  std::string stdin_bytes;  // for Stdin::file
  std::string stdout_path;  // non-empty: standard output goes to this file
  int rows = 25;
  int columns = 80;
  std::vector<std::string> args;  // after the program's name
  long file_size_limit = -1;      // RLIMIT_FSIZE in bytes, SIGXFSZ at its default; -1: none
  int user = -1;                  // run as this user id (and group id), from root; -1: as is
  // The program runs as a shell's job: in a process group of its own, in the foreground of
  // the terminal, under a stand-in for the shell. Only then does a stop signal other than
  // SIGSTOP stop it (the kernel drops them for a group with no shell above it).
  bool job = false;
};

struct ExitStatus {
  bool exited = false;  // true: ended with `code`; false: killed by `signal`
  int code = 0;
  int signal = 0;
};

class PtySession {
 public:
  PtySession();
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts `binary` with `options.args`; a session may be started again after its child. Returns
  // false, with the reason in error(), on failure.
  bool start(const std::string& binary, const RunOptions& options = {});
  const std::string& error() const { return error_; }
  // The program's process (not the shell stand-in's).
  pid_t pid() const;

  // Types bytes at the terminal.
  void send(std::string_view bytes);
  void send_stdin(std::string_view bytes);
  void close_stdin();

  // Reads what the child has written so far into the emulator, waiting up to `timeout` for
  // the first byte. Returns the number of bytes read.
  std::size_t pump(milliseconds timeout = milliseconds(0));
  // Pumps until `done` holds; false when it still does not after `timeout`.
  bool wait_until(const std::function<bool()>& done, milliseconds timeout);
  // Pumps until `text` stands at row, column (1-based).
  bool wait_for_text(int row, int column, std::string_view text, milliseconds timeout);
  // Pumps until nothing has arrived for `quiet` (at most `timeout` in all).
  void settle(milliseconds quiet = milliseconds(150), milliseconds timeout = milliseconds(5000));

  // The child's exit, pumping its output meanwhile; nothing if it is still running.
  std::optional<ExitStatus> wait_exit(milliseconds timeout);
  // Sends a signal to the program.
  void kill(int signal_number) const;

  // 1-based; 80 characters, each cell's glyph in UTF-8.
  std::string row_text(int row) const;
  // 1-based; each cell as its code page 437 code ('?' where the glyph has none).
  std::string row_codes(int row) const;
  // All rows, each closed by '|', for failure messages.
  std::string screen_dump() const;
  Cell cell(int row, int column) const;
  // 1-based.
  int cursor_row() const;
  int cursor_column() const;
  // As the emulator was last told (a program hides it with CSI ?25l).
  bool cursor_visible() const;
  // A DEC private mode as the emulator holds it (7: autowrap, 25: cursor shown), asked the
  // way a program would ask a terminal; nothing if the emulator does not say.
  std::optional<bool> dec_mode(int mode);
  // Every byte the child has written to the terminal.
  std::uint64_t bytes_received() const { return bytes_received_; }
  const std::string& output() const { return output_; }

  // The terminal's modes as seen from the slave side.
  termios modes_before() const { return modes_before_; }
  std::optional<termios> modes_now() const;
  // Sets the modes from the slave side, as a shell does when it takes the terminal back.
  bool set_modes(const termios& modes) const;
  // Changes the window size; the child gets SIGWINCH.
  void resize(int rows, int columns);

 private:
  // Kills a child still running and closes the terminal.
  void end_child();

  pid_t pid_ = -1;
  int master_ = -1;
  bool job_ = false;
  int slave_ = -1;
  int stdin_write_ = -1;
  std::optional<ExitStatus> exit_;
  std::unique_ptr<TerminalEmulator> emulator_;
  std::string output_;
  std::uint64_t bytes_received_ = 0;
  termios modes_before_{};
  std::string error_;
};

// True when two sets of terminal modes agree in everything a program may change.
bool same_modes(const termios& a, const termios& b);
std::string describe_modes(const termios& modes);

}  // namespace test_support
