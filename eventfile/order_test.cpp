#include "eventfile/order.h"

#include <gtest/gtest.h>

namespace eventfile {
namespace {

// The merge sorts by date_key and the insertion places by goes_before: one order, so the two
// must agree on every pair, days and stored months out of range included.
TEST(OrderTest, TheDateKeyOrdersAsTheInsertionPlaces) {
  const std::int16_t days[] = {-32768, -1, 0, 1, 15, 28, 29, 30, 31, 32, 45, 32767};
  // New events have months 1 to 12; a stored record may hold any month but 0.
  const std::int16_t months[] = {-32768, -1, 1, 2, 6, 11, 12, 13, 32767};
  for (const std::int16_t stored_month : months) {
    for (const std::int16_t stored_day : days) {
      EventRecord stored;
      stored.month = stored_month;
      stored.day = stored_day;
      for (std::int16_t month = 1; month <= 13; ++month) {
        for (const std::int16_t day : days) {
          EventRecord added;
          added.month = month;
          added.day = day;
          SCOPED_TRACE(testing::Message() << stored_month << "/" << stored_day << " stored, "
                                          << month << "/" << day << " added");
          EXPECT_EQ(goes_before(stored, month, day), !(date_key(stored) < date_key(added)));
        }
      }
    }
  }
}

}  // namespace
}  // namespace eventfile
