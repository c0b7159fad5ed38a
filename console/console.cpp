#include "console/console.h"

#include "base/runtime_error.h"
#include "console/ending.h"

namespace console {

void Console::present() { display_.present(screen_, screen_.take_bells()); }

KeyPoll Console::taken(KeyPoll key) {
  if (key.key) {
    key.after_carriage_return = last_key_was_carriage_return_;
    last_key_was_carriage_return_ = key.key == Key::character('\r');
  }
  return key;
}

std::optional<Key> Console::poll_key() {
  present();
  const KeyPoll key = taken(keyboard_.poll());
  if (key.end_of_input) end_program();
  return key.key;
}

void Console::wait_for_key() {
  present();
  keyboard_.wait();
}

// Waiting first costs nothing when a key is there, and spares the keyboard a look of its
// own before every wait.
KeyPoll Console::next_key() {
  present();
  for (;;) {
    keyboard_.wait();
    KeyPoll key = taken(keyboard_.poll());
    if (key.end_of_input || key.key) return key;
  }
}

}  // namespace console
