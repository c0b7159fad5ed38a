// Yearly events from iCalendar, parsed by libical. An event becomes a Kalendro event when it
// recurs every year on its start date's month and day (a rule of FREQ=YEARLY, with at most
// a BYMONTH and a BYMONTHDAY that agree with that date), or on the last day of February,
// which is how February 29 is written. Other events are skipped and counted. Lines are
// checked here first, since libical says where nothing went wrong.

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "base/quote.h"
#include "interchange/export.h"
#include "interchange/ical_library.h"
#include "interchange/readers.h"

namespace interchange {

namespace {

struct IcalFree {
  void operator()(icalcomponent* c) const { ical().icalcomponent_free(c); }
};

struct EventLines {
  int line = 0;                        // BEGIN:VEVENT
  std::optional<std::string> summary;  // the event's own SUMMARY, unfolded and unescaped
};

std::string unescape(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char next = v[++i];
      out.push_back(next == 'n' || next == 'N' ? '\n' : next);
    } else {
      out.push_back(v[i]);
    }
  }
  return out;
}

std::string_view value_of(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return line.substr(i + 1);
  }
  return {};
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

struct Logical {
  int line;
  std::string text;
};

// The lines unfolded. Every line that is not a continuation must be NAME[;params]:value.
std::vector<Logical> unfold(std::string_view text) {
  std::vector<Logical> lines;
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    ++number;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      if (!lines.empty()) lines.back().text.append(line.substr(1));
      continue;
    }
    if (line.empty()) continue;
    std::size_t i = 0;
    while (i < line.size() &&
           (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-')) {
      ++i;
    }
    if (i == 0 || i == line.size() || (line[i] != ':' && line[i] != ';')) {
      throw BadInput(number, "not an iCalendar line");
    }
    lines.push_back({number, std::string(line)});
  }
  return lines;
}

// Checks that BEGIN and END pair up (libical would mend the file and say so on standard
// error) and returns where each event begins, for the messages, and its SUMMARY as
// written: libical's parser drops the blanks a value starts with, which a description may
// have.
std::vector<EventLines> check_lines(std::string_view text) {
  std::vector<EventLines> events;
  std::vector<std::pair<std::string, int>> open;  // components open, with their lines
  for (const Logical& l : unfold(text)) {
    const std::string name = upper(l.text.substr(0, l.text.find_first_of(";:")));
    const std::string_view value = value_of(l.text);
    if (name == "BEGIN") {
      if (value.empty()) throw BadInput(l.line, "BEGIN without a component name");
      open.emplace_back(upper(value), l.line);
      if (open.size() == 2 && open.back().first == "VEVENT") events.push_back({l.line, {}});
    } else if (name == "END") {
      const std::string component = upper(value);
      const std::string shown = base::quoted(component);
      if (std::none_of(open.begin(), open.end(),
                       [&](const auto& o) { return o.first == component; })) {
        throw BadInput(l.line, "END:" + shown + " without BEGIN:" + shown);
      }
      if (open.back().first != component) {
        throw BadInput(l.line, "END:" + shown +
                                   " before the END:" + base::quoted(open.back().first) +
                                   " of line " + std::to_string(open.back().second));
      }
      open.pop_back();
    } else if (name == "SUMMARY" && open.size() == 2 && open.back().first == "VEVENT" &&
               !events.empty() && !events.back().summary) {
      events.back().summary = unescape(value);
    }
  }
  if (!open.empty()) {
    const std::string shown = base::quoted(open.back().first);
    throw BadInput(open.back().second, "BEGIN:" + shown + " without END:" + shown);
  }
  return events;
}

