/*
 * Compares month_name with a table: the twelve whole months give their names, and zero, negatives,
 * fractions, out-of-range numbers and NaN give one blank.
 */
#include "screens/month_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace screens {
namespace {

TEST(MonthName, NamesOnlyTheExactWholeMonths) {
  struct Case {
    float month;
    std::string name;
  };
  // The nextafter cases are the closest floats to 1 and 12, so a tolerance in the comparison would
  // fail here. NaN equals nothing.
  const Case cases[] = {
      {1, "January"},
      {2, "February"},
      {3, "March"},
      {4, "April"},
      {5, "May"},
      {6, "June"},
      {7, "July"},
      {8, "August"},
      {9, "September"},
      {10, "October"},
      {11, "November"},
      {12, "December"},
      {0, " "},
      {13, " "},
      {-1, " "},
      {2.5f, " "},
      {1.5f, " "},
      {std::nextafter(1.0f, 2.0f), " "},  // no rounding towards a month
      {std::nextafter(12.0f, 0.0f), " "},
      {-0.0f, " "},
      {std::numeric_limits<float>::quiet_NaN(), " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month);
    EXPECT_EQ(month_name(c.month), c.name);
  }
}

}  // namespace
}  // namespace screens
