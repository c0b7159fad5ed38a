// Yearly events from iCalendar, read by the iCalendar module. An event becomes a Kalendro
// event when it recurs every year on its start date's month and day (a rule of FREQ=YEARLY,
// with at most a BYMONTH and a BYMONTHDAY that agree with that date), or on the last day of
// February, which is how February 29 is written. Other events are skipped and counted.

#include <memory>
#include <optional>
#include <string>

#include "base/quote.h"
#include "interchange/dates.h"
#include "interchange/export.h"
#include "interchange/ical_library.h"
#include "interchange/readers.h"

namespace interchange {

namespace {

// The event, or nothing when it does not recur on one date each year.
std::optional<Entry> yearly_event(const kalendro_ical_event& ev) {
  const int line = ev.line;
  if (ev.fault != nullptr) throw BadInput(line, "in this event: " + base::quoted(ev.fault));
  if (!ev.has_rule || !ev.yearly) return std::nullopt;
  if (!ev.has_start) throw BadInput(line, "a yearly event without a start date");
  if (!ev.start_read) throw BadInput(line, "a start date that cannot be read");
  Entry e;
  e.line = line;
  e.month = ev.month;
  e.day = ev.day;
  e.year = ev.year;
  if (e.month < 1 || e.month > 12 || e.day < 1 || e.day > days_in_month(e.month, e.year)) {
    throw BadInput(line, "the start date " + std::to_string(e.year) + "-" +
                             std::to_string(e.month) + "-" + std::to_string(e.day) +
                             " does not exist");
  }
  if (ev.by_month == 2 && ev.by_month_day == -1) {
    // February's last day is February 29 only from a year that has one.
    if (!ev.no_year && ev.year > 0 && !is_leap_year(ev.year)) return std::nullopt;
    e.day = 29;
  } else if ((ev.by_month != 0 && ev.by_month != ev.month) ||
             (ev.by_month_day != 0 && ev.by_month_day != ev.day)) {
    return std::nullopt;
  }
  // In Kalendro's own exports, which mark every event without a year, 1604 is a year.
  if ((e.year == kNoYearPlaceholder && !ev.own) || e.year <= 0 || ev.no_year) e.year = 0;
  require_date(line, e.month, e.day, e.year);
  e.description = ev.summary != nullptr ? ev.summary : "";
  return e;
}

struct CalendarFree {
  const kalendro_ical_calls* calls;
  void operator()(kalendro_ical_calendar* c) const { calls->free_calendar(c); }
};

}  // namespace

Entries read_ics(std::string_view text) {
  const std::string reason = ical_module_error();
  if (!reason.empty()) throw BadInput(0, reason);
  const kalendro_ical_calls& ical = ical_module();
  const std::unique_ptr<kalendro_ical_calendar, CalendarFree> calendar(
      ical.parse(text.data(), text.size()), CalendarFree{&ical});
  if (calendar->error != nullptr) throw BadInput(calendar->error_line, calendar->error);
  Entries read;
  for (std::size_t i = 0; i < calendar->count; ++i) {
    if (std::optional<Entry> e = yearly_event(calendar->events[i])) {
      read.entries.push_back(std::move(*e));
    } else {
      ++read.skipped;
    }
  }
  return read;
}

}  // namespace interchange