bool only(const short* list, int value) {
  return list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool empty(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

bool has_x(icalcomponent* ev, std::string_view name) {
  for (icalproperty* p = ical().icalcomponent_get_first_property(ev, ICAL_X_PROPERTY); p;
       p = ical().icalcomponent_get_next_property(ev, ICAL_X_PROPERTY)) {
    const char* x = ical().icalproperty_get_x_name(p);
    if (x && name == x) return true;
  }
  return false;
}

bool omits_year(icalproperty* start) {
  for (icalparameter* p = ical().icalproperty_get_first_parameter(start, ICAL_X_PARAMETER); p;
       p = ical().icalproperty_get_next_parameter(start, ICAL_X_PARAMETER)) {
    const char* x = ical().icalparameter_get_xname(p);
    if (x && std::string_view(x) == "X-APPLE-OMIT-YEAR") return true;
  }
  return false;
}

// The event, or nothing when it does not recur on one date each year.
// `own`: the calendar is Kalendro's export, which marks an event without a year itself, so
// that 1604 there is a year like any other.
std::optional<Entry> yearly_event(icalcomponent* ev, const EventLines& lines, bool own) {
  const int line = lines.line;
  // libical drops a line it cannot read and leaves a note; one about the two lines that
  // make the date is a fault, others (an empty SUMMARY) cost nothing.
  for (icalproperty* err = ical().icalcomponent_get_first_property(ev, ICAL_XLICERROR_PROPERTY);
       err; err = ical().icalcomponent_get_next_property(ev, ICAL_XLICERROR_PROPERTY)) {
    const std::string_view what =
        ical().icalproperty_get_xlicerror(err) ? ical().icalproperty_get_xlicerror(err) : "";
    if (what.find("RRULE") != std::string_view::npos ||
        what.find("DTSTART") != std::string_view::npos) {
      throw BadInput(line, "in this event: " + base::quoted(what.substr(0, what.find(". "))));
    }
  }
  icalproperty* rrule = ical().icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
  if (!rrule) return std::nullopt;
  const icalrecurrencetype rule = ical().icalproperty_get_rrule(rrule);
  if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval != 1 || !empty(rule.by_day) ||
      !empty(rule.by_year_day) || !empty(rule.by_week_no) || !empty(rule.by_set_pos)) {
    return std::nullopt;
  }
  icalproperty* start = ical().icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
  if (!start) throw BadInput(line, "a yearly event without a start date");
  const icaltimetype t = ical().icalproperty_get_dtstart(start);
  if (ical().icaltime_is_null_time(t)) throw BadInput(line, "a start date that cannot be read");
  Entry e;
  e.line = line;
  e.month = t.month;
  e.day = t.day;
  e.year = t.year;
  if (only(rule.by_month, 2) && only(rule.by_month_day, -1)) {
    e.day = 29;
  } else if ((!empty(rule.by_month) && !only(rule.by_month, t.month)) ||
             (!empty(rule.by_month_day) && !only(rule.by_month_day, t.day))) {
    return std::nullopt;
  }
  if (e.month < 1 || e.month > 12 || e.day < 1 || e.day > 31 ||
      e.day > (e.month == 2 && e.day == 29 ? 29 : ical().icaltime_days_in_month(e.month, e.year))) {
    throw BadInput(line, "the start date " + std::to_string(e.year) + "-" +
                             std::to_string(e.month) + "-" + std::to_string(e.day) +
                             " does not exist");
  }
  if ((e.year == kNoYearPlaceholder && !own) || e.year <= 0 || has_x(ev, "X-KALENDRO-NO-YEAR") ||
      omits_year(start)) {
    e.year = 0;
  }
  require_date(line, e.month, e.day, e.year);
  const char* summary = ical().icalcomponent_get_summary(ev);
  e.description = summary ? summary : "";
  if (lines.summary && lines.summary->ends_with(e.description) &&
      lines.summary->find_first_not_of(' ') == lines.summary->size() - e.description.size()) {
    e.description = *lines.summary;
  }
  return e;
}

}  // namespace

Entries read_ics(std::string_view text) {
  const std::vector<EventLines> event_lines = check_lines(text);
  if (ical_library() == nullptr) throw BadInput(0, ical_library_error());
  ical().icalerror_set_errors_are_fatal(0);
  const std::string copy(text);
  std::unique_ptr<icalcomponent, IcalFree> root(ical().icalparser_parse_string(copy.c_str()));
  if (!root) throw BadInput(1, "not an iCalendar file libical can read");
  Entries read;
  std::size_t index = 0;
  const auto each_calendar = [&](icalcomponent* cal) {
    icalproperty* prodid = ical().icalcomponent_get_first_property(cal, ICAL_PRODID_PROPERTY);
    const char* producer = prodid ? ical().icalproperty_get_prodid(prodid) : nullptr;
    const bool own = producer && std::string_view(producer).starts_with("-//Kalendro//");
    for (icalcomponent* ev = ical().icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
         ev; ev = ical().icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT), ++index) {
      const EventLines lines = index < event_lines.size() ? event_lines[index] : EventLines{1, {}};
      if (std::optional<Entry> e = yearly_event(ev, lines, own)) {
        read.entries.push_back(std::move(*e));
      } else {
        ++read.skipped;
      }
    }
  };
  if (ical().icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
    for (icalcomponent* cal =
             ical().icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT);
         cal; cal = ical().icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
      each_calendar(cal);
    }
  } else {
    each_calendar(root.get());
  }
  return read;
}

}  // namespace interchange
