// The command line's calls into the event file layer, kept here so that they change in one
// place: reading the events as the list and delete screens see them (record 2 to the end of
// the file, month-0 records skipped), adding as the add screen does, and deleting with the
// removal and compaction that the delete screen makes. Reading never creates the file.
// Event numbers are the delete screen's: the record number minus 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "eventfile/deletion.h"
#include "eventfile/event_record.h"
#include "eventfile/key_search.h"
#include "eventfile/record_file.h"

namespace commands {

// Every whole record from record 2 on, a block at a time: `first` is the record number of
// the block's first record. Memory stays one block whatever the size of the file.
using EachBlock = std::function<void(std::int64_t first, std::span<const std::uint8_t> block)>;
void for_each_block(eventfile::Files& files, const EachBlock& each);

// each(number, record) for the events of a block that for_each_block gave.
template <typename Each>
void for_each_event_of(std::int64_t first, std::span<const std::uint8_t> block, Each& each) {
  const std::size_t count = block.size() / eventfile::kRecordSize;
  for (std::size_t i = 0; i < count; ++i) {
    const auto bytes = eventfile::record_at(block, i);
    if (eventfile::record_month(bytes) == 0) continue;
    each(first + static_cast<std::int64_t>(i) - 1, eventfile::decode(bytes));
  }
}

// Every event in file order: each(number, record) for the records whose month is not 0.
template <typename Each>
void for_each_event(eventfile::Files& files, Each each) {
  for_each_block(files, [&](std::int64_t first, std::span<const std::uint8_t> block) {
    for_each_event_of(first, block, each);
  });
}

// The event file opened once for a reader that goes through it more than once: every pass
// sees the file as it was when it was opened (a change replaces the file, and this one
// stays open), so that the passes agree. A missing file holds no events.
class EventPasses {
 public:
  explicit EventPasses(eventfile::Files& files);
  void for_each_block(const EachBlock& each);
  template <typename Each>
  void for_each_event(Each each) {
    for_each_block([&](std::int64_t first, std::span<const std::uint8_t> block) {
      for_each_event_of(first, block, each);
    });
  }
  // The passes after this read only records that hold the events whose date keys lie in
  // `ranges`, when the file is found in month/day order (key_search.h); every record else.
  void keep_only(std::span<const eventfile::KeyRange> ranges);
  // How many records a pass reads.
  std::int64_t records() const;
  // Closes the file, raising the close's error; the destructor closes it without a word.
  void close();

 private:
  std::optional<eventfile::RecordFile> file_;
  std::int64_t last_ = 0;  // the last whole record when it was opened
  std::optional<std::vector<eventfile::RecordSpan>> kept_;
};

// The event with delete-screen number `number`, or nullopt when it names none.
std::optional<eventfile::EventRecord> find_event(eventfile::Files& files, std::int64_t number);

// Whether there is an event file: false when it is missing; a refusal for any other reason
// raises its run-time error, as opening it to work would.
bool event_file_exists(eventfile::Files& files);
// The same without raising: true only for a file that opens.
bool event_file_opens(eventfile::FileSystem& file_system);

// `description` is code page 437, 1 to 50 bytes; month 1-12 (the caller checks). The
// result is the new event's number.
std::int64_t add_event(eventfile::Files& files, int month, int day, int year,
                       std::string_view description);

// Removes event `number` if its record still holds `confirmed` (without it, whatever event
// it holds), and compacts the file when the delete screen would, as one change. The caller
// has made sure there is an event file. `removed` receives the event removed.
eventfile::Removal delete_event(eventfile::Files& files, std::int64_t number,
                                const std::optional<eventfile::EventRecord>& confirmed,
                                eventfile::EventRecord& removed);

}  // namespace commands
