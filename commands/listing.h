// The lines of `list` and `upcoming`, written in place.
// text: "   1  January 5  1990      Anna's birthday" (number, the list screen's date padded
// to 18, the description); tsv: number, month, day, year (empty when 0), date, description,
// next date, days until it, age (each empty when there is none), tab-separated; json: one
// object per event with those fields (null for none) and without a line end, which the
// caller puts into an array. The columns and names are for scripts: new ones go last.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "commands/line_writer.h"
#include "dates/next_date.h"
#include "eventfile/event_record.h"

namespace commands {

enum class ListFormat { text, tsv, json };

// The json format's object for one event after another, laid out as the library's dump()
// lays it out, the description escaped as the library escapes it (interchange/json_text.h),
// so that nothing is escaped by hand.
class JsonEvent {
 public:
  JsonEvent();
  ~JsonEvent();
  void put(LineWriter& line, std::int64_t number, const eventfile::EventRecord& record,
           const std::optional<dates::NextDate>& next);

 private:
  struct Fields;
  std::unique_ptr<Fields> fields_;
};

// `next` is the event's next date (none when it is never due); the text format leaves it out.
void put_list_line(LineWriter& line, ListFormat format, std::int64_t number,
                   const eventfile::EventRecord& record,
                   const std::optional<dates::NextDate>& next = {});

// One due event: "Sat 2026-12-26  in 5 days     Wedding (40 years)", "today" and "tomorrow"
// where they apply; the age is shown when it is positive.
void put_upcoming_line(LineWriter& line, const dates::NextDate& next,
                       const eventfile::EventRecord& record);

}  // namespace commands
