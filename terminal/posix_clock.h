// The system clock: the local date, and a pause that sleeps.
#pragma once

#include "console/clock.h"

namespace terminal {

class PosixClock : public console::Clock {
 public:
  console::Date today() override;
  std::time_t now() override;
  void pause(std::chrono::milliseconds length) override;
};

}  // namespace terminal
