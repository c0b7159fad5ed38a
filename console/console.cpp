#include "console/console.h"

#include "console/runtime_error.h"

namespace console {

void Console::present() { display_.present(screen_, screen_.take_bells()); }

std::string Console::poll_key() {
  present();
  KeyPoll key = keyboard_.poll();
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
    KeyPoll key = keyboard_.poll();
    if (key.end_of_input || !key.text.empty()) return key;
    keyboard_.wait();
  }
}

}  // namespace console
