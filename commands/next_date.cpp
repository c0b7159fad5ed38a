/*
 * Works out the next yearly date of each month and day once, seen from one reference date, and
 * answers for an event by table lookup. due_events builds such a table, passes over the events
 * once, keeps those near enough and sorts them by days left.
 */
#include "commands/next_date.h"

#include <algorithm>

#include "commands/calendar.h"
#include "commands/event_store.h"

namespace commands {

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
  // A day above 31 shares the entry of day 31: month 3, day 40 reads table_[2][30].
  const Entry& entry = table_[record.month - 1][std::min<int>(record.day, 31) - 1];
  NextDate next{entry.date, entry.days, std::nullopt};
  // 1990 and a next date in 2027 give 37; the event's own year gives 0.
  if (record.year != 0 && entry.date.year >= record.year) next.age = entry.date.year - record.year;
  return next;
}

std::vector<DueEvent> due_events(eventfile::Files& files, const base::Date& from, int days) {
  const NextDates next_dates(from);
  std::vector<DueEvent> due;
  for_each_event(files, [&](std::int64_t number, const eventfile::EventRecord& record) {
    const std::optional<NextDate> next = next_dates.of(record);
    if (next && next->days_until <= days) due.push_back({*next, number, record});
  });
  // Stable, so events on the same day keep the order for_each_event gave them.
  std::stable_sort(due.begin(), due.end(), [](const DueEvent& a, const DueEvent& b) {
    return a.next.days_until < b.next.days_until;
  });
  return due;
}

}  // namespace commands
