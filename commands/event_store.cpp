/*
 * Gives the commands their access to the event file: passes over its blocks, a lookup of one
 * event, two probes, and the calls that add and delete. A pass goes through EventPasses, which
 * opens the file once, fixes its last record, may be narrowed to key ranges, and hands blocks to a
 * callback until it is closed. find_event, add_event and delete_event shift by one between event
 * and record numbers, so that their callers deal in event numbers.
 */
#include "commands/event_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <vector>

#include "eventfile/file_errors.h"
#include "eventfile/insertion.h"
#include "eventfile/pager.h"

namespace commands {

namespace {

using eventfile::kRecordSize;

eventfile::EventRecord record_at(eventfile::RecordFile& file, std::int64_t record) {
  std::array<std::uint8_t, kRecordSize> bytes{};
  file.read(record, bytes);
  return eventfile::decode(bytes);
}

// The event file opened for reading and closed again: the errno of the first refusal, with
// the operation it came from, or 0.
int probe_event_file(eventfile::FileSystem& fs, eventfile::FileOperation& operation) {
  operation = eventfile::FileOperation::open;
  const eventfile::SysResult probe =
      fs.open(eventfile::kEventFileName, {.access = eventfile::Access::read_only});
  if (!probe.ok()) return probe.error;
  operation = eventfile::FileOperation::close;
  return fs.close(static_cast<int>(probe.value)).error;
}

// The event file for reading, or nothing when there is none: a listing must not leave an
// empty file behind in every directory it is asked about.
std::optional<eventfile::RecordFile> open_existing(eventfile::Files& files) {
  return eventfile::RecordFile::open_if_present(files, eventfile::kEventFileName);
}

// Records `first` to `last` (record numbers), block by block, zero-filled past the end.
template <typename Each>
void read_blocks(eventfile::RecordFile& file, std::int64_t first, std::int64_t last, Each each) {
  const std::int64_t block = file.block_records();
  // Must come before the size is worked out: first 2 and last 0 would give -1 records, a huge
  // number once cast to size_t.
  if (last < first) return;
  // Left unset: every byte is read into, or zeroed past the end, before it is looked at.
  const auto room = static_cast<std::size_t>(std::min(block, last - first + 1) * kRecordSize);
  const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[room]);
  // With blocks of 100, records 2 to 250 are read from 2, 102 and 202, the last time only 49 of
  // them.
  for (std::int64_t start = first; start <= last; start += block) {
    const std::int64_t count = std::min(block, last - start + 1);
    const std::span<std::uint8_t> part(bytes.get(), static_cast<std::size_t>(count * kRecordSize));
    file.read_uncached(start, part);
    // The next block overwrites these bytes, so a callback must copy what it wants to keep.
    each(start, std::span<const std::uint8_t>(part));
  }
}

}  // namespace

void for_each_block(eventfile::Files& files, const EachBlock& each) {
  EventPasses passes(files);
  passes.for_each_block(each);
  passes.close();
}

EventPasses::EventPasses(eventfile::Files& files) : file_(open_existing(files)) {
  if (file_) last_ = eventfile::last_whole_record(*file_);
}

void EventPasses::for_each_block(const EachBlock& each) {
  if (!file_) return;
  // Without a value, kept_ means every record from 2 on; a value that holds no spans means that
  // nothing is read.
  if (!kept_) {
    read_blocks(*file_, 2, last_, each);
    return;
  }
  for (const eventfile::RecordSpan& span : *kept_) read_blocks(*file_, span.first, span.last, each);
}

std::int64_t EventPasses::records() const {
  if (!file_) return 0;
  // Record 1 is not part of a pass, so a last record of 10 makes 9, and an empty file 0 instead of
  // -1.
  if (!kept_) return std::max<std::int64_t>(last_ - 1, 0);
  std::int64_t count = 0;
  for (const eventfile::RecordSpan& span : *kept_) count += span.last - span.first + 1;
  return count;
}

// Searches the file up to last_ afresh and replaces any earlier choice, so a second call does not
// narrow the first one's result.
void EventPasses::keep_only(std::span<const eventfile::KeyRange> ranges) {
  if (file_) kept_ = eventfile::find_key_ranges(*file_, last_, ranges);
}

void EventPasses::close() {
  if (file_) eventfile::close_record_file(*file_);
  // Reached only when the close raised nothing; from then on a pass reads nothing, records() is 0
  // and another close does nothing.
  file_.reset();
}

std::optional<eventfile::EventRecord> find_event(eventfile::Files& files, std::int64_t number) {
  std::optional<eventfile::RecordFile> file = open_existing(files);
  if (!file) return std::nullopt;
  std::optional<eventfile::EventRecord> found;
  // Event 1 is record 2: with 10 whole records the highest number found is 9, or less if
  // kLastVisitedRecord is lower.
  if (number >= 1 && number + 1 <= std::min<std::int64_t>(eventfile::last_whole_record(*file),
                                                          eventfile::kLastVisitedRecord)) {
    const eventfile::EventRecord record = record_at(*file, number + 1);
    if (record.month != 0) found = record;
  }
  eventfile::close_record_file(*file);
  return found;
}

bool event_file_exists(eventfile::Files& files) {
  eventfile::FileOperation operation{};
  const int error = probe_event_file(files.file_system(), operation);
  // Only the open's ENOENT means a missing file; the same errno from the close is raised like the
  // rest.
  if (error == ENOENT && operation == eventfile::FileOperation::open) return false;
  if (error != 0) eventfile::raise_file_error(operation, error, eventfile::kEventFileName);
  return true;
}

bool event_file_opens(eventfile::FileSystem& file_system) {
  eventfile::FileOperation operation{};
  return probe_event_file(file_system, operation) == 0;
}

std::int64_t add_event(eventfile::Files& files, int month, int day, int year,
                       std::string_view description) {
  return eventfile::insert_sorted(files, static_cast<std::int16_t>(month),
                                  static_cast<std::int16_t>(day), static_cast<std::int16_t>(year),
                                  description) -
         1;
}

eventfile::Removal delete_event(eventfile::Files& files, std::int64_t number,
                                const std::optional<eventfile::EventRecord>& confirmed,
                                eventfile::EventRecord& removed) {
  return eventfile::remove_as_delete_screen(files, number + 1, confirmed, &removed);
}

}  // namespace commands
