// The lines of `list` and `upcoming`, written in place.
// text: "   1  January 5  1990      Anna's birthday" (number, the list screen's date padded
// to 18, the description); tsv: number, month, day, year (empty when 0), date, description,
// tab-separated; json: one object per event without a line end, which the caller puts
// into an array.
#pragma once

#include <cstdint>
#include <string>

#include "commands/line_writer.h"
#include "base/clock.h"
#include "eventfile/event_record.h"

namespace commands {

enum class ListFormat { text, tsv, json };

void put_list_line(LineWriter& line, ListFormat format, std::int64_t number,
                   const eventfile::EventRecord& record);

// One due event: "Sat 2026-12-26  in 5 days     Wedding (40 years)". `days_away` is 0 for
// `from` itself; the years count from the event's year to `date`'s, shown when positive.
void put_upcoming_line(LineWriter& line, const base::Date& date, std::int64_t days_away,
                       const eventfile::EventRecord& record);

}  // namespace commands
