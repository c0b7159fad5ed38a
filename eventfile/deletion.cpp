#include "eventfile/deletion.h"

#include <algorithm>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/conversions.h"
#include "eventfile/file_errors.h"

namespace eventfile {

void remove_record(RecordFile& event_file, float record_number) {
  const std::int64_t last = last_whole_record(event_file);
  const std::int64_t removed = to_record_number(record_number);
  const std::int64_t per_block = event_file.block_records();

  // Blocks from the place up: a stop between two writes leaves one record doubled.
  std::vector<std::uint8_t> block;
  std::array<std::uint8_t, kRecordSize> tail{};
  for (std::int64_t low = removed + 1; low <= last;) {
    const std::int64_t high = std::min(last, low + per_block - 1);
    block.resize(static_cast<std::size_t>(high - low + 1) * kRecordSize);
    read_records(event_file, low, block);
    write_records(event_file, low - 1, block);
    std::copy_n(block.end() - kRecordSize, kRecordSize, tail.begin());
    low = high + 1;
  }
  EventRecord end = decode(tail);
  end.month = 0;
  write_records(event_file, last, encode(end));
  // The screen reports the removal done while the file is still open.
  sync_record_file(event_file);
}

void compact_file(Files& files) {
  if (files.open_files().holds(kEventFileName) || files.open_files().holds(kScratchFileName)) {
    base::raise_error(base::error::kFileAlreadyOpen);
  }
  RecordFile event_file = open_record_file(files, kEventFileName);
  // Replacing a file that may not be written would undo its protection: the rename needs
  // only a writable directory, and the new file would be writable.
  const int refusal = write_refusal(event_file);
  RecordFile scratch = create_scratch_file(files, kScratchFileName, event_file);

  const auto per_block = static_cast<std::size_t>(files.block_records());
  std::vector<std::uint8_t> block(per_block * kRecordSize);
  // Past the end records read as zeros, so the copy stops at the latest just after the end.
  for (std::int64_t first = 1;; first += static_cast<std::int64_t>(per_block)) {
    read_records(event_file, first, block);
    std::size_t count = per_block;
    bool end_found = false;
    for (std::size_t i = 0; i < per_block && !end_found; ++i) {
      if (first + static_cast<std::int64_t>(i) >= 2 && record_month(record_at(block, i)) == 0) {
        count = i + 1;
        end_found = true;
      }
    }
    write_records(scratch, first, std::span(block.data(), count * kRecordSize));
    if (end_found) break;
  }
  close_record_file(scratch);
  close_record_file(event_file);
  if (refusal != 0) {
    // The copy is of no use; if it cannot be removed, the next compaction removes it.
    files.file_system().remove(kScratchFileName);
    raise_file_error(FileOperation::kDelete, refusal);
  }
  replace_file(files, kScratchFileName, kEventFileName);
}

}  // namespace eventfile
