#include "interchange/export.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/quote.h"
#include "dates/calendar.h"
#include "dates/month_names.h"
#include "eventfile/order.h"
#include "interchange/ical_library.h"
#include "interchange/json_text.h"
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
  if (dates::month_name(r.month).empty()) return {"there is no month " + std::to_string(r.month)};
  if (!dates::is_yearly_date(r.month, r.day)) {
    return {std::string(dates::month_name(r.month)) + " has no day " + std::to_string(r.day)};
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

// "event 4, 4/31 "description": why", the year shown where it is the reason.
std::string warning(std::int64_t number, const EventRecord& r, bool year, std::string_view why) {
  std::string date = std::to_string(r.month) + "/" + std::to_string(r.day);
  if (year) date.append("/").append(std::to_string(r.year));
  return "event " + std::to_string(number) + ", " + date + " \"" +
         base::quoted(description_utf8(eventfile::description_text(r))) + "\": " + std::string(why);
}

// Calls `each` for every event that `refusal` finds nothing against, and reports the others.
// With `this_year`, an event written that starts later is named too: a calendar shows it only
// from then, where Kalendro reminds of it every year.
template <typename Each>
ExportReport for_each_event(const RecordSource& records, Refusal (*refusal)(const EventRecord&),
                            Each each, int this_year = 0) {
  ExportReport report;
  records([&](std::int64_t number, const EventRecord& r) {
    if (r.month == 0) return;
    if (const Refusal refused = refusal(r); !refused.why.empty()) {
      ++report.left_out;
      report.warnings.push_back(warning(number, r, refused.year, refused.why + "; left out"));
      return;
    }
    each(r);
    ++report.written;
    if (this_year > 0 && r.year > this_year) {
      report.warnings.push_back(
          warning(number, r, true, "calendars show it from " + std::to_string(r.year)));
    }
  });
  return report;
}

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

using RecordBytes = std::array<std::uint8_t, eventfile::kRecordSize>;

// Which of identical events an event is, counted in file order, without a count kept for
// every event. In month/day order, the event file's own, identical events share a date, so
// only the events of the date at hand are counted. In any other order (or with very many
// events on one date), first passes find the hashes that more than one event has, a slice of
// the hashes at a time so that memory stays bounded whatever the size, and only events with
// one of those are counted.
class Occurrences {
 public:
  explicit Occurrences(const RecordSource& records) {
    std::optional<std::int32_t> last;
    std::uint64_t events = 0;
    std::uint64_t on_date = 0;
    records([&](std::int64_t, const EventRecord& r) {
      if (r.month == 0) return;
      const std::int32_t date = eventfile::date_key(r);
      if (last && date < *last) ordered_ = false;
      on_date = last && date == *last ? on_date + 1 : 1;
      // A date of more events than that is counted as a file out of order is.
      if (on_date > kCountedOnADate) ordered_ = false;
      last = date;
      ++events;
    });
    if (!ordered_) find_twins(records, events);
  }

  // The occurrence of `r` from 1; `bytes` is its record, `hash` their fnv1a.
  int next(const EventRecord& r, const RecordBytes& bytes, std::uint64_t hash) {
    if (ordered_) {
      if (const std::int32_t date = eventfile::date_key(r); date != date_) {
        counts_.clear();
        date_ = date;
      }
    } else if (!std::binary_search(twins_.begin(), twins_.end(), hash)) {
      return 1;
    }
    return ++counts_[bytes];
  }

 private:
  bool ordered_ = true;
  std::int32_t date_ = 0;             // no date_key of an event is 0
  std::vector<std::uint64_t> twins_;  // sorted
  std::map<RecordBytes, int> counts_;

  static constexpr std::uint64_t kHashesAtOnce = std::uint64_t{1} << 19;  // 4 MiB of them
  static constexpr std::uint64_t kCountedOnADate = 16384;                 // some 2 MiB

  void find_twins(const RecordSource& records, std::uint64_t events) {
    const std::uint64_t slices =
        std::max<std::uint64_t>(1, (events + kHashesAtOnce - 1) / kHashesAtOnce);
    std::vector<std::uint64_t> hashes;
    for (std::uint64_t slice = 0; slice < slices; ++slice) {
      hashes.clear();
      records([&](std::int64_t, const EventRecord& r) {
        if (r.month == 0) return;
        const std::uint64_t hash = fnv1a(eventfile::encode(r));
        if (hash % slices == slice) hashes.push_back(hash);
      });
      std::sort(hashes.begin(), hashes.end());
      for (std::size_t i = 1; i < hashes.size(); ++i) {
        if (hashes[i] == hashes[i - 1] && (twins_.empty() || twins_.back() != hashes[i])) {
          twins_.push_back(hashes[i]);
        }
      }
    }
    std::sort(twins_.begin(), twins_.end());
  }
};

// "0123456789abcdef-2@kalendro" into `uid`; its length.
std::size_t write_uid(std::uint64_t hash, int occurrence, std::array<char, 64>& uid) {
  const int length = std::snprintf(uid.data(), uid.size(), "%016llx-%d@kalendro",
                                   static_cast<unsigned long long>(hash), occurrence);
  return static_cast<std::size_t>(length);
}

struct TextFree {
  const kalendro_ical_calls* calls;
  void operator()(char* text) const { calls->free_text(text); }
};
using ModuleText = std::unique_ptr<char, TextFree>;

ModuleText taken(const kalendro_ical_calls& calls, char* text) {
  if (text == nullptr) throw std::bad_alloc();
  return ModuleText(text, TextFree{&calls});
}

// Every event export_ics writes, with its UID.
template <typename Each>
ExportReport for_each_ics_event(const RecordSource& records, Each each, int this_year = 0) {
  Occurrences occurrences(records);
  std::array<char, 64> uid{};
  return for_each_event(
      records, not_in_icalendar,
      [&](const EventRecord& r) {
        const RecordBytes bytes = eventfile::encode(r);
        const std::uint64_t hash = fnv1a(bytes);
        const std::size_t length = write_uid(hash, occurrences.next(r, bytes, hash), uid);
        each(r, std::string_view(uid.data(), length));
      },
      this_year);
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

std::string_view description_field(const EventRecord& r) {
  return {reinterpret_cast<const char*>(r.description.data()), r.description.size()};
}

// Without the trailing blanks and zero bytes, as description_utf8 leaves it.
std::string_view trimmed(std::string_view cp437) {
  std::size_t end = cp437.size();
  while (end > 0 && (cp437[end - 1] == ' ' || cp437[end - 1] == '\0')) --end;
  return cp437.substr(0, end);
}

}  // namespace

RecordSource records_of(std::span<const EventRecord> records) {
  return [records](const EachRecord& each) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      each(static_cast<std::int64_t>(i) + 1, records[i]);
    }
  };
}

