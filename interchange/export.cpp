#include "interchange/export.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

#include "base/clock.h"
#include "base/quote.h"
#include "interchange/dates.h"
#include "interchange/ical_library.h"
#include "interchange/text.h"

namespace interchange {

using eventfile::EventRecord;

namespace {

// Why an event cannot be written, and whether its year is the reason.
struct Refusal {
  std::string why;  // empty: it can be written
  bool year = false;
};

Refusal unwritable(const EventRecord& r) {
  if (month_name(r.month).empty()) return {"there is no month " + std::to_string(r.month)};
  if (!is_yearly_date(r.month, r.day)) {
    return {std::string(month_name(r.month)) + " has no day " + std::to_string(r.day)};
  }
  if (r.month == 2 && r.day == 29 && r.year != 0 && !base::is_leap_year(r.year)) {
    return {"February " + std::to_string(r.year) + " has no day 29", true};
  }
  return {};
}

// iCalendar dates have four digits, and Kalendro's year 0 is no year.
Refusal not_in_icalendar(const EventRecord& r) {
  if (r.year < 0 || r.year > 9999) return {"iCalendar has no year " + std::to_string(r.year), true};
  return unwritable(r);
}

// Calls `each` for every event that `refusal` finds nothing against, and reports the others.
ExportReport for_each_event(std::span<const EventRecord> records,
                            Refusal (*refusal)(const EventRecord&),
                            const std::function<void(const EventRecord&)>& each) {
  ExportReport report;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const EventRecord& r = records[i];
    if (r.month == 0) continue;
    if (const Refusal refused = refusal(r); !refused.why.empty()) {
      ++report.left_out;
      std::string date = std::to_string(r.month) + "/" + std::to_string(r.day);
      if (refused.year) date.append("/").append(std::to_string(r.year));
      report.warnings.push_back("event " + std::to_string(i + 1) + ", " + date + " \"" +
                                base::quoted(description_utf8(eventfile::description_text(r))) +
                                "\": " + refused.why + "; left out");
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

struct TextFree {
  const kalendro_ical_calls* calls;
  void operator()(char* text) const { calls->free_text(text); }
};

std::string taken(const kalendro_ical_calls& calls, char* text) {
  if (text == nullptr) throw std::bad_alloc();
  const std::unique_ptr<char, TextFree> owned(text, TextFree{&calls});
  return text;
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

ExportReport export_ics(std::span<const EventRecord> records, std::time_t now, std::ostream& out,
                        std::optional<long> alarm_seconds) {
  const kalendro_ical_calls& ical = ical_module();
  // The events are written one at a time between the calendar's own lines, so a large
  // export never holds more than one event's text.
  const std::string frame = taken(ical, ical.calendar_text());
  const std::size_t end = frame.rfind("END:VCALENDAR");
  out << frame.substr(0, end);

  std::map<std::array<std::uint8_t, eventfile::kRecordSize>, int> seen;
  ExportReport report = for_each_event(records, not_in_icalendar, [&](const EventRecord& r) {
    const int occurrence = ++seen[eventfile::encode(r)];
    const std::string uid = event_uid(r, occurrence);
    const std::string summary = description_utf8(eventfile::description_text(r));
    kalendro_ical_out e{};
    e.uid = uid.c_str();
    e.stamp = now;
    e.no_year = r.year == 0;
    e.year = e.no_year ? kNoYearPlaceholder : r.year;
    e.month = r.month;
    e.last_of_february = r.month == 2 && r.day == 29;
    e.day = e.last_of_february ? days_in_month(2, e.year) : r.day;
    e.summary = summary.c_str();
    e.has_alarm = alarm_seconds.has_value();
    e.alarm_seconds = alarm_seconds.value_or(0);
    out << taken(ical, ical.event_text(&e));
  });
  out << frame.substr(end);
  return report;
}

ExportReport export_csv(std::span<const EventRecord> records, std::ostream& out) {
  out << "month,day,year,description\r\n";
  return for_each_event(records, unwritable, [&](const EventRecord& r) {
    out << r.month << ',' << r.day << ',';
    if (r.year != 0) out << r.year;
    out << ',' << csv_field(description_utf8(eventfile::description_text(r))) << "\r\n";
  });
}

ExportReport export_json(std::span<const EventRecord> records, std::ostream& out) {
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  ExportReport report = for_each_event(records, unwritable, [&](const EventRecord& r) {
    nlohmann::ordered_json e;
    e["month"] = r.month;
    e["day"] = r.day;
    e["year"] = r.year != 0 ? nlohmann::ordered_json(r.year) : nlohmann::ordered_json();
    e["description"] = description_utf8(eventfile::description_text(r));
    events.push_back(std::move(e));
  });
  out << events.dump(2) << '\n';
  return report;
}

}  // namespace interchange
