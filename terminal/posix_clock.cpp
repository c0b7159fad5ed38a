/*
 * Reads the system's time and sleeps on the calling thread.
 */
#include "terminal/posix_clock.h"

#include <ctime>
#include <thread>

namespace terminal {

using base::Date;

base::Date PosixClock::today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};
  // tm counts years from 1900 and months from 0: 124 and 2 mean March 2024.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::time_t PosixClock::now() { return std::time(nullptr); }

void PosixClock::pause(std::chrono::milliseconds length) { std::this_thread::sleep_for(length); }

}  // namespace terminal
