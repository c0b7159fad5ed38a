#include "dates/next_date.h"

#include <algorithm>

#include "dates/calendar.h"

namespace dates {

NextDates::NextDates(const base::Date& from) {
  const std::int64_t start = day_number(from);
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= 31; ++day) {
      const base::Date next = *next_yearly_date(month, day, from);
      table_[month - 1][day - 1] = {next, static_cast<int>(day_number(next) - start)};
    }
  }
}

std::optional<NextDate> NextDates::of(const eventfile::EventRecord& record) const {
  if (record.month < 1 || record.month > 12 || record.day < 1) return std::nullopt;
  const Entry& entry = table_[record.month - 1][std::min<int>(record.day, 31) - 1];
  NextDate next{entry.date, entry.days, std::nullopt};
  if (record.year != 0 && entry.date.year >= record.year) next.age = entry.date.year - record.year;
  return next;
}

}  // namespace dates
