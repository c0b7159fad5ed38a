// The system clock: the local date, and a pause that sleeps.
#pragma once

#include "console/clock.h"

namespace terminal {

class PosixClock : public console::Clock {
 public:
  console::Date today() override;
  void pause(std::chrono::milliseconds length) override;
};

}  // namespace terminal
