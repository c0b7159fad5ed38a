// When each event comes round next, seen from a reference date: its next yearly date on or
// after that date, the days until it, and the age or count it reaches then. The dates of
// every month and day are worked out once, so that a whole file costs a lookup per event.
// An event that is never due (a month outside 1-12, a day below 1) has no next date.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "eventfile/event_record.h"
#include "eventfile/record_file.h"

namespace commands {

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

struct DueEvent {
  NextDate next;
  std::int64_t number;  // as list shows it
  eventfile::EventRecord record;
};
// The events whose next date is at most `days` after `from`, nearest first; on the same
// date in file order, which puts the event added last first, as the screens do.
std::vector<DueEvent> due_events(eventfile::Files& files, const base::Date& from, int days);

// The same events in the same order, handed to `each` one at a time, with memory flat: few
// are gathered and sorted; many, where the file is in month/day order, are its events from
// `from` to the end of the year and then those from January on, each part in file order
// (the file read three times); many out of order are gathered and sorted a batch of days at
// a time, a pass over the file for each batch.
using EachDue = std::function<void(const DueEvent&)>;
void for_each_due(eventfile::Files& files, const base::Date& from, int days, const EachDue& each);

}  // namespace commands
