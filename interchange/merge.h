// New events put into an event file's bytes exactly as the add screen's insertion would put
// them there one after another: same places, same bytes, record 1 and everything after the
// first month-0 record carried along as insertion moves them. So the whole import can be
// written as one replacement of the file, yet read as if typed in.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "eventfile/event_record.h"
#include "interchange/event_list.h"

namespace interchange {

struct MergeResult {
  std::vector<std::uint8_t> bytes;  // the event file after every insertion
  int added = 0;
  int duplicates = 0;                      // events already in the file, not added again
  std::vector<std::size_t> added_indexes;  // of the events added, into new_events, ascending
};

// The events are added one by one from the last to the first: since the insertion puts a
// new event before the others of its date, events of one date then keep the order they
// have in `new_events`, ahead of those already stored, and an exported file imported into
// an empty one gives its own bytes again. An event is left out when an event record with
// the same month, day, year and 50 description bytes is in the file (any record from
// record 2 on whose month is not 0, as the list screen shows them); two such events within
// `new_events` are both added, as the file they came from held both. New events have months
// from 1 to 12.
MergeResult merge_sorted(std::span<const std::uint8_t> existing,
                         std::span<const eventfile::EventRecord> new_events);

// The events as an import keeps them.
inline MergeResult merge_sorted(std::span<const std::uint8_t> existing,
                                const EventList& new_events) {
  const std::vector<eventfile::EventRecord> events(new_events.begin(), new_events.end());
  return merge_sorted(existing, events);
}

// One insertion as the add screen makes it, on bytes in memory: for checking merge_sorted
// against, and for the odd files merge_sorted hands to it.
void insert_one(std::vector<std::uint8_t>& file, const eventfile::EventRecord& event);

}  // namespace interchange
