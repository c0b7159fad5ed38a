// The key decoder: turns the bytes a terminal sends for key presses into keys (a character
// code, or a PC scan code). xterm, VT220, rxvt and Linux-console forms
// are understood, each a row of one table; keys the PC keyboard has no code for, and
// sequences it cannot place, are dropped and give nothing. What a terminal sends that is not
// a key is taken whole and dropped: strings (OSC, DCS, APC, PM, SOS up to BEL or ST), mouse
// reports (X10, SGR, urxvt), mode and cursor reports, bracketed-paste markers, with 7-bit,
// 8-bit or UTF-8-encoded C1 introducers. Pure: it is fed bytes and told how long the input has
// been quiet. Only what the quiet can decide waits for it: a lone Escape becomes Esc once
// kEscapeDelay has passed with nothing after it, ESC O and ESC P alone become Alt+O and
// Alt+P. Once a sequence, a string or a character has begun, it is taken to its end however
// long the pause inside it; past a cap the rest is skipped rather than held.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key.h"

namespace terminal {

class KeyDecoder {
 public:
  // A sequence split across reads arrives well within this; a human cannot type Esc and a
  // second key this fast.
  static constexpr std::chrono::milliseconds kEscapeDelay{25};

  // `utf8`: bytes from 0x80 up are UTF-8; otherwise each is one Latin-1 character.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  void feed(std::string_view bytes);
  // The oldest decoded key, or nothing when no complete key has arrived.
  std::optional<console::Key> next();
  // Bytes are held that kEscapeDelay of quiet would decide; the caller waits no longer than
  // that for more input. Bytes of something begun wait for more, not for the quiet.
  bool pending() const { return quiet_decides_; }
  // Nothing has arrived for `quiet` since the last feed. From kEscapeDelay on, the held bytes
  // that the quiet decides are taken as complete.
  void quiet_for(std::chrono::milliseconds quiet);
  // Forgets the held bytes, what is being skipped, and the decoded keys not yet taken.
  void clear();

  // What is skipped, not held: the rest of an overlong control sequence, or a string (whose
  // end is 0x9C alone when it began with an 8-bit introducer).
  enum class Skip { none, control, string, string_8bit };

 private:
  void decode(bool final);
  std::size_t skip_from(std::size_t at);

  bool utf8_;
  Skip skip_ = Skip::none;
  bool quiet_decides_ = false;
  std::string held_;
  std::deque<console::Key> keys_;
};

}  // namespace terminal