std::string event_uid(const EventRecord& record, int occurrence) {
  std::array<char, 64> uid{};
  return {uid.data(), write_uid(fnv1a(eventfile::encode(record)), occurrence, uid)};
}

IcsFrame ics_frame() {
  const kalendro_ical_calls& ical = ical_module();
  const ModuleText text = taken(ical, ical.calendar_text());
  const std::string_view frame(text.get());
  const std::size_t end = frame.rfind("END:VCALENDAR");
  return {std::string(frame.substr(0, end)), std::string(frame.substr(end))};
}

ExportReport each_ics_event(const RecordSource& records, std::time_t now,
                            std::optional<long> alarm_seconds, const EachIcsEvent& each,
                            bool places, int this_year) {
  const kalendro_ical_calls& ical = ical_module();
  std::array<int, 13 * 32> seen_on{};  // events so far per month and day
  return for_each_ics_event(
      records,
      [&](const EventRecord& r, std::string_view uid) {
        const std::string summary = description_utf8(description_field(r));
        kalendro_ical_out e{};
        e.uid = uid.data();  // ends in the zero write_uid put there
        e.stamp = now;
        e.no_year = r.year == 0;
        e.year = e.no_year ? kNoYearPlaceholder : r.year;
        e.month = r.month;
        e.last_of_february = r.month == 2 && r.day == 29;
        e.day = e.last_of_february ? dates::days_in_month(e.year, 2) : r.day;
        e.summary = summary.c_str();
        e.has_alarm = alarm_seconds.has_value();
        e.alarm_seconds = alarm_seconds.value_or(0);
        if (places) e.place = ++seen_on[static_cast<std::size_t>(r.month * 32 + r.day)];
        const ModuleText text = taken(ical, ical.event_text(&e));
        each(uid, std::string_view(text.get()));
      },
      this_year);
}

ExportReport ics_left_out(const RecordSource& records, int this_year) {
  return for_each_event(
      records, not_in_icalendar, [](const EventRecord&) {}, this_year);
}

ExportReport each_ics_uid(const RecordSource& records,
                          const std::function<void(std::string_view uid)>& each) {
  return for_each_ics_event(records, [&](const EventRecord&, std::string_view uid) { each(uid); });
}

ExportReport export_ics_from(const RecordSource& records, std::time_t now, std::ostream& out,
                             std::optional<long> alarm_seconds, int this_year) {
  // The events are written one at a time between the calendar's own lines, so a large
  // export never holds more than one event's text.
  const IcsFrame frame = ics_frame();
  out << frame.head;
  ExportReport report = each_ics_event(
      records, now, alarm_seconds,
      [&](std::string_view, std::string_view text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
      },
      false, this_year);
  out << frame.tail;
  return report;
}

ExportReport export_csv_from(const RecordSource& records, std::ostream& out) {
  out << "month,day,year,description\r\n";
  return for_each_event(records, unwritable, [&](const EventRecord& r) {
    out << r.month << ',' << r.day << ',';
    if (r.year != 0) out << r.year;
    const std::string description = description_utf8(description_field(r));
    out << ',' << csv_field(csv_text_marked(description) ? "'" + description : description)
        << "\r\n";
  });
}

// Written as dump(2) writes the array of objects, one object at a time.
ExportReport export_json_from(const RecordSource& records, std::ostream& out) {
  const JsonText& escapes = JsonText::table();
  std::string description;
  bool first = true;
  ExportReport report = for_each_event(records, unwritable, [&](const EventRecord& r) {
    out << (first ? "[\n" : ",\n") << "  {\n    \"month\": " << r.month
        << ",\n    \"day\": " << r.day << ",\n    \"year\": ";
    if (r.year != 0) {
      out << r.year;
    } else {
      out << "null";
    }
    description.clear();
    escapes.append(trimmed(description_field(r)), description);
    out << ",\n    \"description\": \"" << description << "\"\n  }";
    first = false;
  });
  out << (first ? "[]\n" : "\n]\n");
  return report;
}

}  // namespace interchange
