#include "terminal/terminal_session.h"

#include <utility>

namespace terminal {

using console::KeyPoll;
using console::Screen;
using std::chrono::milliseconds;

TerminalSession::TerminalSession(Tty& tty, RenderOptions options)
    : tty_(tty), renderer_(options), decoder_(options.utf8) {
  // The hand-back bytes never depend on the renderer's state, and the first frame sets that
  // state afresh.
  hand_back_ = renderer_.finish();
  tty_.raw_mode_on(hand_back_);
  take_size();
}

void TerminalSession::take_size() {
  if (const auto size = tty_.size()) {
    size_ = *size;
    renderer_.set_window(size_.rows, size_.columns);
  }
}

TerminalSession::~TerminalSession() { tty_.raw_mode_off(); }

bool TerminalSession::take_changes() {
  const TtyChanges changes = tty_.changes();
  if (changes.resumed) tty_.raw_mode_on(hand_back_);  // a shell put its own modes back
  if (!changes.resized && !changes.resumed) return false;
  take_size();
  renderer_.invalidate();
  showing_notice_ = false;
  return true;
}

void TerminalSession::catch_up() {
  if (take_changes() && !reporting_ && last_screen_ != nullptr) draw(*last_screen_, 0);
}

bool TerminalSession::too_small() const {
  return size_.rows > 0 && size_.columns > 0 &&
         (size_.rows < Screen::kRows || size_.columns < Screen::kColumns);
}

void TerminalSession::draw(const Screen& screen, int bells) {
  if (!tty_.has_screen()) return;
  if (too_small()) {
    if (!showing_notice_) send(renderer_.too_small(size_.rows, size_.columns));
    showing_notice_ = true;
    return;
  }
  send(renderer_.frame(screen, bells));
}

void TerminalSession::send(const std::string& bytes) {
  if (!bytes.empty()) tty_.write(bytes);
}

void TerminalSession::present(const Screen& screen, int bells) {
  last_screen_ = &screen;
  take_changes();
  draw(screen, bells);
}

void TerminalSession::prepare_for_report(const Screen& screen) {
  take_changes();
  reporting_ = true;
  if (showing_notice_) renderer_.invalidate();
  send(renderer_.before_report(screen));
}

void TerminalSession::take_input(TtyRead input) {
  if (input.ended) input_ended_ = true;
  if (input.bytes.empty()) return;
  if (tty_.input_redirected()) {
    for (const char byte : input.bytes) {
      keys_.push_back(console::Key::character(static_cast<std::uint8_t>(byte)));
    }
    return;
  }
  decoder_.feed(input.bytes);
  last_input_ = tty_.now();
}

void TerminalSession::take_decoded() {
  if (decoder_.pending()) {
    decoder_.quiet_for(std::chrono::duration_cast<milliseconds>(tty_.now() - last_input_));
  }
  while (const auto key = decoder_.next()) keys_.push_back(*key);
}

KeyPoll TerminalSession::poll() {
  catch_up();
  take_decoded();
  // The tty is asked only when no key is waiting. So redirected input is read only as far as
  // the keys taken, and a script shared with whatever runs next loses nothing to us.
  if (keys_.empty() && !input_ended_) {
    take_input(tty_.read(milliseconds(0)));
    take_decoded();
  }
  if (keys_.empty()) return {std::nullopt, input_ended_};
  KeyPoll key{keys_.front(), false};
  keys_.pop_front();
  return key;
}

void TerminalSession::wait() {
  catch_up();
  take_decoded();
  if (!keys_.empty() || input_ended_) return;
  std::optional<milliseconds> timeout;
  if (decoder_.pending()) {
    const auto left = KeyDecoder::kEscapeDelay - (tty_.now() - last_input_);
    timeout = std::max(milliseconds(0), std::chrono::ceil<milliseconds>(left));
  }
  take_input(tty_.read(timeout));
}

void TerminalSession::discard_typeahead() {
  // Redirected input is a script, not typeahead: dropping some of it would make a run
  // depend on how fast the bytes arrived.
  if (tty_.input_redirected()) return;
  tty_.discard_input();
  decoder_.clear();
  keys_.clear();
}

}  // namespace terminal
