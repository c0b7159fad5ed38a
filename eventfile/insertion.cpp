#include "eventfile/insertion.h"

#include <optional>
#include <vector>

#include "eventfile/conversions.h"
#include "eventfile/file_change.h"
#include "eventfile/order.h"

namespace eventfile {

// One pass: the records before the place are copied as they are scanned, then the event,
// then the rest of the records moved one place on. The file written is what moving the
// records in place, the last first, would leave, to the byte.
void insert_sorted(Files& files, float month, float day, float year, std::string_view description) {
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
    // Past the end every record reads as zeros, so only a new event of month 0 (which the
    // caller never passes) with a positive day could go on past it: it goes right after
    // the last record rather than scan forever.
    const auto whole = (present + kRecordSize - 1) / kRecordSize * kRecordSize;
    std::optional<std::int64_t> place =
        place_in(std::span(block).first(whole), first, event.month, day);
    if (!place && whole < block.size())
      place = first + static_cast<std::int64_t>(whole / kRecordSize);
    if (!place) {
      change.append(block);
      continue;
    }
    const auto before = static_cast<std::size_t>(*place - first) * kRecordSize;
    const Insertion insertion = insertion_at(*place, record_month(record_at(block, 0)), length);
    change.append(std::span(block).first(before));
    change.append(encode(event));
    change.copy(insertion.rest_from, insertion.rest_to);
    change.commit();
    return;
  }
}

}  // namespace eventfile
