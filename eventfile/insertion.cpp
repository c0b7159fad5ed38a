#include "eventfile/insertion.h"

#include <algorithm>
#include <vector>

#include "eventfile/conversions.h"

namespace eventfile {

namespace {

struct Place {
  std::int64_t number = 2;
  bool list_empty = false;  // record 2 holds no event: write there and move nothing
};

// The first record before which the event belongs: a later month, the same month with a
// day at least as large (the typed day, unrounded), or the first month-0 record.
Place find_place(RecordFile& file, std::int16_t month, float day) {
  const auto per_block = static_cast<std::size_t>(file.block_records());
  std::vector<std::uint8_t> block(per_block * kRecordSize);
  for (std::int64_t first = 2;; first += static_cast<std::int64_t>(per_block)) {
    const std::size_t present = read_records(file, first, block);
    for (std::size_t i = 0; i < per_block; ++i) {
      const std::int64_t n = first + static_cast<std::int64_t>(i);
      const EventRecord record = decode(record_at(block, i));
      if (n == 2 && record.month == 0) return {2, true};
      if (month == record.month) {
        if (static_cast<float>(record.day) >= day) return {n};
      } else if (month < record.month || record.month == 0) {
        return {n};
      }
      // Past the end every record reads as zeros, so only a new event of month 0 (which the
      // caller never passes) with a positive day could get here: it goes right after the
      // last record rather than scan forever.
      if (i * kRecordSize >= present) return {n};
    }
  }
}

// Moves records place .. last one towards the end. The last record goes first and alone:
// that write extends the file, the one that may run out of space, and a short write there
// tears only a copy. The rest moves in whole blocks from the last block down, each read
// whole before its shifted copy is written, so between two writes every record is present.
// The limit: a block write cut short inside the file (an I/O error, or a file system that
// needs new space to overwrite, copy-on-write or a hole) overwrites records whose copies
// are not yet written, and loses one or two of them; moving one record per write would not.
void make_room(RecordFile& file, std::int64_t place) {
  const std::int64_t last = last_whole_record(file);
  if (last < place) return;
  std::vector<std::uint8_t> block(kRecordSize);
  read_records(file, last, block);
  write_records(file, last + 1, block);
  const std::int64_t per_block = file.block_records();
  for (std::int64_t high = last - 1; high >= place;) {
    const std::int64_t low = std::max(place, high - per_block + 1);
    block.resize(static_cast<std::size_t>(high - low + 1) * kRecordSize);
    read_records(file, low, block);
    write_records(file, low + 1, block);
    high = low - 1;
  }
}

}  // namespace

void insert_sorted(Files& files, float month, float day, float year, std::string_view description) {
  RecordFile file = open_record_file(files, kEventFileName);
  EventRecord event;
  event.month = to_int16(month);
  event.day = to_int16(day);
  event.year = to_int16(year);
  event.description = description_field(description);

  const Place place = find_place(file, event.month, day);
  if (!place.list_empty) make_room(file, place.number);
  write_records(file, place.number, encode(event));
  close_record_file(file);
}

}  // namespace eventfile
