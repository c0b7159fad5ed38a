#include "eventfile/insertion.h"

#include <vector>

#include "eventfile/conversions.h"
#include "eventfile/file_change.h"

namespace eventfile {

namespace {

// True when the event belongs before `record`: a later month, the same month with a day at
// least as large (the typed day, unrounded), or the first month-0 record.
bool goes_before(const EventRecord& record, std::int16_t month, float day) {
  if (month == record.month) return static_cast<float>(record.day) >= day;
  return month < record.month || record.month == 0;
}

}  // namespace

// One pass: the records before the place are copied as they are scanned, then the event,
// then the rest of the records moved one place on. The file written is what moving the
// records in place, the last first, would leave, to the byte.
std::int64_t insert_sorted(Files& files, float month, float day, float year,
                           std::string_view description) {
  // A missing file is created even when a number does not fit: the change opens it first.
  FileChange change(files, kEventFileName);
  EventRecord event;
  event.month = to_int16(month);
  event.day = to_int16(day);
  event.year = to_int16(year);
  event.description = description_field(description);
  RecordFile& file = change.old_file();
  const std::int64_t length = change.old_length();
  change.copy(0, kRecordSize);
  const auto per_block = static_cast<std::size_t>(file.block_records());
  std::vector<std::uint8_t> block(per_block * kRecordSize);
  for (std::int64_t first = 2;; first += static_cast<std::int64_t>(per_block)) {
    const std::size_t present = file.read(first, block);
    for (std::size_t i = 0; i < per_block; ++i) {
      const std::int64_t n = first + static_cast<std::int64_t>(i);
      const EventRecord record = decode(record_at(block, i));
      // Past the end every record reads as zeros, so only a new event of month 0 (which the
      // caller never passes) with a positive day could go on past it: it goes right after
      // the last record rather than scan forever.
      const bool place = goes_before(record, event.month, day) || i * kRecordSize >= present;
      if (!place) continue;
      change.append(std::span(block).first(i * kRecordSize));
      change.append(encode(event));
      if (n == 2 && record.month == 0) {
        // An empty list: the event takes record 2 and nothing moves.
        change.copy(2 * kRecordSize, length);
      } else {
        // Records n to the last whole one move up; a partial record after them is covered.
        change.copy((n - 1) * kRecordSize, std::int64_t{last_whole_record(file)} * kRecordSize);
      }
      change.commit();
      return n;
    }
    change.append(block);
  }
}

}  // namespace eventfile
