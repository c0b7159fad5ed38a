// The real terminal, as the console sees it: the screen and keyboard of a terminal session
// over the POSIX tty, and standard output for reports. Constructing it takes the terminal
// over; destroying it, or any fatal signal, gives it back exactly as it was. Only one may
// exist at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/report.h"

namespace terminal {

class PosixTerminal {
 public:
  PosixTerminal();
  ~PosixTerminal();
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  // Why the screen cannot be drawn on the terminal it would go to (one line, without the
  // program's name), or nothing. Asked before construction; it changes nothing.
  static std::optional<std::string> refusal();

  console::Display& display();
  console::Keyboard& keyboard();
  console::ReportOutput& report();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace terminal
