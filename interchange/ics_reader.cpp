// Yearly events from iCalendar, read by the iCalendar module. An event becomes a Kalendro
// event when it recurs every year on its start date's month and day (a Gregorian rule of
// FREQ=YEARLY, with at most a BYMONTH and a BYMONTHDAY that agree with that date), or on the
// last day of February, which is how February 29 is written. Other events, cancelled ones
// and rules that ended before today are skipped and counted; an event whose start or rule
// cannot be read is skipped with a note. A rule that ends later is imported, with a note
// that Kalendro repeats it for ever. Changed and excluded occurrences are counted.
// The text is read a line at a time: this reader checks the BEGIN/END structure and hands the
// module each event as the few lines of it that say its date, name and rule, so that neither
// libical nor anything else holds more than one event.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/clock.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "dates/calendar.h"
#include "interchange/export.h"
#include "interchange/ical_library.h"
#include "interchange/logical_lines.h"
#include "interchange/readers.h"
#include "interchange/text.h"
#include "interchange/unfold.h"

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
    const int day = last_of_february ? dates::days_in_month(year, 2) : e.day;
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
    ++read.skipped();
    if (reason != nullptr) ++*reason;
    return std::nullopt;
  };
  if (ev.recurrence_id) {
    ++read.exceptions();  // its own event, which holds the rule, is read on its own
    return std::nullopt;
  }
  if (ev.cancelled) return skip(&read.reasons().cancelled);
  if (ev.fault != nullptr) {
    read.unreadable(ev.fault_line, base::quoted(ev.fault));
    return std::nullopt;
  }
  if (ev.has_rule && !is_gregorian(ev.rscale)) return skip(&read.reasons().not_gregorian);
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
  if (e.month < 1 || e.month > 12 || e.day < 1 || e.day > dates::days_in_month(e.year, e.month)) {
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
  if (ended_before_today(ev, e, options)) return skip(&read.reasons().ended);
  // In Kalendro's own exports, which mark every event without a year, 1604 is a year.
  if ((e.year == kNoYearPlaceholder && !ev.own) || e.year <= 0 || ev.no_year) e.year = 0;
  try {
    require_date(start_line, e.month, e.day, e.year);
  } catch (const BadInput& bad) {
    read.unreadable(bad.line, bad.what());
    return std::nullopt;
  }
  if (ev.count > 0 || ev.has_until) {
    read.notes().push_back({ev.rule_line != 0 ? ev.rule_line : line,
                            "a rule that ends later; Kalendro repeats it every year for ever",
                            false});
  }
  read.exceptions() += ev.exdates;
  e.description = ev.summary != nullptr ? ev.summary : "";
  if (ev.uid != nullptr) e.key = ev.uid;
  return e;
}

std::string_view name_of(std::string_view head) { return head.substr(0, head.find(';')); }

bool holds_nocase(std::string_view text, std::string_view upper_part) {
  for (std::size_t i = 0; i + upper_part.size() <= text.size(); ++i) {
    if (equal_nocase(text.substr(i, upper_part.size()), upper_part)) return true;
  }
  return false;
}

// The properties an event is read from (see the module's event_of), the structure's own,
// and the calendar's PRODID; every other line is only checked, never held. libical's note on
// a line it cannot read names the line's property or parameter, and a note that names
// DTSTART or RRULE costs the event its date: such a line ("UIDDTSTART:...") is read too.
bool kept(std::string_view head) {
  static constexpr std::string_view kNames[] = {"BEGIN",
                                                "END",
                                                "DTSTART",
                                                "RRULE",
                                                "SUMMARY",
                                                "UID",
                                                "STATUS",
                                                "EXDATE",
                                                "RECURRENCE-ID",
                                                "X-KALENDRO-NO-YEAR",
                                                "PRODID",
                                                "X-KALENDRO-PLACE",
                                                "X-NEXTCLOUD-BC-UNKNOWN-YEAR"};
  const std::string_view name = name_of(head);
  for (const std::string_view k : kNames) {
    if (equal_nocase(name, k)) return true;
  }
  return holds_nocase(head, "DTSTART") || holds_nocase(head, "RRULE");
}

