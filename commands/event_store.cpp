#include "commands/event_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "eventfile/deletion.h"
#include "eventfile/file_errors.h"
#include "eventfile/insertion.h"

namespace commands {

namespace {

using eventfile::kRecordSize;

constexpr int kEventsPerPage = 15;
// The screens count records in single precision, which holds every whole number up to here.
constexpr std::int64_t kLastReachableRecord = 16777215;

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
  if (!event_file_exists(files)) return std::nullopt;
  return eventfile::open_record_file(files, eventfile::kEventFileName);
}

// Records `first` to `last` (record numbers), block by block, zero-filled past the end.
template <typename Each>
void read_blocks(eventfile::RecordFile& file, std::int64_t first, std::int64_t last, Each each) {
  const std::int64_t block = file.block_records();
  std::vector<std::uint8_t> bytes;
  for (std::int64_t start = first; start <= last; start += block) {
    const std::int64_t count = std::min(block, last - start + 1);
    bytes.resize(static_cast<std::size_t>(count * kRecordSize));
    file.read(start, bytes);
    each(start, std::span<const std::uint8_t>(bytes));
  }
}

}  // namespace

bool DeleteScreenWalk::next_month(std::int16_t month) {
  // `month` is the look-ahead: it decides the pause after the event in `record_`.
  if (month_ != 0) {
    ++page_count_;
    if (page_count_ == kEventsPerPage || month == 0) {
      if (record_ >= target_) {
        compacts_ = month == 0;
        return true;
      }
      page_count_ = 0;
    }
  }
  month_ = month;
  ++record_;
  return false;
}

void for_each_block(eventfile::Files& files, const EachBlock& each) {
  std::optional<eventfile::RecordFile> file = open_existing(files);
  if (!file) return;
  read_blocks(*file, 2, eventfile::last_whole_record(*file), each);
  eventfile::close_record_file(*file);
}

std::vector<std::uint8_t> file_bytes(eventfile::RecordFile& file, std::int64_t length) {
  const std::int64_t records = (length + kRecordSize - 1) / kRecordSize;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(records * kRecordSize));
  if (records > 0) file.read(1, bytes);
  bytes.resize(static_cast<std::size_t>(length));
  return bytes;
}

std::vector<std::uint8_t> event_file_bytes(eventfile::Files& files) {
  std::optional<eventfile::RecordFile> file = open_existing(files);
  if (!file) return {};
  std::vector<std::uint8_t> bytes = file_bytes(*file, file->status().size);
  eventfile::close_record_file(*file);
  return bytes;
}

std::optional<eventfile::EventRecord> find_event(eventfile::Files& files, std::int64_t number) {
  std::optional<eventfile::RecordFile> file = open_existing(files);
  if (!file) return std::nullopt;
  std::optional<eventfile::EventRecord> found;
  if (number >= 1 && number + 1 <= std::min<std::int64_t>(eventfile::last_whole_record(*file),
                                                          kLastReachableRecord)) {
    const eventfile::EventRecord record = record_at(*file, number + 1);
    if (record.month != 0) found = record;
  }
  eventfile::close_record_file(*file);
  return found;
}

bool event_file_exists(eventfile::Files& files) {
  eventfile::FileOperation operation{};
  const int error = probe_event_file(files.file_system(), operation);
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
  return eventfile::insert_sorted(files, static_cast<float>(month), static_cast<float>(day),
                                  static_cast<float>(year), description) -
         1;
}

bool delete_event(eventfile::Files& files, std::int64_t number,
                  const eventfile::EventRecord& confirmed) {
  const std::int64_t target = number + 1;
  // Whether the screen would compact is read without the lock, as the screen's own listing
  // reads; the removal checks the confirmed record again under the lock.
  DeleteScreenWalk walk(target);
  {
    eventfile::RecordFile file = eventfile::open_record_file(files, eventfile::kEventFileName);
    const std::int64_t last = eventfile::last_whole_record(file);
    if (target > last) {
      eventfile::close_record_file(file);
      return false;
    }
    bool known = false;
    // One record past the last: its zeros end the listing as the screen's look-ahead does.
    read_blocks(file, 2, last + 1, [&](std::int64_t, std::span<const std::uint8_t> block) {
      for (std::size_t i = 0; !known && i < block.size() / kRecordSize; ++i) {
        known = walk.next_month(eventfile::record_month(eventfile::record_at(block, i)));
      }
    });
    eventfile::close_record_file(file);
  }
  if (eventfile::remove_record(files, static_cast<float>(target), confirmed) !=
      eventfile::Removal::removed) {
    return false;
  }
  if (walk.compacts()) eventfile::compact_file(files);
  return true;
}

}  // namespace commands
