// When an event comes round next, seen from a reference date: its next yearly date on or
// after that date, the days until it, and the age or count it reaches then. The dates of
// every month and day are worked out once, so that a whole file costs a lookup per event.
// An event that is never due (a month outside 1-12, a day below 1) has no next date.
#pragma once

#include <array>
#include <optional>

#include "base/clock.h"
#include "eventfile/event_record.h"

namespace dates {

struct NextDate {
  base::Date date;
  int days_until = 0;  // 0 on the reference date itself
  // The years from the event's year to `date`'s; none without a year, or while the year
  // is still ahead of `date`.
  std::optional<int> age;
};

class NextDates {
 public:
  explicit NextDates(const base::Date& from);
  std::optional<NextDate> of(const eventfile::EventRecord& record) const;

 private:
  struct Entry {
    base::Date date;
    int days;
  };
  std::array<std::array<Entry, 31>, 12> table_{};
};

}  // namespace dates
