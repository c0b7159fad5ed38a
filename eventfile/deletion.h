// Removing an event and compacting the event file, each as one change (file_change.h):
// a stop at any moment leaves the old file or the new one, and another Kalendro's change
// waits for this one. The bytes are those of the moves done in place: remove_record moves
// the later records one place towards the start and makes the last record a month-0
// record, the length staying; compact_file keeps record 1 and the records up to and
// including the first month-0 record.
#pragma once

#include "eventfile/event_record.h"
#include "eventfile/record_file.h"

namespace eventfile {

enum class Removal {
  removed,
  // The record no longer holds what was confirmed (another program changed the events, or
  // the file is shorter now): nothing was written.
  events_changed,
};

// Removes record `record_number` (a whole number from 2 to the last whole record) if, under
// the lock, it still holds `confirmed`, the record the user was shown. The number is
// converted once, before anything is read. When this returns removed, the new file is the
// one on disk.
Removal remove_record(Files& files, float record_number, const EventRecord& confirmed);

// No file of the program may be open under the event file's or the scratch file's name.
// A failure before the rename leaves "reminder.dat" untouched, and so does an event file
// that could be opened for reading only: its change is refused with the error of the
// refusal of write access.
void compact_file(Files& files);

}  // namespace eventfile
