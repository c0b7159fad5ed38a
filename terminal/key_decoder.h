// The key decoder: turns the bytes a terminal sends for key presses into key texts (one
// character code, or code 0 and a PC scan code). xterm, VT220, rxvt and Linux-console forms
// are understood; keys the PC keyboard has no code for, and sequences it cannot place, are
// dropped and give nothing. What a terminal sends that is not a key is taken whole and
// dropped: strings (OSC, DCS, APC, PM, SOS up to BEL or ST), mouse reports (X10, SGR,
// urxvt), mode and cursor reports, bracketed-paste markers. Pure: it is fed bytes and told
// how long the input has been quiet, so a lone Escape becomes Esc only once kEscapeDelay has
// passed with nothing after it, and an unfinished sequence or string is dropped then. ESC P
// and ESC X are Alt+P and Alt+X only on their own: with more bytes right behind them they
// start a string (DCS, SOS).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

class KeyDecoder {
 public:
  // A sequence split across reads arrives well within this; a human cannot type Esc and a
  // second key this fast.
  static constexpr std::chrono::milliseconds kEscapeDelay{25};

  // `utf8`: bytes from 0x80 up are UTF-8; otherwise each is one Latin-1 character.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  void feed(std::string_view bytes);
  // The oldest decoded key text, or nothing when no complete key has arrived.
  std::optional<std::string> next();
  // Bytes are held that may still grow into a longer sequence, or the rest of one is being
  // skipped.
  bool pending() const { return !held_.empty() || skip_ != Skip::none; }
  // Nothing has arrived for `quiet` since the last feed. From kEscapeDelay on, the held bytes
  // are taken as complete: a lone ESC is Esc, ESC O is Alt+O, anything else held is dropped.
  void quiet_for(std::chrono::milliseconds quiet);
  // Forgets the held bytes and the decoded keys not yet taken.
  void clear();

  // What is skipped, not held, once a sequence or string has grown past its cap.
  enum class Skip { none, control, string };

 private:
  void decode(bool final);
  std::size_t skip_from(std::size_t at);

  bool utf8_;
  Skip skip_ = Skip::none;
  std::string held_;
  std::deque<std::string> keys_;
};

}  // namespace terminal
