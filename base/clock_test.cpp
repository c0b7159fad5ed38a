/*
 * Table-driven checks of the date text and the leap-year rule, both pure functions, so no clock is
 * needed.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(DateText, MonthDayYearWithLeadingZeros) {
  struct Case {
    Date date;
    std::string expected;
  };
  const Case cases[] = {
      {{1993, 3, 7}, "03-07-1993"},
      {{2000, 1, 1}, "01-01-2000"},
      {{2099, 12, 31}, "12-31-2099"},
      {{1980, 10, 9}, "10-09-1980"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(date_text(c.date), c.expected);
  }
}

TEST(LeapYear, TheGregorianRule) {
  for (const int year : {2024, 2000, 1600, 4, 0, -4}) EXPECT_TRUE(is_leap_year(year)) << year;
  // 1900 and 2100 divide by 100 but not by 400; -1 % 4 is -1, which is still not zero.
  for (const int year : {2023, 1900, 2100, 1, -1}) EXPECT_FALSE(is_leap_year(year)) << year;
}

}  // namespace
}  // namespace base
