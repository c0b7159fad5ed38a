/*
 * Turns the screens' float numbers into record reads and steps through the events from record 2
 * on. A caller alternates EventWalk::next and EventWalk::after with the same record.
 */
#include "screens/record_access.h"

#include "eventfile/conversions.h"

namespace screens {

float record_count(const eventfile::RecordFile& file) {
  return static_cast<float>(static_cast<double>(file.status().size) / eventfile::kRecordSize);
}

std::int64_t record_number(float value) { return eventfile::to_record_number(value); }

void read_record(eventfile::RecordFile& file, float record_number_value,
                 eventfile::EventRecord& record) {
  eventfile::read_record(file, record_number(record_number_value), record);
}

bool EventWalk::next(eventfile::EventRecord& record) {
  number_ += 1;
  // With 206 bytes the count is about 3.68: record 3 is visited, the part record 4 is not.
  if (!(number_ <= count_ && number_ <= kLastCountedRecord)) return false;
  read_record(file_, number_, record);
  return true;
}

eventfile::Pause EventWalk::after(eventfile::EventRecord& record) {
  if (record.month == 0) return pager_.after_month_0();
  // This overwrites the event just shown, so the caller must have finished with it.
  read_record(file_, number_ + 1, record);
  return pager_.after_event(record.month);
}

}  // namespace screens
