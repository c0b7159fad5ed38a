// The clock seam: today's local date, the time as seconds since 1970 (UTC), and a short
// pause.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace base {

struct Date {
  int year = 1980;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date today() = 0;
  virtual std::time_t now() = 0;
  virtual void pause(std::chrono::milliseconds length) = 0;
};

// The Gregorian rule, for every year the event file can hold (negative ones too).
bool is_leap_year(int year);

// "mm-dd-yyyy", always 10 characters.
std::string date_text(const Date& date);

}  // namespace base
