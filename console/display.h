// The display seam: shows the cell screen on the user's terminal.
#pragma once

#include "console/screen.h"

namespace console {

class Display {
 public:
  virtual ~Display() = default;
  // Brings what the user sees up to date with the model, in one write, sounding `bells`.
  virtual void present(const Screen& screen, int bells) = 0;
  // Before plain text is written to standard output over the screen: the frame is flushed
  // and the terminal's cursor stands at the model's cursor, with the terminal's own line
  // wrapping and colours back to normal.
  virtual void prepare_for_report(const Screen& screen) = 0;
};

}  // namespace console
