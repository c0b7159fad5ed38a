// The delete screens. delete_events lists the events numbered from 1, 15 to a page, and at
// each pause takes the number of one event to delete; confirm_delete shows it and removes it
// only on "Y" or "y". At most one event goes per visit; when the last record read has month 0
// the file is compacted after it is closed. A number that names no whole record the listing
// can reach is refused and asked again, so it never touches the file. The removal takes
// away only the record that was shown: if another program changed the events meanwhile,
// nothing is removed and one line says so.
#pragma once

#include <string_view>

#include "console/console.h"
#include "eventfile/record_file.h"

namespace screens {

inline constexpr std::string_view kNoSuchEvent = "No event has that number";
inline constexpr std::string_view kEventsChanged = "EVENTS CHANGED MEANWHILE, NOT DELETED";

void delete_events(console::Console& con, eventfile::Files& files);
// `typed_number` is a whole number from 1 up to one less than the last whole record of
// the open `event_file`, which the listing reads; the removal is a change through `files`.
void confirm_delete(console::Console& con, eventfile::Files& files,
                    eventfile::RecordFile& event_file, float typed_number);

}  // namespace screens
