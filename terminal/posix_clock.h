// The system clock: the local date, and a pause that sleeps.
#pragma once

#include "base/clock.h"

namespace terminal {

class PosixClock : public base::Clock {
 public:
  base::Date today() override;
  std::time_t now() override;
  void pause(std::chrono::milliseconds length) override;
};

}  // namespace terminal
