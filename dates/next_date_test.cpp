// The table of next dates against the one rule it stands for, next_yearly_date, from every
// day of a common year, a leap year and the turns of the year between them, and from the
// centuries whose leap rules differ.
#include "dates/next_date.h"

#include <gtest/gtest.h>

#include <string>

#include "dates/calendar.h"

namespace dates {
namespace {

using base::Date;

// Each month and day a record may hold, days past 31 included, from `from`.
void expect_the_rule_from(const Date& from) {
  const NextDates table(from);
  for (std::int16_t month = 1; month <= 12; ++month) {
    for (std::int16_t day = 1; day <= 40; ++day) {
      const std::optional<NextDate> got = table.of({month, day, 0, {}});
      const std::optional<Date> rule = next_yearly_date(month, day, from);
      ASSERT_TRUE(got && rule);
      ASSERT_EQ(iso_text(got->date), iso_text(*rule))
          << month << "/" << day << " from " << iso_text(from);
      ASSERT_EQ(got->days_until, day_number(*rule) - day_number(from))
          << month << "/" << day << " from " << iso_text(from);
    }
  }
}

TEST(NextDates, GivesWhatTheYearlyRuleGivesFromAnyDay) {
  for (Date from{2027, 1, 1}; from.year < 2029;) {
    SCOPED_TRACE(iso_text(from));
    expect_the_rule_from(from);
    if (from.day < days_in_month(from.year, from.month)) {
      ++from.day;
    } else {
      from = from.month < 12 ? Date{from.year, from.month + 1, 1} : Date{from.year + 1, 1, 1};
    }
  }
  for (const Date from : {Date{1899, 12, 31}, Date{1900, 2, 28}, Date{1999, 3, 1},
                          Date{2000, 2, 29}, Date{2099, 12, 30}, Date{2100, 3, 1}}) {
    SCOPED_TRACE(iso_text(from));
    expect_the_rule_from(from);
  }
}

TEST(NextDates, CountsTheAgeOnlyOnceTheYearHasCome) {
  const NextDates table({2027, 7, 1});
  EXPECT_EQ(table.of({7, 3, 1965, {}})->age, 62);
  EXPECT_EQ(table.of({6, 30, 1965, {}})->age, 63) << "passed this year: next year's age";
  EXPECT_EQ(table.of({7, 3, 2027, {}})->age, 0);
  EXPECT_EQ(table.of({7, 3, 2099, {}})->age, std::nullopt);
  EXPECT_EQ(table.of({7, 3, 0, {}})->age, std::nullopt);
  EXPECT_EQ(table.of({13, 3, 0, {}}), std::nullopt);
  EXPECT_EQ(table.of({7, 0, 0, {}}), std::nullopt);
}

}  // namespace
}  // namespace dates
