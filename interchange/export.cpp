#include "interchange/export.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "base/quote.h"
#include "interchange/dates.h"
#include "interchange/ical_library.h"
#include "interchange/text.h"

namespace interchange {

using eventfile::EventRecord;

namespace {

// Calls `each` for every event that has a date, and reports the others.
ExportReport for_each_event(std::span<const EventRecord> records,
                            const std::function<void(const EventRecord&)>& each) {
  ExportReport report;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const EventRecord& r = records[i];
    if (r.month == 0) continue;
    if (!is_yearly_date(r.month, r.day)) {
      ++report.left_out;
      std::string why = month_name(r.month).empty() ? "there is no month " + std::to_string(r.month)
                                                    : std::string(month_name(r.month)) +
                                                          " has no day " + std::to_string(r.day);
      report.warnings.push_back("event " + std::to_string(i + 1) + ", " + std::to_string(r.month) +
                                "/" + std::to_string(r.day) + " \"" +
                                base::quoted(description_utf8(eventfile::description_text(r))) +
                                "\": " + why + "; left out");
      continue;
    }
    each(r);
    ++report.written;
  }
  return report;
}

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

struct IcalFree {
  void operator()(icalcomponent* c) const { ical().icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, IcalFree>;

std::string ical_text(icalcomponent* c) {
  char* text = ical().icalcomponent_as_ical_string_r(c);
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

icaltimetype date_of(int year, int month, int day) {
  icaltimetype t = ical().icaltime_null_date();
  t.year = year;
  t.month = month;
  t.day = day;
  return t;
}

Component vevent(const EventRecord& r, const std::string& uid, const icaltimetype& stamp) {
  Component ev(ical().icalcomponent_new(ICAL_VEVENT_COMPONENT));
  const bool no_year = r.year <= 0;
  const int year = no_year ? kNoYearPlaceholder : r.year;
  const bool feb29 = r.month == 2 && r.day == 29;
  const int day = feb29 ? days_in_month(2, year) : r.day;
  ical().icalcomponent_add_property(ev.get(), ical().icalproperty_new_uid(uid.c_str()));
  ical().icalcomponent_add_property(ev.get(), ical().icalproperty_new_dtstamp(stamp));
  ical().icalcomponent_add_property(ev.get(),
                                    ical().icalproperty_new_dtstart(date_of(year, r.month, day)));
  icalrecurrencetype rule;
  ical().icalrecurrencetype_clear(&rule);
  rule.freq = ICAL_YEARLY_RECURRENCE;
  if (feb29) {
    rule.by_month[0] = 2;
    rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
    rule.by_month_day[0] = -1;
    rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
  }
  ical().icalcomponent_add_property(ev.get(), ical().icalproperty_new_rrule(rule));
  const std::string summary = description_utf8(eventfile::description_text(r));
  // libical refuses to read back an empty SUMMARY; an event without one reads as blank.
  if (!summary.empty()) {
    ical().icalcomponent_add_property(ev.get(), ical().icalproperty_new_summary(summary.c_str()));
  }
  ical().icalcomponent_add_property(ev.get(),
                                    ical().icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  if (no_year) {
    // For our own import; other readers see the placeholder year alone.
    icalproperty* mark = ical().icalproperty_new_x("TRUE");
    ical().icalproperty_set_x_name(mark, "X-KALENDRO-NO-YEAR");
    ical().icalcomponent_add_property(ev.get(), mark);
  }
  return ev;
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos && (text.empty() || text[0] != ' ')) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string event_uid(const EventRecord& record, int occurrence) {
  const auto bytes = eventfile::encode(record);
  char uid[64];
  std::snprintf(uid, sizeof uid, "%016llx-%d@kalendro",
                static_cast<unsigned long long>(fnv1a(bytes)), occurrence);
  return uid;
}

ExportReport export_ics(std::span<const EventRecord> records, std::time_t now, std::ostream& out) {
  if (ical_library() == nullptr) throw std::runtime_error(ical_library_error());
  Component cal(ical().icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  ical().icalcomponent_add_property(cal.get(),
                                    ical().icalproperty_new_prodid("-//Kalendro//Kalendro//EN"));
  ical().icalcomponent_add_property(cal.get(), ical().icalproperty_new_version("2.0"));
  // The events are serialised one at a time between the calendar's own lines, so a large
  // export never holds more than one event's text.
  const std::string frame = ical_text(cal.get());
  const std::size_t end = frame.rfind("END:VCALENDAR");
  out << frame.substr(0, end);

  const icaltimetype stamp =
      ical().icaltime_from_timet_with_zone(now, 0, ical().icaltimezone_get_utc_timezone());
  std::map<std::array<std::uint8_t, eventfile::kRecordSize>, int> seen;
  ExportReport report = for_each_event(records, [&](const EventRecord& r) {
    const int occurrence = ++seen[eventfile::encode(r)];
    const Component ev = vevent(r, event_uid(r, occurrence), stamp);
    out << ical_text(ev.get());
  });
  out << frame.substr(end);
  return report;
}

ExportReport export_csv(std::span<const EventRecord> records, std::ostream& out) {
  out << "month,day,year,description\r\n";
  return for_each_event(records, [&](const EventRecord& r) {
    out << r.month << ',' << r.day << ',';
    if (r.year > 0) out << r.year;
    out << ',' << csv_field(description_utf8(eventfile::description_text(r))) << "\r\n";
  });
}

ExportReport export_json(std::span<const EventRecord> records, std::ostream& out) {
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  ExportReport report = for_each_event(records, [&](const EventRecord& r) {
    nlohmann::ordered_json e;
    e["month"] = r.month;
    e["day"] = r.day;
    e["year"] = r.year > 0 ? nlohmann::ordered_json(r.year) : nlohmann::ordered_json();
    e["description"] = description_utf8(eventfile::description_text(r));
    events.push_back(std::move(e));
  });
  out << events.dump(2) << '\n';
  return report;
}

}  // namespace interchange
