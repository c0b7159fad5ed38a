// New events put into an event file's bytes exactly as the add screen's insertion would put
// them there one after another: same places, same bytes, record 1 and everything after the
// first month-0 record carried along as insertion moves them. So the whole import can be
// written as one replacement of the file, yet read as if typed in.
// The merge streams: the old file is read a block at a time and the new one leaves in
// pieces, the old records as ranges to copy, so that memory stays at a few blocks, one
// 32-bit index per new event of an input out of month/day order, and 5 bytes per new event
// of the one date being merged, whatever the size of the file. Files that are no plain sorted
// list (a part record, an empty record 2 before events, events after a month-0 record, an
// order edited by another program) are rare and small, and are merged in memory instead.
#pragma once

#include <cstdint>
#include <functional>
#include <ranges>
#include <span>
#include <type_traits>
#include <vector>

#include "eventfile/event_record.h"
#include "eventfile/file_change.h"
#include "eventfile/record_file.h"

namespace interchange {

// One input's new events in input order, seen through the sequence that holds them (a
// vector, a span, an EventList) without a copy. It refers to that sequence: keep it alive.
class NewEvents {
 public:
  template <typename Sequence>
  requires std::ranges::random_access_range<const Sequence> &&
      std::is_same_v<std::ranges::range_value_t<Sequence>, eventfile::EventRecord>
      NewEvents(const Sequence& events)
      : events_(&events),
        size_(std::ranges::size(events)),
        at_([](const void* all, std::size_t i) -> const eventfile::EventRecord& {
          return (*static_cast<const Sequence*>(all))[i];
        }) {}
  std::size_t size() const { return size_; }
  const eventfile::EventRecord& operator[](std::size_t i) const { return at_(events_, i); }

 private:
  const void* events_;
  std::size_t size_;
  const eventfile::EventRecord& (*at_)(const void*, std::size_t);
};

// The event file as it was before the merge.
class OldFile {
 public:
  virtual ~OldFile() = default;
  virtual std::int64_t length() = 0;
  virtual int block_records() = 0;
  // Whole records from record `first` (from 1) into `bytes`, zeros past the end.
  virtual void read(std::int64_t first, std::span<std::uint8_t> bytes) = 0;
};

// Where the merged file goes, front to back.
class MergeSink {
 public:
  virtual ~MergeSink() = default;
  virtual void append(std::span<const std::uint8_t> bytes) = 0;
  // The old file's bytes from `from` up to `to`, zeros where they lie past its end.
  virtual void copy(std::int64_t from, std::int64_t to) = 0;
};

struct InputCounts {
  int added = 0;
  int duplicates = 0;  // events already in the file, not added again
};

// Told of each event added, by its input and its index there: in month/day order, and among
// events of one date input after input, each input's in its own order.
using EachAdded = std::function<void(std::size_t input, std::size_t index)>;

// The events of every input merged into the file as merging the first input, then the second,
// and so on, would merge them (see merge_sorted), in one pass. The new file goes to `sink`;
// when no event is added nothing goes there, and the file is to stay as it is.
std::vector<InputCounts> merge_events(OldFile& old, std::span<const NewEvents> inputs,
                                      MergeSink& sink, const EachAdded& each_added = {});

// A change of the event file as the merge sees it: the locked file read, the new one written.
class ChangeFiles : public OldFile, public MergeSink {
 public:
  explicit ChangeFiles(eventfile::FileChange& change) : change_(change) {}
  std::int64_t length() override { return change_.old_length(); }
  int block_records() override { return change_.old_file().block_records(); }
  void read(std::int64_t first, std::span<std::uint8_t> bytes) override;
  void append(std::span<const std::uint8_t> bytes) override { change_.append(bytes); }
  void copy(std::int64_t from, std::int64_t to) override { change_.copy(from, to); }

 private:
  eventfile::FileChange& change_;
};

// The event file read without changing it, for a merge that only counts: a missing file
// reads as an empty one. Whatever the merge would write goes nowhere.
class ReadOnlyMerge : public OldFile, public MergeSink {
 public:
  explicit ReadOnlyMerge(eventfile::RecordFile* file) : file_(file) {}
  std::int64_t length() override;
  int block_records() override;
  void read(std::int64_t first, std::span<std::uint8_t> bytes) override;
  void append(std::span<const std::uint8_t>) override {}
  void copy(std::int64_t, std::int64_t) override {}

 private:
  eventfile::RecordFile* file_;
};

// An event file in memory, and the merged bytes gathered.
class BytesFile : public OldFile, public MergeSink {
 public:
  explicit BytesFile(std::span<const std::uint8_t> old,
                     int block_records = eventfile::kDefaultBlockRecords)
      : old_(old), block_records_(block_records) {}
  std::int64_t length() override { return static_cast<std::int64_t>(old_.size()); }
  int block_records() override { return block_records_; }
  void read(std::int64_t first, std::span<std::uint8_t> bytes) override;
  void append(std::span<const std::uint8_t> bytes) override;
  void copy(std::int64_t from, std::int64_t to) override;
  std::vector<std::uint8_t>& merged() { return merged_; }

 private:
  std::span<const std::uint8_t> old_;
  int block_records_;
  std::vector<std::uint8_t> merged_;
};

struct MergeResult {
  std::vector<std::uint8_t> bytes;  // the event file after every insertion
  int added = 0;
  int duplicates = 0;                      // events already in the file, not added again
  std::vector<std::size_t> added_indexes;  // of the events added, into new_events, ascending
};

// The events are added one by one from the last to the first: since the insertion puts a
// new event before the others of its date, events of one date then keep the order they
// have in `new_events`, ahead of those already stored, and an exported file imported into
// an empty one gives its own bytes again. An event is left out when an event record with
// the same month, day, year and 50 description bytes is in the file (any record from
// record 2 on whose month is not 0, as the list screen shows them); two such events within
// `new_events` are both added, as the file they came from held both. New events have months
// from 1 to 12.
MergeResult merge_sorted(std::span<const std::uint8_t> existing, NewEvents new_events);

// One insertion as the add screen makes it, on bytes in memory: for checking merge_sorted
// against, and for the odd files merge_sorted hands to it.
void insert_one(std::vector<std::uint8_t>& file, const eventfile::EventRecord& event);

}  // namespace interchange
