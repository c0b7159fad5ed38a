#include "commands/listing.h"

#include <nlohmann/json.hpp>

#include "commands/calendar.h"
#include "commands/event_text.h"
#include "commands/line_writer.h"

namespace commands {

namespace {

// A JSON string through the library, so that no escaping is done by hand.
void put_json_string(LineWriter& line, std::string_view utf8) {
  line.put(nlohmann::json(utf8).dump());
}

}  // namespace

void put_list_line(LineWriter& line, ListFormat format, std::int64_t number,
                   const eventfile::EventRecord& record) {
  switch (format) {
    case ListFormat::text: {
      if (number < 1000) line.put(number < 10 ? "   " : number < 100 ? "  " : " ");
      line.put_number(number);
      line.put("  ");
      const std::size_t start = line.size();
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
      line.put('\n');
      break;
    case ListFormat::json: {
      line.put("{\"number\":");
      line.put_number(number);
      line.put(",\"month\":");
      line.put_number(record.month);
      line.put(",\"day\":");
      line.put_number(record.day);
      line.put(",\"year\":");
      if (record.year == 0) {
        line.put("null");
      } else {
        line.put_number(record.year);
      }
      line.put(",\"date\":");
      put_json_string(line, list_date_text(record));
      line.put(",\"description\":");
      put_json_string(line, description_utf8(record));
      line.put('}');  // the caller separates the objects of the array
      break;
    }
  }
}

void put_upcoming_line(LineWriter& line, const base::Date& date, std::int64_t days_away,
                       const eventfile::EventRecord& record) {
  line.put(weekday_name(date));
  line.put(' ');
  line.put(iso_text(date));
  line.put("  ");
  const std::size_t start = line.size();
  if (days_away == 0) {
    line.put("today");
  } else if (days_away == 1) {
    line.put("tomorrow");
  } else {
    line.put("in ");
    line.put_number(days_away);
    line.put(" days");
  }
  line.pad(start, 12);
  line.put(' ');
  put_description(line, record);
  if (record.year != 0 && date.year > record.year) {
    const int years = date.year - record.year;
    line.put(" (");
    line.put_number(years);
    line.put(years == 1 ? " year)" : " years)");
  }
  line.put('\n');
}

}  // namespace commands
