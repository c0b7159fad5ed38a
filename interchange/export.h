// Kalendro's events written for other programs: iCalendar (through libical), CSV and JSON.
// The input is the records from record 2 on, in file order, taken as they are read: an
// exporter holds one event at a time (and, for iCalendar, the counts of identical events). A
// month-0 record is no event and is passed over, and an event on a day no month has (April
// 31, day 0, day 45, month 13, February 29 of a common year) is left out with a warning
// naming it, as is, in iCalendar, a year that its four digits cannot hold (below 1 or above
// 9999). A year of 0 is no year; CSV and JSON carry every other year as it is.
// Descriptions are written as UTF-8 without their trailing blanks. Nothing here reads a
// clock: the export time is an input.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eventfile/event_record.h"
#include "interchange/year_marker.h"

namespace interchange {

// The year written for an event that has none, and read back as "no year": 1604. Contact
// programs already write it for a birthday without a year and show no age for it; it is a
// leap year, so February 29 can start there; it lies after the Gregorian reform and after
// 1601, where Windows' file times begin, so readers' date arithmetic takes it; and no one
// alive was born then, so no reader shows it as a birth year. Years that readers might
// take for one (1900, 1970) or refuse (0, 1) were the alternatives. (year_marker.h holds it.)

struct ExportReport {
  int written = 0;
  int left_out = 0;
  // One per event left out, e.g. "event 4, 4/31: ...", and, in iCalendar given this year,
  // one per event whose first year is later ("calendars show it from 2099").
  std::vector<std::string> warnings;
};

// The records to export, handed to `each` one at a time in file order with their numbers
// (the delete screen's: record 2 is event 1). An exporter may go through them more than
// once, so that it never holds them all: each pass must give the same records.
using EachRecord = std::function<void(std::int64_t number, const eventfile::EventRecord&)>;
using RecordSource = std::function<void(const EachRecord&)>;

// records[i] as event i + 1.
RecordSource records_of(std::span<const eventfile::EventRecord> records);

// One VCALENDAR; per event one all-day VEVENT recurring yearly from its first occurrence,
// with a UID made from the event's fields (and, for identical events, their order), so it
// stays the same from one export to the next. February 29 recurs on the last day of
// February; one without a year starts in kNoYearPlaceholder, its DTSTART marked so for other
// programs (X-APPLE-OMIT-YEAR) and for Kalendro (X-KALENDRO-NO-YEAR). `now` (UTC) becomes
// every DTSTAMP. With `alarm_seconds`, each event has a display alarm that far from the start
// of its day (negative: before). Throws std::runtime_error, before writing anything, when
// the iCalendar module cannot be loaded. `this_year` (0: none) names the events that start
// after it.
ExportReport export_ics_from(const RecordSource& records, std::time_t now, std::ostream& out,
                             std::optional<long> alarm_seconds = std::nullopt, int this_year = 0);

// The calendar's own lines export_ics writes around its events.
struct IcsFrame {
  std::string head;  // BEGIN:VCALENDAR to the last line before the first event
  std::string tail;  // END:VCALENDAR
};
IcsFrame ics_frame();

// The events of export_ics one at a time, each with its UID and its text (BEGIN:VEVENT to
// END:VEVENT); the text holds until `each` returns. With `places`, each event says its place
// among the events of its date (X-KALENDRO-PLACE), which a folder of one file per event
// cannot tell by its order.
using EachIcsEvent = std::function<void(std::string_view uid, std::string_view text)>;
ExportReport each_ics_event(const RecordSource& records, std::time_t now,
                            std::optional<long> alarm_seconds, const EachIcsEvent& each,
                            bool places = false, int this_year = 0);
// What export_ics leaves out or names, in one pass that makes neither UIDs nor text.
ExportReport ics_left_out(const RecordSource& records, int this_year = 0);
// Only their UIDs, in the same order, without building any text.
ExportReport each_ics_uid(const RecordSource& records,
                          const std::function<void(std::string_view uid)>& each);

// RFC 4180: a header "month,day,year,description", CRLF line ends, fields quoted when they
// need it; the year is empty when there is none.
ExportReport export_csv_from(const RecordSource& records, std::ostream& out);

// An array of {"month", "day", "year" (null when none), "description"} objects, as
// nlohmann-json's dump(2) writes it.
ExportReport export_json_from(const RecordSource& records, std::ostream& out);

// The same for records in memory, records[i] as event i + 1.
inline ExportReport export_ics(std::span<const eventfile::EventRecord> records, std::time_t now,
                               std::ostream& out,
                               std::optional<long> alarm_seconds = std::nullopt) {
  return export_ics_from(records_of(records), now, out, alarm_seconds);
}
inline ExportReport export_csv(std::span<const eventfile::EventRecord> records, std::ostream& out) {
  return export_csv_from(records_of(records), out);
}
inline ExportReport export_json(std::span<const eventfile::EventRecord> records,
                                std::ostream& out) {
  return export_json_from(records_of(records), out);
}

// The UID export_ics gives the `occurrence`-th (from 1) of identical events.
std::string event_uid(const eventfile::EventRecord& record, int occurrence);

}  // namespace interchange
