/*
 * Checks the calendar rules mostly through tables of cases: a loop passes each row to the function
 * under test and compares the answer with the row's, under a trace that names the row when it
 * fails. Day numbers are also checked by a way back that is computed here without calling the code
 * under test. Dates are compared field by field or as ISO text. The tests share no state, so rows
 * and tests may stand in any order.
 */
#include "dates/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace dates {
namespace {

using base::Date;

// The way back from a day number (Howard Hinnant's civil_from_days), to check day_number by.
Date date_of_day(std::int64_t day_number) {
  // Moves the origin from 1970-01-01 to March 1 of the year 0, so that a leap day comes last in
  // its counted year. Day 0 gives z = 719468, era 4 and day_of_era 135080.
  const std::int64_t z = day_number + 719468;
  // Integer division truncates toward zero, so a negative z is lowered first to round down: z = -1
  // gives era -1, not 0, which keeps day_of_era within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t day_of_era = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term counts only on the era's last
  // day: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months count from March as 0, and the first five hold 153 days. For 1970-01-01, day_of_year
  // 306 gives 1532 / 153 = 10, which is January, and the day 306 - 306 + 1 = 1.
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  // January and February close a year that began in March, so they take the next calendar year:
  // 369 + 4 * 400 + 1 = 1970.
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

bool same(const Date& a, const Date& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(DayNumber, CountsFromTheEpochAndComesBackAcrossCenturiesAndLeapDays) {
  EXPECT_EQ(day_number({1970, 1, 1}), 0);
  EXPECT_EQ(day_number({2000, 3, 1}) - day_number({2000, 2, 28}), 2) << "2000 is a leap year";
  EXPECT_EQ(day_number({1900, 3, 1}) - day_number({1900, 2, 28}), 1) << "1900 is not";
  for (const Date d : {Date{1, 1, 1}, Date{1969, 12, 31}, Date{2024, 2, 29}, Date{32767, 12, 31}}) {
    SCOPED_TRACE(iso_text(d));
    EXPECT_TRUE(same(date_of_day(day_number(d)), d));
  }
  EXPECT_EQ(weekday_name({2026, 12, 21}), "Mon");
  // This is day -4: the weekday must hold for negative day numbers too, where a plain % 7 leaves a
  // negative remainder.
  EXPECT_EQ(weekday_name({1969, 12, 28}), "Sun");
}

TEST(DaysInMonth, TakesTheYearFirstAndKnowsTheCenturies) {
  struct Case {
    int year, month, days;
  };
  const Case cases[] = {
      {2023, 2, 28},  {2024, 2, 29}, {1900, 2, 28}, {2000, 2, 29}, {0, 2, 29},   {2023, 4, 30},
      {2023, 12, 31}, {2023, 1, 31}, {2023, 0, 0},  {2023, 13, 0}, {2, 2023, 0},  // the other order
                                                                                  // names no month
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(days_in_month(c.year, c.month), c.days);
  }
}

TEST(IsYearlyDate, HoldsEveryDayOfALeapYearAndNoOther) {
  struct Case {
    int month, day;
    bool yearly;
  };
  // Day 45 of January is refused here although next_yearly_date reads it as January 31: the two
  // rules differ on purpose.
  const Case cases[] = {{2, 29, true},  {2, 30, false}, {4, 30, true},
                        {4, 31, false}, {12, 31, true}, {1, 0, false},
                        {1, 45, false}, {0, 1, false},  {13, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
    EXPECT_EQ(is_yearly_date(c.month, c.day), c.yearly);
  }
}

TEST(NextYearlyDate, FallsOnOrAfterTheStartAndReadsImpossibleDaysByTheirRule) {
  struct Case {
    const char* name;
    int month, day;
    Date from;
    std::optional<Date> expected;
  };
  // A day is cut to the month's length in the year it falls in: from 2027-03-01, February 28 has
  // passed, so the answer is February 29, 2028.
  const Case cases[] = {
      {"later this year", 12, 25, {2026, 12, 21}, Date{2026, 12, 25}},
      {"the start itself", 12, 21, {2026, 12, 21}, Date{2026, 12, 21}},
      {"passed: next year", 12, 20, {2026, 12, 21}, Date{2027, 12, 20}},
      {"across the turn of the year", 1, 2, {2026, 12, 28}, Date{2027, 1, 2}},
      {"February 29 in a leap year", 2, 29, {2028, 2, 1}, Date{2028, 2, 29}},
      {"February 29 in a common year is the 28th", 2, 29, {2026, 2, 1}, Date{2026, 2, 28}},
      {"February 29 after the 28th of a common year", 2, 29, {2027, 3, 1}, Date{2028, 2, 29}},
      {"April 31 is April 30", 4, 31, {2026, 4, 1}, Date{2026, 4, 30}},
      {"day 45 is the month's last", 1, 45, {2026, 1, 1}, Date{2026, 1, 31}},
      {"day 0 is never due", 5, 0, {2026, 1, 1}, std::nullopt},
      {"a negative day is never due", 5, -3, {2026, 1, 1}, std::nullopt},
      {"month 13 is never due", 13, 1, {2026, 1, 1}, std::nullopt},
      {"month 0 is never due", 0, 1, {2026, 1, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Date> got = next_yearly_date(c.month, c.day, c.from);
    // Ends the test on a mismatch, because the comparison below dereferences c.expected whenever
    // got holds a date.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(iso_text(*got), iso_text(*c.expected));
    }
  }
}

// Errors are compared whole, so a change of the parser's wording must be made here too.
std::string not_a_date(const std::string& text) {
  return "the date '" + text +
         "' is not MM/DD, MM/DD/YYYY, YYYY-MM-DD or a day and a month name (24 Dec 1986)";
}

TEST(ParseEventDate, TakesNumbersAndMonthNamesAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    int month, day, year;
    std::string error;  // "" for a good date
    bool year_as_is = false;
  };
  // The digits written, not the value, make a year short: 12/23/99 is refused, 12/23/099 is the
  // year 99. The flag lifts only that refusal, so 1/1/0 stays out of range with it.
  const Case cases[] = {
      {"12/25", 12, 25, 0, ""},
      {"1/5/1990", 1, 5, 1990, ""},
      {"1990-01-05", 1, 5, 1990, ""},
      {"02/29", 2, 29, 0, ""},
      {"02/29/2024", 2, 29, 2024, ""},
      {"12/31/32767", 12, 31, 32767, ""},
      {"13/01", 0, 0, 0, "the date '13/01' has no month 13 (the months are 1 to 12)"},
      {"00/10", 0, 0, 0, "the date '00/10' has no month 0 (the months are 1 to 12)"},
      {"02/30", 0, 0, 0, "the date '02/30' has no day 30 (its month has days 1 to 29)"},
      {"04/31", 0, 0, 0, "the date '04/31' has no day 31 (its month has days 1 to 30)"},
      {"02/29/2023", 0, 0, 0, "the date '02/29/2023' has no day 29 (its month has days 1 to 28)"},
      {"1/0", 0, 0, 0, "the date '1/0' has no day 0 (its month has days 1 to 31)"},
      {"1/1/0", 0, 0, 0, "the date '1/1/0' has the year 0 (the years are 1 to 32767)", true},
      {"12/23/99", 0, 0, 0,
       "the date '12/23/99' has a two-digit year: write the year in full: 1999 or 2099 "
       "(--year-as-is takes it as the year 99)"},
      {"5-1-7", 0, 0, 0,
       "the date '5-1-7' has a one-digit year: write the year in full: 1905 or 2005 "
       "(--year-as-is takes it as the year 5)"},
      {"24 Dec 86", 0, 0, 0,
       "the date '24 Dec 86' has a two-digit year: write the year in full: 1986 or 2086 "
       "(--year-as-is takes it as the year 86)"},
      {"12/23/99", 12, 23, 99, "", true},
      {"24 Dec 86", 12, 24, 86, "", true},
      {"12/23/099", 12, 23, 99, ""},
      {"12/23/0099", 12, 23, 99, ""},
      {"24 Dec", 12, 24, 0, ""},
      {"Dec 24 1986", 12, 24, 1986, ""},
      {"24 December 1986", 12, 24, 1986, ""},
      {"December 24, 1986", 12, 24, 1986, ""},
      {"29 feb", 2, 29, 0, ""},
      {"Feb 29 2023", 0, 0, 0, "the date 'Feb 29 2023' has no day 29 (its month has days 1 to 28)"},
      {"Dec Dec", 0, 0, 0, not_a_date("Dec Dec")},
      {"24 Decem", 0, 0, 0, not_a_date("24 Decem")},
      {"1/1/40000", 0, 0, 0, "the date '1/1/40000' has the year 40000 (the years are 1 to 32767)"},
      {"1/1/-5", 0, 0, 0, not_a_date("1/1/-5")},
      {"12-25", 0, 0, 0, not_a_date("12-25")},
      {"12/25/", 0, 0, 0, not_a_date("12/25/")},
      {"tomorrow", 0, 0, 0, not_a_date("tomorrow")},
      {"1/+5", 0, 0, 0, not_a_date("1/+5")},
      {"", 0, 0, 0, not_a_date("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TypedDate got = parse_event_date(c.text, c.year_as_is);
    EXPECT_EQ(got.error, c.error);
    // The zeros in rows with an error are fillers, compared with nothing when the parser refuses
    // the text.
    if (got.error.empty()) {
      EXPECT_EQ(got.month, c.month);
      EXPECT_EQ(got.day, c.day);
      EXPECT_EQ(got.year, c.year);
    }
  }
}

TEST(MonthNumber, TakesWholeAndShortNamesInAnyCase) {
  struct Case {
    const char* word;
    int month;
  };
  // A cut name needs exactly three letters, "Sept" apart: "Ju" is too short and "Janu" is neither
  // cut nor whole.
  const Case cases[] = {
      {"January", 1},   {"jan", 1}, {"FEB", 2},  {"May", 5}, {"Sept", 9}, {"sep", 9},
      {"december", 12}, {"Ju", 0},  {"Janu", 0}, {"Mai", 0}, {"", 0},     {"12", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(month_number(c.word), c.month);
  }
}

TEST(DateWordCount, TakesTheWordsOfADateWrittenWithAMonthName) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::size_t count;
  };
  // A short year still counts as a word of the date, so that "86" reaches the parser's refusal
  // instead of starting the description. After "12/24" the date is complete, and "May" belongs to
  // the description.
  const Case cases[] = {
      {"numbers are one word", {"12/24", "Eve"}, 1},
      {"day then month", {"24", "Dec", "Eve"}, 2},
      {"month then day", {"Dec", "24", "Eve"}, 2},
      {"with a year", {"Dec", "24,", "1986", "Eve"}, 3},
      {"a short year is the date's, to be refused", {"24", "Dec", "86", "Eve"}, 3},
      {"a quoted date", {"24 Dec 1986", "Eve"}, 1},
      {"no month name: the description starts", {"24", "Eve"}, 1},
      {"a description that starts with a month name", {"12/24", "May", "5"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(date_word_count(c.words), c.count);
  }
}

}  // namespace
}  // namespace dates