// Whether a logical line is NAME[;params]:value (or NAME:value).
bool is_content_line(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-')) {
    ++i;
  }
  return i > 0 && i < line.size() && (line[i] == ':' || line[i] == ';');
}

std::string_view value_of(std::string_view line) {
  const std::size_t colon = colon_of(line);
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// An X-KALENDRO-PLACE value: a whole number from 1, else 0.
int place_of(std::string_view value) {
  int place = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), place);
  return ec == std::errc() && end == value.data() + value.size() && place > 0 ? place : 0;
}

struct EventFree {
  const kalendro_ical_calls* calls;
  void operator()(kalendro_ical_event* e) const { calls->free_event(e); }
};

// One top-level component (a VCALENDAR) being read.
class CalendarReader {
 public:
  CalendarReader(const kalendro_ical_calls& ical, const ImportOptions& options, Entries& read)
      : ical_(ical), options_(options), read_(read) {}

  void line(const LogicalLine& l) {
    const std::string_view text = l.text;
    if (!is_content_line(text)) {
      read_.notes().push_back({l.line, "not an iCalendar line"});
      return;
    }
    const std::string name = upper(text.substr(0, text.find_first_of(";:")));
    const std::string_view value = value_of(text);
    if (name == "BEGIN") {
      begin(l, value);
    } else if (name == "END") {
      end(l, value);
    } else if (open_.empty()) {
      throw BadInput(l.line, "a line outside BEGIN:VCALENDAR ... END:VCALENDAR");
    } else if (!l.too_long.empty()) {
      if (!in_event()) {
        read_.notes().push_back({l.line, l.too_long});
      } else if (too_long_.empty()) {
        too_long_line_ = l.line;
        too_long_ = l.too_long;
      }
    } else if (in_event()) {
      if (l.passed_over) return;
      keep(l);
      if (name == "X-KALENDRO-PLACE") place_ = place_of(value);
    } else if (open_.size() == 1 && name == "PRODID" && !own_) {
      own_ = value.starts_with("-//Kalendro//");
    }
  }

  void finish() {
    if (!open_.empty()) {
      const std::string shown = base::quoted(open_.back().first);
      throw BadInput(open_.back().second, "BEGIN:" + shown + " without END:" + shown);
    }
    if (!any_) throw BadInput(1, "not an iCalendar file libical can read");
  }

 private:
  // An event is read where some program put it: in a calendar, a calendar within one, or
  // after the calendar's end; within any other component it is not one of the calendar's.
  bool in_event() const {
    return !open_.empty() && open_.back().first == "VEVENT" &&
           (open_.size() == 1 || open_[open_.size() - 2].first == "VCALENDAR");
  }

  void begin(const LogicalLine& l, std::string_view value) {
    if (value.empty()) throw BadInput(l.line, "BEGIN without a component name");
    open_bytes_ += value.size() + kLineCost;
    if (open_bytes_ > kMaxComponentBytes) too_much(open_.empty() ? l.line : open_.front().second);
    const std::string component = upper(value);
    if (component == "VCALENDAR" && !open_.empty()) {
      read_.notes().push_back({l.line,
                               "a VCALENDAR inside another; its events are read all the "
                               "same"});
    } else if (component == "VEVENT" && open_.empty()) {
      read_.notes().push_back({l.line,
                               "a VEVENT outside BEGIN:VCALENDAR ... END:VCALENDAR; "
                               "read all the same"});
    } else if (component == "VEVENT" && open_.back().first != "VCALENDAR") {
      ++read_.skipped();
      read_.notes().push_back(
          {l.line, "a VEVENT inside " + base::quoted(open_.back().first) + " left out"});
    }
    open_.emplace_back(component, l.line);
    if (in_event()) keep(l);
  }

