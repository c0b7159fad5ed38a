// The events due from a reference date to some days later, read from the event file in as
// few passes as its order allows, nearest first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "dates/next_date.h"
#include "eventfile/event_record.h"
#include "eventfile/record_file.h"

namespace commands {

struct DueEvent {
  dates::NextDate next;
  std::int64_t number;  // as list shows it
  eventfile::EventRecord record;
};
// The events whose next date is at most `days` after `from`, nearest first; on the same
// date in file order, which puts the event added last first, as the screens do. Handed to
// `each` one at a time, with memory flat: few
// are gathered and sorted; many, where the file is in month/day order, are its events from
// `from` to the end of the year and then those from January on, each part in file order
// (the file read three times); many out of order are gathered and sorted a batch of days at
// a time, a pass over the file for each batch. Of a file in month/day order of more than
// one block, only the blocks of the window's dates are read (due_window.h).
using EachDue = std::function<void(const DueEvent&)>;
void for_each_due(eventfile::Files& files, const base::Date& from, int days, const EachDue& each);

}  // namespace commands
