// The tty seam: the byte level under the terminal session. Bytes in (waiting up to a
// timeout), bytes out, the window size, raw mode on and off, and what happened to the
// terminal meanwhile (a resize, a resume from a stop). Keys arrive either from the keyboard
// in raw mode or, when standard input is redirected, as the bytes of that input. Nothing
// here decides what is drawn or which bytes make a key: that is the session's policy.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

struct TtySize {
  int rows = 0;
  int columns = 0;
};

struct TtyRead {
  std::string bytes;   // empty: nothing arrived in time
  bool ended = false;  // the input has ended (or there is none): nothing more will come
};

// What happened since the last call to changes().
struct TtyChanges {
  bool resized = false;
  bool resumed = false;  // continued after a stop, with the terminal handed back meanwhile
};

class Tty {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Tty() = default;
  // There is a terminal to draw the screen on; without one, writes go nowhere.
  virtual bool has_screen() const = 0;
  // Keys come from redirected standard input, one byte each, not from a keyboard.
  virtual bool input_redirected() const = 0;

  // What has arrived, waiting up to `timeout` (nothing: without limit) for the first byte.
  // Returns early, possibly empty, when the terminal changes. Redirected input is read one
  // byte at a time, so that no byte past the last key taken is consumed.
  virtual TtyRead read(std::optional<std::chrono::milliseconds> timeout) = 0;
  // The whole of `bytes`, in one write where the system allows it.
  virtual void write(std::string_view bytes) = 0;
  // Nothing when the window size is not known.
  virtual std::optional<TtySize> size() = 0;
  virtual TtyChanges changes() = 0;
  // Raw mode: no echo, no line editing, no signal keys. `hand_back` is written when raw
  // mode ends, on every way out (a fatal signal or a stop included). Taking raw mode again
  // after a resume keeps the hand-back bytes.
  virtual void raw_mode_on(std::string_view hand_back) = 0;
  virtual void raw_mode_off() = 0;
  // Drops keyboard input typed so far and not yet read.
  virtual void discard_input() = 0;
  // A monotonic clock, the one that read() waits by.
  virtual TimePoint now() = 0;
};

}  // namespace terminal
