/*
 * Does the date arithmetic of the commands in the Gregorian calendar and reads the dates typed as
 * numbers. Distances and comparisons go through day_number, which counts days from 1970-01-01, and
 * date_of_day turns such a count back into a date. The day count also gives the weekday and the
 * next yearly date. A typed date is checked in the order month, year, day, since the last day of a
 * month depends on the other two.
 */
#include "commands/calendar.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <vector>

#include "base/quote.h"

namespace commands {

namespace {

// February has 28 days here; days_in_month puts in the leap day.
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::string_view, 7> kWeekdays = {"Thu", "Fri", "Sat", "Sun",
                                                       "Mon", "Tue", "Wed"};  // from 1970-01-01
constexpr int kLastYear = 32767;

// The parts of `text` between `separator`s, each 1 or more decimal digits, or nothing.
std::optional<std::vector<int>> numbers(std::string_view text, char separator) {
  std::vector<int> parts;
  for (;;) {
    const auto end = text.find(separator);
    const std::string_view part = text.substr(0, end);
    int value = 0;
    const auto [rest, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // Five digits at most keep each part within an int, up to 99999. from_chars stops at the first
    // character that is no digit, so `rest` short of the end means a part such as "7x".
    if (part.empty() || part.size() > 5 || ec != std::errc() || rest != part.data() + part.size() ||
        part.front() == '-' || part.front() == '+') {
      return std::nullopt;
    }
    parts.push_back(value);
    // A separator at the end, as in "12/", leaves an empty text for one more round, which refuses
    // it.
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table unchecked.
int days_in_month(int year, int month) {
  return month == 2 && is_leap_year(year) ? 29 : kMonthDays[month - 1];
}

// Howard Hinnant's days_from_civil: exact for every year an int holds.
std::int64_t day_number(const base::Date& date) {
  // Years are counted from March here, so that the leap day is the last day of its year and shifts
  // no month after it.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  // The 399 makes the division round down below zero: year -1 gives -400 / 400 = -1 and not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t month_from_march = (date.month + 9) % 12;
  // The quotient is the number of days before the month, counted from March: April gives 155 / 5 =
  // 31, May 308 / 5 = 61.
  const std::int64_t day_of_year = (153 * month_from_march + 2) / 5 + date.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The inverse of day_number. Day 0 lies in era 4 as its day 135080, which is day 306 of year 369
// from March: month 10 there, so January 1, and 1600 + 369 + 1 = 1970.
base::Date date_of_day(std::int64_t day_number) {
  const std::int64_t z = day_number + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

std::string_view weekday_name(const base::Date& date) {
  // The remainder takes the sign of the day count: 1969-12-31 is day -1, which becomes 6, "Wed".
  const std::int64_t n = day_number(date) % 7;
  return kWeekdays[static_cast<std::size_t>(n < 0 ? n + 7 : n)];
}

std::string iso_text(const base::Date& date) {
  std::string text;
  if (date.year < 0 || date.year > 9999) {
    text = std::to_string(date.year);
  } else {
    text = {static_cast<char>('0' + date.year / 1000),
            static_cast<char>('0' + date.year / 100 % 10),
            static_cast<char>('0' + date.year / 10 % 10), static_cast<char>('0' + date.year % 10)};
  }
  for (const int part : {date.month, date.day}) {
    text += '-';
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

// `from` itself counts as the next date. The day is cut to the month's end anew for each year
// tried: February 29 from 2027-03-01 passes over 2027-02-28 and gives 2028-02-29.
std::optional<base::Date> next_yearly_date(int month, int day, const base::Date& from) {
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  for (const int year : {from.year, from.year + 1}) {
    const base::Date date{year, month, std::min(day, days_in_month(year, month))};
    if (day_number(date) >= day_number(from)) return date;
  }
  return std::nullopt;  // not reached: next year's date is always later
}

TypedDate parse_event_date(std::string_view text) {
  TypedDate date;
  std::optional<std::vector<int>> parts;
  // One dash anywhere selects the order year, month, day, so "12-25" is refused and not read as a
  // month and a day.
  if (text.find('-') != std::string_view::npos) {
    parts = numbers(text, '-');
    if (parts && parts->size() == 3) {
      date = {(*parts)[1], (*parts)[2], (*parts)[0], ""};
    } else {
      parts.reset();
    }
  } else {
    parts = numbers(text, '/');
    if (parts && (parts->size() == 2 || parts->size() == 3)) {
      date = {(*parts)[0], (*parts)[1], parts->size() == 3 ? (*parts)[2] : 0, ""};
    } else {
      parts.reset();
    }
  }
  // Appended, not "literal" + std::string: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
  const std::string quoted = std::string("'").append(base::quoted(text)).append("'");
  // The month is checked before it can index the table of days. A date without a year is measured
  // against 2000, a leap year, so "2/29" passes and "2/30" is told of days 1 to 29.
  if (!parts) {
    date.error = "the date " + quoted + " is not MM/DD, MM/DD/YYYY or YYYY-MM-DD";
  } else if (date.month < 1 || date.month > 12) {
    date.error = "the date " + quoted + " has no month " + std::to_string(date.month) +
                 " (the months are 1 to 12)";
  } else if (parts->size() == 3 && (date.year < 1 || date.year > kLastYear)) {
    date.error = "the date " + quoted + " has the year " + std::to_string(date.year) +
                 " (the years are 1 to 32767)";
  } else if (const int last = days_in_month(parts->size() == 3 ? date.year : 2000, date.month);
             date.day < 1 || date.day > last) {
    date.error = "the date " + quoted + " has no day " + std::to_string(date.day) +
                 " (its month has days 1 to " + std::to_string(last) + ")";
  }
  return date;
}

}  // namespace commands
