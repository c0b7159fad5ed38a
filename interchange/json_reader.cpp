// Kalendro's own JSON back in: an array of {"month", "day", "year" (null or absent when
// none), "description"} objects, as the export writes them. Anything else is a fault with
// the line of the object it is in; other members are passed over.
#include <nlohmann/json.hpp>

#include "base/quote.h"
#include "interchange/readers.h"

namespace interchange {

namespace {

// Where each object of the top array starts: the parser keeps no positions.
std::vector<std::size_t> object_starts(std::string_view text) {
  std::vector<std::size_t> starts;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (depth++ == 1 && c == '{') starts.push_back(i);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return starts;
}

int number(const nlohmann::json& object, const char* name, int line) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_number_integer()) {
    throw BadInput(line, std::string("no whole number \"") + name + "\"");
  }
  const long long value = it->get<long long>();
  if (value < -32768 || value > 32767) {
    throw BadInput(line,
                   std::string("\"") + name + "\" " + std::to_string(value) + " is out of range");
  }
  return static_cast<int>(value);
}

}  // namespace

Entries read_json(std::string_view text) {
  nlohmann::json events;
  try {
    events = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::parse_error& e) {
    const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
    std::string what = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
    if (const std::size_t colon = what.find(": "); colon != std::string::npos) {
      what.erase(0, colon + 2);
    }
    // What it last read is the input's own.
    throw BadInput(line_of(text, at), "not JSON: " + base::quoted(what));
  } catch (const nlohmann::json::exception&) {
    // A number past what a double holds (1e99999) is refused by the library as out of range.
    throw BadInput(1, "not JSON: a number too large to read");
  }
  if (!events.is_array()) throw BadInput(1, "not an array of events");
  const std::vector<std::size_t> starts = object_starts(text);
  LineCounter lines(text);
  Entries read;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const int line = i < starts.size() ? lines.line_of(starts[i]) : 1;
    const nlohmann::json& e = events[i];
    if (!e.is_object()) throw BadInput(line, "an event that is not an object");
    Entry entry;
    entry.line = line;
    entry.month = number(e, "month", line);
    entry.day = number(e, "day", line);
    if (const auto year = e.find("year"); year != e.end() && !year->is_null()) {
      entry.year = number(e, "year", line);
    }
    const auto description = e.find("description");
    if (description == e.end() || !description->is_string()) {
      throw BadInput(line, "no text \"description\"");
    }
    entry.description = description->get<std::string>();
    require_date(line, entry.month, entry.day, entry.year);
    read.entries.push_back(std::move(entry));
  }
  return read;
}

}  // namespace interchange
