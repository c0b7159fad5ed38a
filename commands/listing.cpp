#include "commands/listing.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "commands/calendar.h"
#include "commands/event_text.h"

namespace commands {

namespace {

void append_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void append_padded(std::string& out, std::string_view text, std::size_t width) {
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

}  // namespace

void append_list_line(std::string& out, ListFormat format, std::int64_t number,
                      const eventfile::EventRecord& record) {
  switch (format) {
    case ListFormat::kText: {
      const std::size_t start = out.size();
      append_number(out, number);
      if (out.size() - start < 4) out.insert(start, 4 - (out.size() - start), ' ');
      out += "  ";
      append_padded(out, list_date_text(record), 18);
      out += "  ";
      append_cp437_as_utf8(out, trimmed_description(record));
      break;
    }
    case ListFormat::kTsv:
      append_number(out, number);
      out += '\t';
      append_number(out, record.month);
      out += '\t';
      append_number(out, record.day);
      out += '\t';
      if (record.year != 0) append_number(out, record.year);
      out += '\t';
      out += list_date_text(record);
      out += '\t';
      append_cp437_as_utf8(out, trimmed_description(record));
      break;
    case ListFormat::kJson: {
      const nlohmann::ordered_json event = {
          {"number", number},
          {"month", record.month},
          {"day", record.day},
          {"year", record.year == 0 ? nlohmann::ordered_json(nullptr)
                                    : nlohmann::ordered_json(record.year)},
          {"date", list_date_text(record)},
          {"description", description_utf8(record)},
      };
      out += event.dump();
      return;  // the caller separates the objects of the array
    }
  }
  out += '\n';
}

void append_upcoming_line(std::string& out, const console::Date& date, std::int64_t days_away,
                          const eventfile::EventRecord& record) {
  out += weekday_name(date);
  out += ' ';
  out += iso_text(date);
  out += "  ";
  std::string when;
  if (days_away == 0) {
    when = "today";
  } else if (days_away == 1) {
    when = "tomorrow";
  } else {
    when = "in " + std::to_string(days_away) + " days";
  }
  append_padded(out, when, 12);
  out += ' ';
  append_cp437_as_utf8(out, trimmed_description(record));
  if (record.year != 0 && date.year > record.year) {
    const int years = date.year - record.year;
    out += " (";
    append_number(out, years);
    out += years == 1 ? " year)" : " years)";
  }
  out += '\n';
}

}  // namespace commands
