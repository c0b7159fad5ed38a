// The real terminal: where the screen is drawn (standard output when it is a terminal,
// otherwise the controlling terminal, otherwise nowhere), raw keyboard input decoded into
// key texts (or redirected standard input byte by byte), and standard output for reports.
// Constructing it takes the terminal over; destroying it, or any fatal signal, gives it
// back exactly as it was. A window below 80x25 shows a notice instead of the screen, and
// a resize or a resume from a stop redraws the screen in full. Only one may exist at a
// time: the signal handlers share its state.
#pragma once

#include <memory>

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

  console::Display& display();
  console::Keyboard& keyboard();
  console::ReportOutput& report();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace terminal
