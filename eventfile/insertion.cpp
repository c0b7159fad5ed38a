#include "eventfile/insertion.h"

#include <optional>
#include <vector>

#include "eventfile/conversions.h"
#include "eventfile/file_change.h"
#include "eventfile/order.h"

namespace eventfile {

NewEvent typed_event(float month, float day, float year, std::string_view description) {
  NewEvent event;
  event.record.month = to_int16(month);
  event.record.day = to_int16(day);
  event.record.year = to_int16(year);
  event.record.description = description_field(description);
  // A stored day is at least the typed one exactly when it is at least that rounded up:
  // the rounded day, or the next when the typed one was rounded down.
  event.least_day = event.record.day + (day > static_cast<float>(event.record.day) ? 1 : 0);
  return event;
}

std::int64_t insert_sorted(Files& files, std::int16_t month, std::int16_t day, std::int16_t year,
                           std::string_view description) {
  return insert_sorted(files, [&] {
    return NewEvent{{month, day, year, description_field(description)}, day};
  });
}

// One pass: the records before the place are copied as they are scanned, then the event,
// then the rest of the records moved one place on. The file written is what moving the
// records in place, the last first, would leave, to the byte.
std::int64_t insert_sorted(Files& files, const std::function<NewEvent()>& new_event) {
  FileChange change(files, kEventFileName);
  const NewEvent event = new_event();
  RecordFile& file = change.old_file();
  const std::int64_t length = change.old_length();
  change.copy(0, kRecordSize);
  const auto per_block = static_cast<std::size_t>(file.block_records());
  std::vector<std::uint8_t> block(per_block * kRecordSize);
  for (std::int64_t first = 2;; first += static_cast<std::int64_t>(per_block)) {
    const std::size_t present = file.read(first, block);
    // Past the end every record reads as zeros, so only a new event of month 0 (which the
    // caller never passes) with a positive day could go on past it: it goes right after
    // the last record rather than scan forever.
    const auto whole = (present + kRecordSize - 1) / kRecordSize * kRecordSize;
    std::optional<std::int64_t> place =
        place_in(std::span(block).first(whole), first, event.record.month, event.least_day);
    if (!place && whole < block.size())
      place = first + static_cast<std::int64_t>(whole / kRecordSize);
    if (!place) {
      change.append(block);
      continue;
    }
    const auto before = static_cast<std::size_t>(*place - first) * kRecordSize;
    const Insertion insertion = insertion_at(*place, record_month(record_at(block, 0)), length);
    change.append(std::span(block).first(before));
    change.append(encode(event.record));
    change.copy(insertion.rest_from, insertion.rest_to);
    change.commit();
    return *place;
  }
}

}  // namespace eventfile
