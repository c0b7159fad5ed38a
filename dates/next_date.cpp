#include "dates/next_date.h"

#include <algorithm>

#include "dates/calendar.h"

namespace dates {

NextDates::NextDates(const base::Date& from) {
  // next_yearly_date's answer for every month and day, without its two day numbers a day:
  // within a month the day number grows by one a day, so one number a month and year does.
  const std::int64_t start = day_number(from);
  for (int month = 1; month <= 12; ++month) {
    const int years[] = {from.year, from.year + 1};
    std::int64_t firsts[2];
    int lengths[2];
    for (int i = 0; i < 2; ++i) {
      firsts[i] = day_number({years[i], month, 1});
      lengths[i] = days_in_month(years[i], month);
    }
    for (int day = 1; day <= 31; ++day) {
      int i = 0;
      if (firsts[0] + std::min(day, lengths[0]) - 1 < start) i = 1;
      const int shown = std::min(day, lengths[i]);
      table_[month - 1][day - 1] = {{years[i], month, shown},
                                    static_cast<int>(firsts[i] + shown - 1 - start)};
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
