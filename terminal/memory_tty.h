// An in-memory tty for tests: bytes typed in chunks (each chunk one read, so a sequence can
// be split wherever a test likes) with pauses between them if asked, every write kept, a window
// size and a clock that moves only when told to or when a read waits out its timeout. A read with
// no timeout and nothing typed is a test fault: it throws std::logic_error rather than hang.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "terminal/tty.h"

namespace terminal {

class MemoryTty : public Tty {
 public:
  explicit MemoryTty(TtySize size = {25, 80}) : size_(size) {}

  // Test side.
  void type(std::string_view bytes) { typed_.push_back({std::string(bytes), {}}); }
  // Nothing arrives for `time` after what is typed so far: a read waits the pause out (as
  // much of it as its timeout allows) before the next chunk.
  void pause(std::chrono::milliseconds time) { typed_.push_back({"", time}); }
  void end_input() { ended_ = true; }
  void advance(std::chrono::milliseconds time) { now_ += time; }
  // The window changes size, as after SIGWINCH.
  void resize(TtySize size);
  // The program was stopped and continued, and a shell meanwhile put its own modes back.
  void stop_and_continue();
  void set_screen(bool screen) { screen_ = screen; }
  void set_input_redirected(bool redirected) { redirected_ = redirected; }
  // Every byte written, and each write on its own.
  std::string output() const;
  const std::vector<std::string>& writes() const { return writes_; }
  bool raw() const { return raw_; }
  // Bytes typed and not yet read.
  std::size_t unread() const;

  bool has_screen() const override { return screen_; }
  bool input_redirected() const override { return redirected_; }
  TtyRead read(std::optional<std::chrono::milliseconds> timeout) override;
  void write(std::string_view bytes) override;
  std::optional<TtySize> size() override { return size_; }
  TtyChanges changes() override;
  void raw_mode_on(std::string_view hand_back) override;
  void raw_mode_off() override;
  void discard_input() override { typed_.clear(); }
  TimePoint now() override { return now_; }

 private:
  TtySize size_;
  struct Typed {
    std::string bytes;
    std::chrono::milliseconds pause;  // instead of bytes
  };
  std::deque<Typed> typed_;
  bool ended_ = false;
  TimePoint now_ = TimePoint{} + std::chrono::hours(1);  // any time but the clock's epoch
  TtyChanges changes_;
  bool screen_ = true;
  bool redirected_ = false;
  std::vector<std::string> writes_;
  bool raw_ = false;
  std::string hand_back_;
};

}  // namespace terminal
