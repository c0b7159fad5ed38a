// Dates of the proleptic Gregorian calendar, the one home of their rules for the commands, the
// exchange formats and the screens: month lengths, day numbers, weekdays, which month/day
// pairs are yearly dates, the next yearly date of a stored event, and the dates a user types.
// A stored day that no calendar has is read as the rules below say; a typed date must exist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

namespace dates {

// 0 for a month outside 1-12. The year 0 is a leap year, as every fourth hundred is.
int days_in_month(int year, int month);
// A month from 1 to 12 and a day that month has in a leap year, the rule that export and
// import share: February 29 is a yearly date (it recurs on the last day of February) and
// April 31, day 0 or day 45 are not.
bool is_yearly_date(int month, int day);
// Days since 1970-01-01 (negative before it).
std::int64_t day_number(const base::Date& date);
// "Mon" to "Sun".
std::string_view weekday_name(const base::Date& date);
// "YYYY-MM-DD".
std::string iso_text(const base::Date& date);

// The first date on or after `from` that a yearly event of `month` and `day` falls on.
// A month outside 1-12 or a day below 1 is never due (nullopt). A day past the month's end
// falls on the month's last day: February 29 on February 28 in a common year, April 31 on
// April 30, day 45 of January on January 31.
std::optional<base::Date> next_yearly_date(int month, int day, const base::Date& from);

// A typed event date: "MM/DD", "MM/DD/YYYY", "YYYY-MM-DD", or the day and an English month
// name in either order with an optional year after them ("24 Dec", "Dec 24, 1986"; names
// whole or cut to three letters, in any case). The month must be 1-12, the day must exist in
// that month (February 29 always without a year, in a leap year with one) and the year must
// be 1-32767, written with three digits or more unless `year_as_is`: "99" could mean 1999
// or 2099, and is refused rather than stored as the year 99. Without a year, `year` is 0.
// On failure `error` names what is wrong.
struct TypedDate {
  int month = 0;
  int day = 0;
  int year = 0;
  std::string error;  // empty when the date is good
};
TypedDate parse_event_date(std::string_view text, bool year_as_is = false);

// The month of an English month name, whole or its first three letters ("Sept" too), in
// any case; 0 for any other word.
int month_number(std::string_view word);

// How many of the leading command-line words a date takes: 2 or 3 for a day and a month
// name given as separate words ("24 Dec", "Dec 24 1986"), otherwise 1.
std::size_t date_word_count(const std::vector<std::string>& words);

}  // namespace dates
