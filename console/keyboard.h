// The keyboard seam. Keys come out one at a time, as the PC keyboard gives them; dropped keys
// never come out. When standard input is redirected, every byte
// is one key and the end of the input is reported instead of a key.
#pragma once

#include <optional>
#include <string>

#include "console/key.h"

namespace console {

struct KeyPoll {
  std::optional<Key> key;     // none waiting
  bool end_of_input = false;  // redirected standard input has ended
  // The key taken before this one was a carriage return (set by the Console, which sees every
  // key taken): redirected input skips the line feed of a CR LF pair by it.
  bool after_carriage_return = false;

  // The key's text form; empty when none is waiting.
  std::string text() const { return key ? key->text() : std::string(); }
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The oldest waiting key, without waiting.
  virtual KeyPoll poll() = 0;
  // Blocks until a key may be waiting, the window changes or a signal arrives. A caller
  // polls again after it; a spurious return is allowed.
  virtual void wait() = 0;
  // Drops every key typed so far.
  virtual void discard_typeahead() = 0;
  // Standard input is not the keyboard.
  virtual bool redirected() const = 0;
};

}  // namespace console
