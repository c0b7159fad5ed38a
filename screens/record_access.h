// The event file as the screens count it: in single precision, as every typed number and
// loop counter of theirs is. A count is the length divided by 56, not rounded; a number
// becomes a record number rounded half to even, "Overflow" outside 32 bits (the event file
// refuses 0 and less). Below this edge the event file takes whole numbers only.
#pragma once

#include "eventfile/event_record.h"
#include "eventfile/pager.h"
#include "eventfile/record_file.h"

namespace screens {

// The last record the list and delete screens visit, where their float counter still steps
// by 1 exactly and keeps a loop over a larger file from stalling.
inline constexpr float kLastCountedRecord = static_cast<float>(eventfile::kLastVisitedRecord);

float record_count(const eventfile::RecordFile& file);
void read_record(eventfile::RecordFile& file, float record_number, eventfile::EventRecord& record);
// The record number of a count or a typed number.
std::int64_t record_number(float value);

}  // namespace screens
