#include "commands/listing.h"

#include <array>
#include <nlohmann/json.hpp>

#include "commands/calendar.h"
#include "commands/event_text.h"
#include "commands/line_writer.h"

namespace commands {

namespace {

void put_optional(LineWriter& line, const std::optional<std::int64_t>& value) {
  if (value) line.put_number(*value);
}

}  // namespace

// The object and its names are made once and only the values change from event to event:
// building it afresh each time tripled the cost of listing.
struct JsonEvent::Fields {
  static constexpr std::array<const char*, 9> kNames = {
      "number", "month", "day", "year", "date", "description", "next_date", "days_until", "age"};
  nlohmann::ordered_json object;
  std::array<nlohmann::ordered_json*, kNames.size()> values{};
};

namespace {

void set(nlohmann::ordered_json& value, const std::optional<int>& number) {
  if (number) {
    value = *number;
  } else {
    value = nullptr;
  }
}

}  // namespace

JsonEvent::JsonEvent() : fields_(std::make_unique<Fields>()) {
  for (const char* name : Fields::kNames) fields_->object[name] = nullptr;
  // Only now: the object's values move while names are still being added.
  for (std::size_t i = 0; i < Fields::kNames.size(); ++i) {
    fields_->values[i] = &fields_->object[Fields::kNames[i]];
  }
}

JsonEvent::~JsonEvent() = default;

void JsonEvent::put(LineWriter& line, std::int64_t number, const eventfile::EventRecord& record,
                    const std::optional<NextDate>& next) {
  auto& v = fields_->values;
  *v[0] = number;
  *v[1] = record.month;
  *v[2] = record.day;
  set(*v[3], record.year != 0 ? std::optional<int>(record.year) : std::nullopt);
  *v[4] = list_date_text(record);
  *v[5] = description_utf8(record);
  if (next) {
    *v[6] = iso_text(next->date);
  } else {
    *v[6] = nullptr;
  }
  set(*v[7], next ? std::optional<int>(next->days_until) : std::nullopt);
  set(*v[8], next ? next->age : std::nullopt);
  line.put(fields_->object.dump());
}

void put_list_line(LineWriter& line, ListFormat format, std::int64_t number,
                   const eventfile::EventRecord& record, const std::optional<NextDate>& next) {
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
      line.put('\t');
      if (next) line.put(iso_text(next->date));
      line.put('\t');
      if (next) line.put_number(next->days_until);
      line.put('\t');
      put_optional(line, next ? next->age : std::nullopt);
      line.put('\n');
      break;
    case ListFormat::json:
      JsonEvent().put(line, number, record, next);
      break;
  }
}

void put_upcoming_line(LineWriter& line, const NextDate& next,
                       const eventfile::EventRecord& record) {
  line.put(weekday_name(next.date));
  line.put(' ');
  line.put(iso_text(next.date));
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
