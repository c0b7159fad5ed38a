#include "eventfile/deletion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/file_change.h"
#include "eventfile/pager.h"

namespace eventfile {

namespace {

using Record = std::array<std::uint8_t, kRecordSize>;

// The last record after a removal done in place: the old last one with month 0, or all
// zeros when nothing moved.
Record end_of_removal(RecordFile& old, std::int64_t removed, std::int64_t last) {
  Record end{};
  if (removed < last) {
    old.read(last, end);
    end[0] = end[1] = 0;
  }
  return end;
}

// The rest of a removal done in place, from old record `from` on: the records after the
// removed one move one down, the first first, then the new last record; a part record
// after it stays.
void write_removal_from(FileChange& change, std::int64_t from, std::int64_t removed,
                        std::int64_t last) {
  if (from < removed) change.copy((from - 1) * kRecordSize, (removed - 1) * kRecordSize);
  change.copy((std::max(from, removed + 1) - 1) * kRecordSize, last * kRecordSize);
  change.append(end_of_removal(change.old_file(), removed, last));
  change.copy(last * kRecordSize, change.old_length());
}

}  // namespace

Removal remove_record(Files& files, std::int64_t removed, const EventRecord& confirmed) {
  if (removed <= 0) base::raise_error(base::error::kBadRecordNumber);

  FileChange change(files, kEventFileName);
  RecordFile& file = change.old_file();
  const std::int64_t last = last_whole_record(file);
  Record bytes;
  if (removed > last) return Removal::events_changed;
  file.read(removed, bytes);
  if (decode(bytes) != confirmed) return Removal::events_changed;
  write_removal_from(change, 1, removed, last);
  change.commit();
  return Removal::removed;
}

// One pass over the old file, record by record through its block cache, so that each block
// is read once: the screen's walk decides on the compaction while the records are written.
// The compacted file ends with the first month-0 record after the removal; when that comes
// before the walk has decided (a month-0 record before the removed one), the writing waits
// there, and goes on from there if the screen turns out not to compact.
Removal remove_as_delete_screen(Files& files, std::int64_t removed,
                                const std::optional<EventRecord>& confirmed,
                                EventRecord* removed_record) {
  if (removed <= 0) base::raise_error(base::error::kBadRecordNumber);

  FileChange change(files, kEventFileName);
  RecordFile& old = change.old_file();
  const std::int64_t last = last_whole_record(old);
  const Removal refused = confirmed ? Removal::events_changed : Removal::no_event;
  const bool listed = removed >= 2 && removed <= std::min(last, kLastVisitedRecord);
  if (confirmed ? removed > last : !listed) return refused;

  DeleteScreenEnd screen_end(removed, last);
  std::optional<bool> compacts;
  bool ended = false;     // the first month-0 record after the removal is written
  std::int64_t from = 2;  // the first old record not yet written
  Record record;
  Record end{};  // the removal's last record: the old last one with month 0, or zeros
  old.read(1, record);
  change.append(record);
  old.read(2, record);
  for (std::int64_t n = 2; n <= last && !(compacts && (ended || !*compacts)); ++n) {
    // Only the scratch copy is written before the check: given up, the change leaves no trace.
    if (n == removed && (confirmed ? decode(record) != *confirmed : record_month(record) == 0)) {
      return refused;
    }
    if (n == removed && removed_record) *removed_record = decode(record);
    if (n == last && removed < last) {
      end = record;
      end[0] = end[1] = 0;
    }
    Record next;
    old.read(n + 1, next);
    if (!compacts) compacts = screen_end.next(record_month(record), record_month(next));
    if (n != removed && !ended) {
      change.append(record);
      from = n + 1;
      ended = record_month(record) == 0;
    }
    record = next;
  }
  if (!compacts.value_or(true)) {
    write_removal_from(change, from, removed, last);
  } else if (!ended) {
    change.append(end);  // the removal's own month-0 record ends the compacted file
  }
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
