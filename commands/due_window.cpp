#include "commands/due_window.h"

#include <limits>

#include "eventfile/order.h"

namespace commands {

namespace {

std::int32_t key_of(int month, int day) {
  eventfile::EventRecord record;
  record.month = static_cast<std::int16_t>(month);
  record.day = static_cast<std::int16_t>(day);
  return eventfile::date_key(record);
}

}  // namespace

std::optional<std::vector<eventfile::KeyRange>> due_key_ranges(const DueOn& due) {
  std::vector<eventfile::KeyRange> ranges;
  bool every = true;
  bool open = false;  // the last range still grows
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      if (!due(month, day)) {
        every = false;
        open = false;
        continue;
      }
      // Day 31 stands for every later day too, which falls on the month's last day.
      const std::int32_t high =
          key_of(month, day < 31 ? day : std::numeric_limits<std::int16_t>::max());
      // A range that runs on into the next month takes in that month's days below 1 as well:
      // never due, they only cost their reading.
      if (open) {
        ranges.back().high = high;
      } else {
        ranges.push_back({key_of(month, day), high});
        open = true;
      }
    }
  }
  if (every) return std::nullopt;
  return ranges;
}

}  // namespace commands
