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

// The walk of the list and delete screens: records 2, 3, ... while the number passes neither
// the record count nor kLastCountedRecord. After an event is shown, the record after it is
// read as the look-ahead that the pager decides a pause on; the next step reads it again.
class EventWalk {
 public:
  EventWalk(eventfile::RecordFile& file, eventfile::Pager pager)
      : file_(file), count_(record_count(file)), pager_(pager) {}
  float count() const { return count_; }
  float number() const { return number_; }
  // Reads the next record into `record`; false once the walk is over.
  bool next(eventfile::EventRecord& record);
  // After the record was passed over (month 0) or shown (the look-ahead read into `record`).
  eventfile::Pause after(eventfile::EventRecord& record);

 private:
  eventfile::RecordFile& file_;
  float count_;
  eventfile::Pager pager_;
  float number_ = 1;
};

}  // namespace screens
