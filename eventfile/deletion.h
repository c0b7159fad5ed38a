// Removing an event and compacting the event file, each as one change (file_change.h):
// a stop at any moment leaves the old file or the new one, and another Kalendro's change
// waits for this one. The bytes are those of the moves done in place: remove_record moves
// the later records one place towards the start and makes the last record a month-0
// record, the length staying; compact_file keeps record 1 and the records up to and
// including the first month-0 record.
#pragma once

#include <cstdint>
#include <optional>

#include "eventfile/event_record.h"
#include "eventfile/record_file.h"

namespace eventfile {

enum class Removal {
  removed,
  // The record no longer holds what was confirmed (another program changed the events, or
  // the file is shorter now): nothing was written.
  events_changed,
  // Nothing was confirmed, and the record holds no event that the delete screen lists (its
  // month is 0, or it lies past the end or past the last record the screen visits): nothing
  // was written.
  no_event,
};

// Removes record `record_number` (from 2 to the last whole record) if, under the lock, it
// still holds `confirmed`, the record the user was shown. When this returns removed, the
// new file is the one on disk.
Removal remove_record(Files& files, std::int64_t record_number, const EventRecord& confirmed);

// What the delete screen leaves when the number of record `record_number` is typed at the
// first pause that shows it and the removal is confirmed: the removal, then the compaction
// when the screen ends on a month-0 record (delete_screen_compacts), as one change that
// reads the file once. Refused as remove_record refuses; without `confirmed`, any event the
// record holds is removed. `removed`, when given, receives the record removed.
Removal remove_as_delete_screen(Files& files, std::int64_t record_number,
                                const std::optional<EventRecord>& confirmed,
                                EventRecord* removed = nullptr);

// No file of the program may be open under the event file's or the scratch file's name.
// A failure before the rename leaves "reminder.dat" untouched, and so does an event file
// that could be opened for reading only: its change is refused with the error of the
// refusal of write access.
void compact_file(Files& files);

}  // namespace eventfile
