/*
 * Pure date helpers: the leap-year rule and fixed-width date text.
 */
#include "base/clock.h"

#include <cstdio>

namespace base {

bool is_leap_year(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

std::string date_text(const Date& date) {
  char text[16];
  // The remainders bound each field so that the text fits the buffer: year 12024 prints as 2024.
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month % 100, date.day % 100,
                date.year % 10000);
  return std::string(text, 10);
}

}  // namespace base
