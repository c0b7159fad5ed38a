// Adding one event to the event file at its place in month/day order: the records from the
// place on move one place towards the end and the event takes the freed place. The new
// contents go to the file as one change (file_change.h), so a stop at any moment leaves
// the old file or the new one. Among events of the same date the one added last comes
// first; nothing is placed after the first month-0 record.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "eventfile/event_record.h"
#include "eventfile/record_file.h"

namespace eventfile {

struct NewEvent {
  EventRecord record;
  // It goes before the events of its month from this day on.
  std::int32_t least_day = 0;
};

// The event as the add screen has it typed: the month a whole number from 1 to 12 (the
// caller checks), the day and year as typed, stored rounded half to even; a day or year out
// of 16 bits raises "Overflow". Its place goes by the typed day, so 4.5 follows the 4s.
NewEvent typed_event(float month, float day, float year, std::string_view description);

// `new_event` is made once the file is open (a missing one then exists, empty) and before
// anything is written, so a number that does not fit leaves the file as it was. The result
// is the record number the event took.
std::int64_t insert_sorted(Files& files, const std::function<NewEvent()>& new_event);
// An event of whole numbers, month 1 to 12: before the events of its date.
std::int64_t insert_sorted(Files& files, std::int16_t month, std::int16_t day, std::int16_t year,
                           std::string_view description);

}  // namespace eventfile
