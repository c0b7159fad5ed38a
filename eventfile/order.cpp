/*
 * Compares a new event with stored records, finds the first one it precedes, and turns that place
 * into the byte range to keep behind it.
 */
#include "eventfile/order.h"

#include <algorithm>

namespace eventfile {

bool goes_before(const EventRecord& stored, std::int16_t month, std::int32_t least_day) {
  // A typed 4.5 arrives as 5, so a stored 4 stays ahead of it.
  if (month == stored.month) return stored.day >= least_day;
  return month < stored.month || stored.month == 0;
}

std::optional<std::int64_t> place_in(std::span<const std::uint8_t> block, std::int64_t first,
                                     std::int16_t month, std::int32_t least_day) {
  for (std::size_t i = 0; i < block.size() / kRecordSize; ++i) {
    if (goes_before(decode(record_at(block, i)), month, least_day)) {
      return first + static_cast<std::int64_t>(i);
    }
  }
  return std::nullopt;
}

Insertion insertion_at(std::int64_t place, std::int16_t month_of_record_2, std::int64_t length) {
  if (place == 2 && month_of_record_2 == 0) {
    return {place, std::min<std::int64_t>(2 * kRecordSize, length), length};
  }
  // A part record after the last whole one is covered by the records moved.
  const std::int64_t moved_to = length / kRecordSize * kRecordSize;
  // With three whole records and a part, place 4 yields an empty range, so the part is not kept.
  return {place, std::min((place - 1) * kRecordSize, moved_to), moved_to};
}

}  // namespace eventfile
