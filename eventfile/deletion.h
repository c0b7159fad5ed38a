// Removing an event and compacting the event file.
// remove_record moves the later records one place towards the start, the first first, and
// makes the last record a month-0 record; the length stays. compact_file keeps record 1 and
// the records up to and including the first month-0 record, written to a fresh "temp.dat"
// that then replaces "reminder.dat" in one step: at no moment is the event file missing.
#pragma once

#include "eventfile/record_file.h"

namespace eventfile {

// record_number is a whole number from 2 to the last whole record (the caller checks);
// it is converted once, before anything is written. The file stays open, and what was
// written is on disk when this returns.
void remove_record(RecordFile& event_file, float record_number);

// No file may be open. A failure before the rename leaves "reminder.dat" untouched, and so
// does an event file that could be opened for reading only: it is copied, but its
// replacement is refused with the error of the refusal of write access.
void compact_file(Files& files);

}  // namespace eventfile
