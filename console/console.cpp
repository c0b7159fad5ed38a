#include "console/console.h"

#include "base/runtime_error.h"
#include "console/ending.h"

namespace console {

void Console::present() { display_.present(screen_, screen_.take_bells()); }

KeyPoll Console::taken(KeyPoll key) {
  if (!key.text.empty()) {
    key.after_carriage_return = last_key_was_carriage_return_;
    last_key_was_carriage_return_ = key.text == "\r";
  }
  return key;
}

std::string Console::poll_key() {
  present();
  KeyPoll key = taken(keyboard_.poll());
  if (key.end_of_input) end_program();
  return std::move(key.text);
}

void Console::wait_for_key() {
  present();
  keyboard_.wait();
}

KeyPoll Console::next_key() {
  present();
  for (;;) {
    KeyPoll key = taken(keyboard_.poll());
    if (key.end_of_input || !key.text.empty()) return key;
    keyboard_.wait();
  }
}

}  // namespace console
