// Which month/day pairs are yearly dates, the one rule that export and import share: a month
// from 1 to 12 and a day that month has in a leap year, so that February 29 is a date (it
// recurs on the last day of February) and April 31, day 0 or day 45 are not.
#pragma once

#include <string_view>

namespace interchange {

int days_in_month(int month, int year);  // year 0: as a leap year
bool is_yearly_date(int month, int day);
std::string_view month_name(int month);  // "April"; empty outside 1 to 12

}  // namespace interchange