  void end(const LogicalLine& l, std::string_view value) {
    const std::string component = upper(value);
    const std::string shown = base::quoted(component);
    bool begun = false;
    for (const auto& o : open_) begun = begun || o.first == component;
    if (!begun) throw BadInput(l.line, "END:" + shown + " without BEGIN:" + shown);
    if (open_.back().first != component) {
      throw BadInput(l.line, "END:" + shown +
                                 " before the END:" + base::quoted(open_.back().first) +
                                 " of line " + std::to_string(open_.back().second));
    }
    if (in_event()) {
      keep(l);
      event();
    }
    open_bytes_ -= open_.back().first.size() + kLineCost;
    open_.pop_back();
    if (open_.empty()) calendar_done();
  }

  void keep(const LogicalLine& l) {
    event_bytes_ += l.text.size() + kLineCost;
    if (equal_nocase(name_of(l.text.substr(0, l.text.find(':'))), "EXDATE")) {
      const std::string_view dates = value_of(l.text);
      event_bytes_ +=
          kDateCost * static_cast<std::size_t>(1 + std::count(dates.begin(), dates.end(), ','));
    }
    if (event_bytes_ > kMaxComponentBytes) too_much(lines_.empty() ? l.line : lines_[0].line);
    lines_.push_back({l.line, l.text});
  }

  [[noreturn]] static void too_much(int line) { throw component_too_long(line); }

  void event() {
    if (!too_long_.empty()) {
      read_.unreadable(too_long_line_, too_long_ + "; its event is left out");
      too_long_.clear();
      lines_.clear();
      event_bytes_ = 0;
      place_ = 0;
      return;
    }
    std::vector<kalendro_ical_line> lines;
    lines.reserve(lines_.size());
    for (const Kept& k : lines_) lines.push_back({k.line, k.text.c_str(), k.text.size()});
    const std::unique_ptr<kalendro_ical_event, EventFree> ev(
        ical_.parse_event(lines.data(), lines.size(), own_.value_or(false)), EventFree{&ical_});
    if (!ev) throw BadInput(lines_[0].line, "out of memory");
    lines_.clear();
    event_bytes_ = 0;
    const int place = place_;
    place_ = 0;
    const std::optional<Entry> e = yearly_event(*ev, options_, read_);
    if (!e) return;
    const std::optional<std::size_t> index = read_.add(*e);
    if (index && own_.value_or(false) && place > 0) read_.place(place);
    // Read before the calendar's PRODID: 1604 is a year only if that says Kalendro.
    if (index && !own_ && ev->year == kNoYearPlaceholder && !ev->no_year && e->year == 0) {
      placeholders_.push_back(*index);
    }
  }

  void calendar_done() {
    if (own_.value_or(false)) {
      for (const std::size_t i : placeholders_) read_.event(i).year = kNoYearPlaceholder;
    }
    placeholders_.clear();
    own_.reset();
    any_ = true;
  }

  struct Kept {
    int line;
    std::string text;
  };

  const kalendro_ical_calls& ical_;
  const ImportOptions& options_;
  Entries& read_;
  std::vector<std::pair<std::string, int>> open_;  // components open, with their lines
  std::size_t open_bytes_ = 0;
  std::vector<Kept> lines_;  // of the event open
  std::size_t event_bytes_ = 0;
  std::optional<bool> own_;                // the calendar's first PRODID, once read
  std::vector<std::size_t> placeholders_;  // events of 1604 read before it
  int place_ = 0;                          // the event open's X-KALENDRO-PLACE
  int too_long_line_ = 0;                  // the event open's first line past a limit
  std::string too_long_;
  bool any_ = false;
};

}  // namespace

void read_ics(InputText& in, const ImportOptions& options, Entries& read) {
  const std::string reason = ical_module_error();
  if (!reason.empty()) throw BadInput(0, reason);
  CalendarReader calendar(ical_module(), options, read);
  LogicalLines lines(in, {.keep = kept, .mend_utf8 = true}, read.notes());
  for (LogicalLine l; lines.next(l);) calendar.line(l);
  calendar.finish();
}

}  // namespace interchange
