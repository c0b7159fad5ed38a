// The system clock: the local date, and a pause that sleeps.
#pragma once

#include "console/clock.h"

namespace console {

class PosixClock : public Clock {
 public:
  Date today() override;
  void pause(std::chrono::milliseconds length) override;
};

}  // namespace console
