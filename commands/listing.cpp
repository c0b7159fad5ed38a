/*
 * Appends one event at a time to the caller's LineWriter, as an aligned text line, a tab-separated
 * line, a JSON object or a line about its next date. put_list_line picks among the first three and
 * hands JSON to JsonEvent::put, while put_upcoming_line stands apart. A value that is absent, or a
 * year of 0, becomes an empty field in tsv and null in JSON. The line formats end with a newline;
 * the JSON object does not, so separators are left to the caller.
 */
#include "commands/listing.h"

#include <array>
#include <span>

#include "commands/event_text.h"
#include "commands/line_writer.h"
#include "dates/calendar.h"
#include "interchange/json_text.h"

namespace commands {

namespace {

// Writes nothing for an absent value; the caller's tabs still hold the column's place.
void put_optional(LineWriter& line, const std::optional<std::int64_t>& value) {
  if (value) line.put_number(*value);
}

}  // namespace

// Our own texts (the names, numbers, dates) are plain ASCII and written as they are; the
// description from the library's own escapes of its codes (interchange/json_text.h): an
// object built and dumped per event cost ten times the tsv line.
struct JsonEvent::Fields {
  const interchange::JsonText& escapes = interchange::JsonText::table();
};

namespace {

// The name comes with its leading comma, quotes and colon, so this fits only after an earlier
// member.
void put_member(LineWriter& line, std::string_view name_and_colon,
                const std::optional<std::int64_t>& value) {
  line.put(name_and_colon);
  if (value) {
    line.put_number(*value);
  } else {
    line.put("null");
  }
}

// "\"YYYY-MM-DD\"" in place: dates::iso_text's string cost a tenth of the JSON line.
void put_iso_date(LineWriter& line, const base::Date& date) {
  // The fixed array below has room for exactly four year digits and no sign.
  if (date.year < 0 || date.year > 9999) {
    line.put('"');
    line.put(dates::iso_text(date));
    line.put('"');
    return;
  }
  // Keeps only the last decimal digit: for 1987, 1987 / 100 is 19 and gives '9'; for month 7, 7 /
  // 10 gives the leading '0'.
  const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
  const std::array<char, 12> text = {'"',
                                     digit(date.year / 1000),
                                     digit(date.year / 100),
                                     digit(date.year / 10),
                                     digit(date.year),
                                     '-',
                                     digit(date.month / 10),
                                     digit(date.month),
                                     '-',
                                     digit(date.day / 10),
                                     digit(date.day),
                                     '"'};
  line.put_fixed(std::span<const char, 12>(text), text.size());
}

// Copies each run of plain bytes in one piece, then the escape of the byte that ended it.
void put_json_text(LineWriter& line, const interchange::JsonText& escapes, std::string_view cp437) {
  std::size_t at = 0;
  while (at < cp437.size()) {
    std::size_t end = at;
    while (end < cp437.size() && escapes.plain(static_cast<std::uint8_t>(cp437[end]))) ++end;
    line.put(cp437.substr(at, end - at));
    // The run reached the end, so there is no byte at `end` to look up.
    if (end == cp437.size()) break;
    const interchange::JsonText::Escape& escape = escapes.of(static_cast<std::uint8_t>(cp437[end]));
    // Eight bytes are copied whatever the escape's length, but the line advances only by its size.
    line.put_fixed(std::span<const char, 8>(escape.bytes), escape.size);
    at = end + 1;
  }
}

}  // namespace

JsonEvent::JsonEvent() : fields_(std::make_unique<Fields>()) {}

// Defined here because unique_ptr needs the complete Fields to delete it.
JsonEvent::~JsonEvent() = default;

void JsonEvent::put(LineWriter& line, std::int64_t number, const eventfile::EventRecord& record,
                    const std::optional<dates::NextDate>& next) {
  line.put("{\"number\":");
  line.put_number(number);
  line.put(",\"month\":");
  line.put_number(record.month);
  line.put(",\"day\":");
  line.put_number(record.day);
  put_member(line, ",\"year\":",
             record.year != 0 ? std::optional<std::int64_t>(record.year) : std::nullopt);
  line.put(",\"date\":\"");
  put_list_date(line, record);
  line.put("\",\"description\":\"");
  put_json_text(line, fields_->escapes, trimmed_description(record));
  line.put("\",\"next_date\":");
  if (next) {
    put_iso_date(line, next->date);
  } else {
    line.put("null");
  }
  put_member(line, ",\"days_until\":",
             next ? std::optional<std::int64_t>(next->days_until) : std::nullopt);
  // `next` is tested first: an event may have no next date, or a next date without an age.
  put_member(line, ",\"age\":",
             next && next->age ? std::optional<std::int64_t>(*next->age) : std::nullopt);
  line.put('}');
}

void put_list_line(LineWriter& line, ListFormat format, std::int64_t number,
                   const eventfile::EventRecord& record,
                   const std::optional<dates::NextDate>& next) {
  switch (format) {
    case ListFormat::text: {
      // Right-aligns numbers in four columns: 7 gets three blanks, 42 two, 999 one; from 1000 on
      // the number takes the room it needs.
      if (number < 1000) line.put(number < 10 ? "   " : number < 100 ? "  " : " ");
      line.put_number(number);
      line.put("  ");
      const std::size_t start = line.size();
      put_list_date(line, record);
      // A date longer than 18 bytes is not cut; it pushes the description to the right.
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
      // The tabs are written whether or not a value is, so each line keeps nine fields.
      if (record.year != 0) line.put_number(record.year);
      line.put('\t');
      put_list_date(line, record);
      line.put('\t');
      put_description(line, record);
      line.put('\t');
      if (next) line.put(dates::iso_text(next->date));
      line.put('\t');
      if (next) line.put_number(next->days_until);
      line.put('\t');
      put_optional(line, next ? next->age : std::nullopt);
      line.put('\n');
      break;
    case ListFormat::json:
      // Builds a JsonEvent, with its allocation, for this one line; a caller with many events can
      // keep one and call put itself.
      JsonEvent().put(line, number, record, next);
      break;
  }
}

void put_upcoming_line(LineWriter& line, const dates::NextDate& next,
                       const eventfile::EventRecord& record) {
  line.put(dates::weekday_name(next.date));
  line.put(' ');
  line.put(dates::iso_text(next.date));
  line.put("  ");
  const std::size_t start = line.size();
  if (next.days_until == 0) {
    line.put("today");
  } else if (next.days_until == 1) {
    line.put("tomorrow");
  } else {
    line.put("in ");
    line.put_number(next.days_until);
    line.put(" days");
  }
  // "in 364 days" is 11 bytes and gets one blank; the separate blank below keeps a gap even when
  // the text fills all 12.
  line.pad(start, 12);
  line.put(' ');
  put_description(line, record);
  // An absent age counts as 0 and prints nothing, so the age is read below only when it is there.
  if (next.age.value_or(0) > 0) {
    line.put(" (");
    line.put_number(*next.age);
    line.put(*next.age == 1 ? " year)" : " years)");
  }
  line.put('\n');
}

}  // namespace commands
