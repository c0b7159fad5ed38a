// The event file's one month/day order and the place it gives a new event, for the insertion
// into the file and for the import's merge. A new event goes before the first
// record of a later month, of its month with a day at least its own, or of month 0: events
// run by month and day, the year plays no part, among events of one date the one added last
// comes first, and nothing goes after the first month-0 record.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "eventfile/event_record.h"

namespace eventfile {

// `least_day`: the event goes before the events of its month from this day on (its own day;
// for a typed day with a fraction, that day rounded up).
bool goes_before(const EventRecord& stored, std::int16_t month, std::int32_t least_day);

// The same order as one number, for records whose month is not 0: a stored record comes
// before the place of a new event exactly when its key is less than the event's.
inline std::int32_t date_key(std::int16_t month, std::int16_t day) {
  return month * 65536 + (day + 32768);
}
inline std::int32_t date_key(const EventRecord& e) { return date_key(e.month, e.day); }

// The number of the first record of `block` (whole records from record `first` on) that the
// event goes before, or nothing when it goes after all of them.
std::optional<std::int64_t> place_in(std::span<const std::uint8_t> block, std::int64_t first,
                                     std::int16_t month, std::int32_t least_day);

// What an insertion at record `place` makes of a file of `length` bytes: the bytes before the
// place (zeros where the file is shorter), the new event, then the old bytes from `rest_from`
// to `rest_to` (rest_from <= rest_to <= length). Into an empty list (record 2 of month 0) the event
// takes record 2 and nothing moves; otherwise the records from the place to the last whole one move
// one place on.
struct Insertion {
  std::int64_t place;
  std::int64_t rest_from;
  std::int64_t rest_to;
};
Insertion insertion_at(std::int64_t place, std::int16_t month_of_record_2, std::int64_t length);

}  // namespace eventfile
