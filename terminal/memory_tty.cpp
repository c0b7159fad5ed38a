/*
 * Replays scripted input against a simulated clock. Reads consume a queue whose entries hold
 * either bytes or a pause, and move the clock instead of sleeping. Resize and resume flags gather
 * until changes() hands them over and clears them.
 */
#include "terminal/memory_tty.h"

#include <stdexcept>

namespace terminal {

void MemoryTty::resize(TtySize size) {
  size_ = size;
  changes_.resized = true;
}

void MemoryTty::stop_and_continue() {
  if (raw_) write(hand_back_);
  raw_ = false;
  changes_.resumed = true;
}

std::string MemoryTty::output() const {
  std::string all;
  for (const std::string& w : writes_) all += w;
  return all;
}

std::size_t MemoryTty::unread() const {
  std::size_t n = 0;
  for (const Typed& chunk : typed_) n += chunk.bytes.size();
  return n;
}

TtyRead MemoryTty::read(std::optional<std::chrono::milliseconds> timeout) {
  while (!typed_.empty() && typed_.front().bytes.empty()) {
    auto& pause = typed_.front().pause;
    // A 50 ms pause read with a 20 ms timeout moves the clock by 20 and leaves 30 for the next
    // read.
    if (timeout && *timeout < pause) {
      now_ += *timeout;
      pause -= *timeout;
      return {};
    }
    now_ += pause;
    typed_.pop_front();
  }
  if (typed_.empty()) {
    if (ended_) return {"", true};
    // A pending change ends the wait at once, with the clock unmoved.
    if (changes_.resized || changes_.resumed) return {};
    if (!timeout) throw std::logic_error("the program waits for input that the test never typed");
    now_ += *timeout;
    return {};
  }
  std::string chunk = std::move(typed_.front().bytes);
  typed_.pop_front();
  // One byte per read here: "abc" gives "a" and puts "bc" back in front.
  if (redirected_ && chunk.size() > 1) {
    typed_.push_front({chunk.substr(1), {}});
    chunk.resize(1);
  }
  return {std::move(chunk), false};
}

void MemoryTty::write(std::string_view bytes) { writes_.emplace_back(bytes); }

TtyChanges MemoryTty::changes() {
  const TtyChanges changes = changes_;
  changes_ = {};
  return changes;
}

void MemoryTty::raw_mode_on(std::string_view hand_back) {
  hand_back_ = hand_back;
  raw_ = true;
}

void MemoryTty::raw_mode_off() {
  if (raw_) write(hand_back_);
  raw_ = false;
}

}  // namespace terminal
