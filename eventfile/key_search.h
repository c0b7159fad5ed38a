// Where the events of some dates lie in an event file kept in month/day order (order.h),
// found by a binary search over its blocks instead of a pass over every record. Each block
// the search reads is checked whole: its events in order (month-0 records in between pass
// unseen, as the listings pass over them), and in order with every other block read. A
// block of month-0 records alone ends the list; events after it are out of order. When a
// check fails the answer is nothing, and the caller reads the whole file instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "eventfile/record_file.h"

namespace eventfile {

// Date keys (order.h's date_key), both ends included.
struct KeyRange {
  std::int32_t low;
  std::int32_t high;
};

// Record numbers, both ends included.
struct RecordSpan {
  std::int64_t first;
  std::int64_t last;
  friend bool operator==(const RecordSpan&, const RecordSpan&) = default;
};

// A file of up to so many blocks (8 MiB, some 150,000 events) is checked whole, for a
// millisecond or two.
inline constexpr std::int64_t kCheckedWholeBlocks = 32;

// Spans of records 2 to `last` (ascending and apart) that hold every event whose date key
// lies in one of `ranges` (ascending and apart); they may hold other records too. Nothing
// when the blocks read show that the file is not in month/day order. A file of at most
// `checked_whole_up_to` blocks is read whole first.
std::optional<std::vector<RecordSpan>> find_key_ranges(
    RecordFile& file, std::int64_t last, std::span<const KeyRange> ranges,
    std::int64_t checked_whole_up_to = kCheckedWholeBlocks);

}  // namespace eventfile
