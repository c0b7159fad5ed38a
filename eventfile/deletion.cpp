#include "eventfile/deletion.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/file_change.h"
#include "eventfile/pager.h"

namespace eventfile {

namespace {

// The bytes of a removal done in place: the records after the removed one move one down, the
// first first; the last keeps its old bytes but month 0, or is all zeros when nothing moved;
// a part record after it stays. `last_record` is the old last whole record.
template <typename Sink>
void lay_out_removal(Sink& sink, std::int64_t removed, std::int64_t last, std::int64_t length,
                     std::array<std::uint8_t, kRecordSize> last_record) {
  std::array<std::uint8_t, kRecordSize> end{};
  if (removed < last) {
    end = last_record;
    end[0] = end[1] = 0;
  }
  sink.copy(0, (removed - 1) * kRecordSize);
  sink.copy(removed * kRecordSize, last * kRecordSize);
  sink.append(end);
  sink.copy(last * kRecordSize, length);
}

// A removal laid out from the old file's bytes in memory into a change, cut after `room` bytes.
struct ImageSink {
  std::span<const std::uint8_t> old;
  FileChange& change;
  std::int64_t room;
  std::size_t piece;  // bytes handed over at a time, so the change holds about a block

  void append(std::span<const std::uint8_t> bytes) {
    bytes = bytes.first(std::min(bytes.size(), static_cast<std::size_t>(room)));
    room -= static_cast<std::int64_t>(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      change.append(bytes.subspan(at, std::min(piece, bytes.size() - at)));
    }
  }
  void copy(std::int64_t from, std::int64_t to) {
    append(old.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
  }
};

}  // namespace

Removal remove_record(Files& files, std::int64_t removed, const EventRecord& confirmed) {
  if (removed <= 0) base::raise_error(base::error::kBadRecordNumber);

  FileChange change(files, kEventFileName);
  RecordFile& file = change.old_file();
  const std::int64_t last = last_whole_record(file);
  std::array<std::uint8_t, kRecordSize> bytes;
  if (removed > last) return Removal::events_changed;
  file.read(removed, bytes);
  if (decode(bytes) != confirmed) return Removal::events_changed;
  file.read(last, bytes);
  lay_out_removal(change, removed, last, change.old_length(), bytes);
  change.commit();
  return Removal::removed;
}

Removal remove_as_delete_screen(Files& files, std::int64_t removed,
                                const std::optional<EventRecord>& confirmed) {
  if (removed <= 0) base::raise_error(base::error::kBadRecordNumber);

  FileChange change(files, kEventFileName);
  const std::int64_t length = change.old_length();
  const std::int64_t last = length / kRecordSize;
  const Removal refused = confirmed ? Removal::events_changed : Removal::no_event;
  const bool listed = removed >= 2 && removed <= std::min(last, kLastVisitedRecord);
  if (confirmed ? removed > last : !listed) return refused;
  // Whole records and the one after the last, zero-filled as the screen reads them.
  std::vector<std::uint8_t> old(static_cast<std::size_t>(last + 1) * kRecordSize);
  change.old_file().read(1, old);
  const auto record = [&](std::int64_t n) {
    return record_at(old, static_cast<std::size_t>(n - 1));
  };
  if (confirmed ? decode(record(removed)) != *confirmed : record_month(record(removed)) == 0) {
    return refused;
  }
  const auto month = [&](std::int64_t n) { return n <= last + 1 ? record_month(record(n)) : 0; };

  std::int64_t room = length;
  if (delete_screen_compacts(removed, last, month)) {
    // Up to the first month-0 record after the removal: at the latest the last record.
    std::int64_t end = 2;
    while (end < last && month(end < removed ? end : end + 1) != 0) ++end;
    room = end * kRecordSize;
  }
  std::array<std::uint8_t, kRecordSize> last_record;
  std::copy_n(record(last).begin(), kRecordSize, last_record.begin());
  ImageSink sink{std::span(old).first(static_cast<std::size_t>(length)), change, room,
                 static_cast<std::size_t>(files.block_records()) * kRecordSize};
  lay_out_removal(sink, removed, last, length, last_record);
  change.commit();
  return Removal::removed;
}

void compact_file(Files& files) {
  if (files.open_files().holds(kEventFileName) || files.open_files().holds(kScratchFileName)) {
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
