// Whether a date's year-omission marks still mean "no year". Kalendro writes an event
// without a year in 1604 and marks it (X-KALENDRO-NO-YEAR, and DTSTART's X-APPLE-OMIT-YEAR
// naming 1604); another program that gives the event a real year may keep the marks, so a
// mark counts only while the date is still in the year it names. Header-only: the
// iCalendar module applies it too.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace interchange {

// The year written for an event that has none, and read back as "no year" (export.h says why).
inline constexpr int kNoYearPlaceholder = 1604;

// `apple_omit_year`: the value of X-APPLE-OMIT-YEAR, when the date has one;
// `kalendro_mark`: the event has X-KALENDRO-NO-YEAR, which names 1604.
inline bool marked_no_year(int year, std::optional<std::string_view> apple_omit_year,
                           bool kalendro_mark) {
  if (kalendro_mark && year == kNoYearPlaceholder) return true;
  if (!apple_omit_year) return false;
  int named = 0;
  const std::string_view v = *apple_omit_year;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), named);
  return ec == std::errc() && end == v.data() + v.size() && named == year;
}

}  // namespace interchange
