#include "commands/listing.h"

#include <nlohmann/json.hpp>

#include "commands/calendar.h"
#include "commands/event_text.h"
#include "commands/line_writer.h"

namespace commands {

namespace {

void put_optional(LineWriter& line, const std::optional<std::int64_t>& value) {
  if (value) line.put_number(*value);
}

// One event as a JSON object, written by the library so that no escaping is done by hand.
void put_json_object(LineWriter& line, std::int64_t number, const eventfile::EventRecord& record,
                     const std::optional<NextDate>& next) {
  nlohmann::ordered_json object;
  object["number"] = number;
  object["month"] = record.month;
  object["day"] = record.day;
  object["year"] = record.year != 0 ? nlohmann::ordered_json(record.year) : nullptr;
  object["date"] = list_date_text(record);
  object["description"] = description_utf8(record);
  object["next_date"] = next ? nlohmann::ordered_json(iso_text(next->date)) : nullptr;
  object["days_until"] = next ? nlohmann::ordered_json(next->days_until) : nullptr;
  object["age"] = next && next->age ? nlohmann::ordered_json(*next->age) : nullptr;
  line.put(object.dump());
}

}  // namespace

void put_list_line(LineWriter& line, ListFormat format, std::int64_t number,
                   const eventfile::EventRecord& record, const std::optional<NextDate>& next) {
  switch (format) {
    case ListFormat::text: {
      if (number < 1000) line.put(number < 10 ? "   " : number < 100 ? "  " : " ");
      line.put_number(number);
      line.put("  ");
      const char* start = line.end();
      put_list_date(line, record);
      line.pad(start, 18);
      line.put("  ");
      put_description(line, record);
      line.put('\n');
      break;
    }
    case ListFormat::tsv:
      line.put_number(number);
      line.put('\t');
      line.put_number(record.month);
      line.put('\t');
      line.put_number(record.day);
      line.put('\t');
      if (record.year != 0) line.put_number(record.year);
      line.put('\t');
      put_list_date(line, record);
      line.put('\t');
      put_description(line, record);
      line.put('\t');
      if (next) line.put(iso_text(next->date));
      line.put('\t');
      if (next) line.put_number(next->days_until);
      line.put('\t');
      put_optional(line, next ? next->age : std::nullopt);
      line.put('\n');
      break;
    case ListFormat::json:
      put_json_object(line, number, record, next);  // the caller separates the objects
      break;
  }
}

void put_upcoming_line(LineWriter& line, const NextDate& next,
                       const eventfile::EventRecord& record) {
  line.put(weekday_name(next.date));
  line.put(' ');
  line.put(iso_text(next.date));
  line.put("  ");
  const char* start = line.end();
  if (next.days_until == 0) {
    line.put("today");
  } else if (next.days_until == 1) {
    line.put("tomorrow");
  } else {
    line.put("in ");
    line.put_number(next.days_until);
    line.put(" days");
  }
  line.pad(start, 12);
  line.put(' ');
  put_description(line, record);
  if (next.age.value_or(0) > 0) {
    line.put(" (");
    line.put_number(*next.age);
    line.put(*next.age == 1 ? " year)" : " years)");
  }
  line.put('\n');
}

}  // namespace commands
