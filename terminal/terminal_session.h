// The terminal session: the policy between the console and a tty. It draws the cell screen
// through the renderer, sending each frame in one write (the first takes the window over),
// shows a notice instead while the window is below 80x25, redraws in full after a
// resize or a resume, and decodes keyboard bytes into keys, a lone Escape becoming Esc
// once the input has been quiet for the decoder's delay. Redirected input gives one key per
// byte. Raw mode is taken at construction and given back at destruction. Pure: the tty
// brings the bytes, the size and the time.
#pragma once

#include <chrono>
#include <deque>
#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "terminal/key_decoder.h"
#include "terminal/renderer.h"
#include "terminal/tty.h"

namespace terminal {

class TerminalSession : public console::Display, public console::Keyboard {
 public:
  TerminalSession(Tty& tty, RenderOptions options);
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void present(const console::Screen& screen, int bells) override;
  void prepare_for_report(const console::Screen& screen) override;

  console::KeyPoll poll() override;
  void wait() override;
  void discard_typeahead() override;
  bool redirected() const override { return tty_.input_redirected(); }

 private:
  // Acts on a resize or a resume; true when the terminal no longer shows the last frame.
  bool take_changes();
  // Redraws the last frame if the terminal lost it and no report stands over it.
  void catch_up();
  void draw(const console::Screen& screen, int bells);
  void send(const std::string& bytes);
  // Takes the window size from the tty and tells the renderer.
  void take_size();
  void take_input(TtyRead input);
  // Moves the keys decoded so far to keys_, the quiet since the last input deciding what it
  // may.
  void take_decoded();
  bool too_small() const;

  Tty& tty_;
  Renderer renderer_;
  std::string hand_back_;
  TtySize size_;
  bool showing_notice_ = false;
  const console::Screen* last_screen_ = nullptr;
  bool reporting_ = false;  // plain text is over the screen now: never redraw again

  KeyDecoder decoder_;
  std::deque<console::Key> keys_;
  Tty::TimePoint last_input_{};
  bool input_ended_ = false;
};

}  // namespace terminal
