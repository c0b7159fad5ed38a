// Kalendro's events written for other programs: iCalendar (through libical), CSV and JSON.
// The input is the records from record 2 on, in file order (records[i] is event i + 1, as
// the delete screen numbers it); a month-0 record is no event and is passed over, and an
// event on a day no month has (April 31, day 0, day 45, month 13, February 29 of a common
// year) is left out with a warning naming it, as is, in iCalendar, a year that its four
// digits cannot hold (below 1 or above 9999). A year of 0 is no year; CSV and JSON carry
// every other year as it is.
// Descriptions are written as UTF-8 without their trailing blanks. Nothing here reads a
// clock: the export time is an input.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "eventfile/event_record.h"

namespace interchange {

// The year written for an event that has none, and read back as "no year": 1604. Contact
// programs already write it for a birthday without a year and show no age for it; it is a
// leap year, so February 29 can start there; it lies after the Gregorian reform and after
// 1601, where Windows' file times begin, so readers' date arithmetic takes it; and no one
// alive was born then, so no reader shows it as a birth year. Years that readers might
// take for one (1900, 1970) or refuse (0, 1) were the alternatives.
inline constexpr int kNoYearPlaceholder = 1604;

struct ExportReport {
  int written = 0;
  int left_out = 0;
  std::vector<std::string> warnings;  // one per event left out, e.g. "event 4, 4/31: ..."
};

// One VCALENDAR; per event one all-day VEVENT recurring yearly from its first occurrence,
// with a UID made from the event's fields (and, for identical events, their order), so it
// stays the same from one export to the next. February 29 recurs on the last day of
// February; one without a year starts in kNoYearPlaceholder, its DTSTART marked so for other
// programs (X-APPLE-OMIT-YEAR) and for Kalendro (X-KALENDRO-NO-YEAR). `now` (UTC) becomes
// every DTSTAMP. With `alarm_seconds`, each event has a display alarm that far from the start
// of its day (negative: before). Throws std::runtime_error, before writing anything, when
// the iCalendar module cannot be loaded.
ExportReport export_ics(std::span<const eventfile::EventRecord> records, std::time_t now,
                        std::ostream& out, std::optional<long> alarm_seconds = std::nullopt);

// RFC 4180: a header "month,day,year,description", CRLF line ends, fields quoted when they
// need it; the year is empty when there is none.
ExportReport export_csv(std::span<const eventfile::EventRecord> records, std::ostream& out);

// An array of {"month", "day", "year" (null when none), "description"} objects.
ExportReport export_json(std::span<const eventfile::EventRecord> records, std::ostream& out);

// The UID export_ics gives the `occurrence`-th (from 1) of identical events.
std::string event_uid(const eventfile::EventRecord& record, int occurrence);

}  // namespace interchange
