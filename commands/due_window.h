// The date keys (eventfile/order.h) of the events that can be due in a window of days, so
// that a listing reads only their part of a file in month/day order (eventfile/key_search.h)
// instead of every record. Whether an event is due depends on its month and day alone, and
// a day past 31 is due when day 31 is; days below 1 and months outside 1-12 never are.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "eventfile/key_search.h"

namespace commands {

// The ranges, ascending and apart, that hold every month and day for which `due(month, day)`
// holds (asked for months 1-12, days 1-31); nothing when it holds for all of them, as the
// whole file is then the window.
using DueOn = std::function<bool(int month, int day)>;
std::optional<std::vector<eventfile::KeyRange>> due_key_ranges(const DueOn& due);

}  // namespace commands
