// Yearly events from iCalendar, read by the iCalendar module. An event becomes a Kalendro
// event when it recurs every year on its start date's month and day (a Gregorian rule of
// FREQ=YEARLY, with at most a BYMONTH and a BYMONTHDAY that agree with that date), or on the
// last day of February, which is how February 29 is written. Other events, cancelled ones
// and rules that ended before today are skipped and counted; an event whose start or rule
// cannot be read is skipped with a note. A rule that ends later is imported, with a note
// that Kalendro repeats it for ever. Changed and excluded occurrences are counted.

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "base/clock.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "interchange/dates.h"
#include "interchange/export.h"
#include "interchange/ical_library.h"
#include "interchange/readers.h"
#include "interchange/text.h"

namespace interchange {

namespace {

bool is_gregorian(const char* rscale) {
  if (rscale == nullptr) return true;
  std::string name = rscale;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name == "GREGORIAN";
}

// Whether the rule's last occurrence (COUNT or UNTIL) lies before today. February 29 from a
// rule without BYMONTHDAY=-1 occurs only in leap years.
bool ended_before_today(const kalendro_ical_event& ev, const Entry& e, const ImportOptions& today) {
  if (ev.count <= 0 && !ev.has_until) return false;
  const bool last_of_february = ev.by_month == 2 && ev.by_month_day == -1;
  const bool leap_years_only = e.month == 2 && e.day == 29 && !last_of_february;
  const auto now = std::make_tuple(today.year, today.month, today.day);
  const auto until = std::make_tuple(ev.until_year, ev.until_month, ev.until_day);
  int occurrences = 0;
  for (int year = ev.year;; ++year) {
    if (leap_years_only && !base::is_leap_year(year)) continue;
    const int day = last_of_february ? days_in_month(2, year) : e.day;
    const auto date = std::make_tuple(year, e.month, day);
    if (ev.has_until && date > until) return true;
    if (date >= now) return false;
    if (ev.count > 0 && ++occurrences == ev.count) return true;
  }
}

// The event, or nothing when it gives none (counted in `read`).
std::optional<Entry> yearly_event(const kalendro_ical_event& ev, const ImportOptions& options,
                                  Entries& read) {
  const int line = ev.line;
  const int start_line = ev.start_line != 0 ? ev.start_line : line;
  const auto skip = [&](int* reason) {
    ++read.skipped;
    if (reason != nullptr) ++*reason;
    return std::nullopt;
  };
  if (ev.recurrence_id) {
    ++read.exceptions;  // its own event, which holds the rule, is read on its own
    return std::nullopt;
  }
  if (ev.cancelled) return skip(&read.reasons.cancelled);
  if (ev.fault != nullptr) {
    read.unreadable(ev.fault_line, base::quoted(ev.fault));
    return std::nullopt;
  }
  if (ev.has_rule && !is_gregorian(ev.rscale)) return skip(&read.reasons.not_gregorian);
  if (!ev.has_rule || !ev.yearly) return skip(nullptr);
  if (!ev.has_start) {
    read.unreadable(line, "a yearly event without a start date");
    return std::nullopt;
  }
  if (!ev.start_read) {
    read.unreadable(start_line, "a start date that cannot be read");
    return std::nullopt;
  }
  Entry e;
  e.line = line;
  e.month = ev.month;
  e.day = ev.day;
  e.year = ev.year;
  if (e.month < 1 || e.month > 12 || e.day < 1 || e.day > days_in_month(e.month, e.year)) {
    read.unreadable(start_line, "the start date " + std::to_string(e.year) + "-" +
                                    std::to_string(e.month) + "-" + std::to_string(e.day) +
                                    " does not exist");
    return std::nullopt;
  }
  if (ev.by_month == 2 && ev.by_month_day == -1) {
    // February's last day is February 29 only from a year that has one.
    if (!ev.no_year && ev.year > 0 && !base::is_leap_year(ev.year)) return skip(nullptr);
    e.day = 29;
  } else if ((ev.by_month != 0 && ev.by_month != ev.month) ||
             (ev.by_month_day != 0 && ev.by_month_day != ev.day)) {
    return skip(nullptr);
  }
  if (ended_before_today(ev, e, options)) return skip(&read.reasons.ended);
  // In Kalendro's own exports, which mark every event without a year, 1604 is a year.
  if ((e.year == kNoYearPlaceholder && !ev.own) || e.year <= 0 || ev.no_year) e.year = 0;
  try {
    require_date(start_line, e.month, e.day, e.year);
  } catch (const BadInput& bad) {
    read.unreadable(bad.line, bad.what());
    return std::nullopt;
  }
  if (ev.count > 0 || ev.has_until) {
    read.notes.push_back({ev.rule_line != 0 ? ev.rule_line : line,
                          "a rule that ends later; Kalendro repeats it every year for ever",
                          false});
  }
  read.exceptions += ev.exdates;
  e.description = ev.summary != nullptr ? ev.summary : "";
  if (ev.uid != nullptr) e.key = ev.uid;
  return e;
}

// Every malformed UTF-8 sequence replaced, one note per line that had one: libical would take
// them as they are, and a property Kalendro does not use must not cost the file.
std::string valid_text(std::string_view text, Entries& read) {
  std::string out;
  std::size_t done = 0;  // of `text`
  int last_line = 0;
  LineCounter lines(text);
  while (const auto bad = base::utf8_error(text.substr(done))) {
    const std::size_t at = done + *bad;
    if (const int line = lines.line_of(at); line != last_line) {
      read.notes.push_back({line, "invalid UTF-8"});
      last_line = line;
    }
    out.append(text.substr(done, at - done)).append("\xEF\xBF\xBD");
    done = at + base::decode_utf8(text.substr(at)).length;
  }
  if (done == 0) return std::string(text);
  return out.append(text.substr(done));
}

struct CalendarFree {
  const kalendro_ical_calls* calls;
  void operator()(kalendro_ical_calendar* c) const { calls->free_calendar(c); }
};

}  // namespace

Entries read_ics(std::string_view text, const ImportOptions& options) {
  const std::string reason = ical_module_error();
  if (!reason.empty()) throw BadInput(0, reason);
  const kalendro_ical_calls& ical = ical_module();
  Entries read;
  const std::string valid = valid_text(text, read);
  const std::unique_ptr<kalendro_ical_calendar, CalendarFree> calendar(
      ical.parse(valid.data(), valid.size()), CalendarFree{&ical});
  if (calendar->error != nullptr) throw BadInput(calendar->error_line, calendar->error);
  for (std::size_t i = 0; i < calendar->note_count; ++i) {
    read.notes.push_back({calendar->notes[i].line, calendar->notes[i].what});
  }
  for (std::size_t i = 0; i < calendar->count; ++i) {
    if (std::optional<Entry> e = yearly_event(calendar->events[i], options, read)) {
      read.entries.push_back(std::move(*e));
    }
  }
  return read;
}

}  // namespace interchange
