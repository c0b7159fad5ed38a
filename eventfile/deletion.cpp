#include "eventfile/deletion.h"

#include <array>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/conversions.h"
#include "eventfile/file_change.h"

namespace eventfile {

Removal remove_record(Files& files, float record_number, const EventRecord& confirmed) {
  const std::int64_t removed = to_record_number(record_number);
  if (removed <= 0) base::raise_error(base::error::kBadRecordNumber);

  FileChange change(files, kEventFileName);
  RecordFile& file = change.old_file();
  const std::int64_t last = last_whole_record(file);
  std::array<std::uint8_t, kRecordSize> bytes;
  if (removed > last) return Removal::events_changed;
  file.read(removed, bytes);
  if (decode(bytes) != confirmed) return Removal::events_changed;

  // Moved in place, the first first, every later record goes one down and the last
  // keeps its old bytes but month 0, or is all zeros when nothing moved.
  std::array<std::uint8_t, kRecordSize> end{};
  if (removed < last) {
    file.read(last, end);
    end[0] = end[1] = 0;
  }
  change.copy(0, (removed - 1) * kRecordSize);
  change.copy(removed * kRecordSize, last * kRecordSize);
  change.append(end);
  change.copy(last * kRecordSize, change.old_length());  // a partial record stays
  change.commit();
  return Removal::removed;
}

void compact_file(Files& files) {
  if (files.open_files().holds(kEventFileName)) {
    base::raise_error(base::error::kFileAlreadyOpen);
  }
  FileChange change(files, kEventFileName);
  RecordFile& file = change.old_file();
  change.copy(0, kRecordSize);
  const auto per_block = static_cast<std::size_t>(file.block_records());
  std::vector<std::uint8_t> block(per_block * kRecordSize);
  // Past the end records read as zeros, so the copy stops at the latest just after the end.
  for (std::int64_t first = 2;; first += static_cast<std::int64_t>(per_block)) {
    file.read(first, block);
    for (std::size_t i = 0; i < per_block; ++i) {
      if (record_month(record_at(block, i)) == 0) {
        change.append(std::span(block).first((i + 1) * kRecordSize));
        change.commit();
        return;
      }
    }
    change.append(block);
  }
}

}  // namespace eventfile
