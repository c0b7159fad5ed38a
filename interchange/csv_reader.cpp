// Kalendro's CSV back in, as its export writes it or as a spreadsheet saves it again: a header
// naming the columns month, day, year (may be empty) and description in any order and case,
// split at "," or at ";" (Excel's where the decimal mark is a comma), whichever the header
// uses; fields quoted as RFC 4180 quotes, or not; CRLF or LF line ends. A row at a time, each
// made an event before the next is read.
#include <array>
#include <cctype>
#include <charconv>

#include "base/quote.h"
#include "interchange/readers.h"
#include "interchange/text.h"

namespace interchange {

namespace {

// One record's fields, end to end in one string: a row reused for the next keeps its room, so
// that reading a row costs no allocation.
struct Row {
  int line = 0;
  std::string text;
  std::vector<std::size_t> ends;  // of each field in `text`

  std::size_t size() const { return ends.size(); }
  std::string_view field(std::size_t i) const {
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(from, ends[i] - from);
  }
  // Whether the field being read has nothing yet.
  bool field_empty() const { return text.size() == (ends.empty() ? 0 : ends.back()); }
  void end_field() { ends.push_back(text.size()); }
};

BadInput row_too_long(int line) {
  return BadInput(line, "a row longer than " + std::to_string(kMaxRowBytes >> 20) +
                            " MiB (the most one row may hold)");
}

// How many bytes from the start of `v` go into the field as they are: up to the next byte that
// ends it, quotes or ends a line (a quoted field ends only at a quote; its line ends count).
std::size_t plain_run(std::string_view v, bool quoted, char delimiter) {
  std::size_t n = 0;
  if (quoted) {
    while (n < v.size() && v[n] != '"' && v[n] != '\n') ++n;
  } else {
    while (n < v.size() && v[n] != delimiter && v[n] != '"' && v[n] != '\r' && v[n] != '\n') ++n;
  }
  return n;
}

// One record into `row`; `line` moves past its line end. Quoted fields may hold line ends.
// The bytes between the ones that matter are taken a run at a time.
void next_row(InputText& in, int& line, char delimiter, Row& row) {
  row.line = line;
  row.text.clear();
  row.ends.clear();
  bool quoted = false;
  bool was_quoted = false;
  std::size_t length = 0;
  while (true) {
    in.want(2);  // a byte and the one after it, which tells "" and CRLF
    const std::string_view v = in.view();
    if (v.empty()) {
      if (quoted) throw BadInput(row.line, "a quoted field that never ends");
      row.end_field();
      return;
    }
    // After a closing quote no byte is plain: the next must end the field.
    if (const std::size_t run = was_quoted && !quoted ? 0 : plain_run(v, quoted, delimiter)) {
      if ((length += run) > kMaxRowBytes) throw row_too_long(row.line);
      row.text.append(v.substr(0, run));
      in.take(run);
      continue;
    }
    const char c = v[0];
    const int after = v.size() > 1 ? static_cast<unsigned char>(v[1]) : -1;
    in.take(1);
    if (++length > kMaxRowBytes) throw row_too_long(row.line);
    if (quoted) {
      if (c == '"') {
        if (after == '"') {
          row.text += '"';
          in.take(1);
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        row.text += c;
      }
      continue;
    }
    if (c == '"') {
      if (!row.field_empty() || was_quoted) {
        throw BadInput(line, "a quote inside an unquoted field");
      }
      quoted = was_quoted = true;
    } else if (c == delimiter) {
      row.end_field();
      was_quoted = false;
    } else if (c == '\r' && after == '\n') {
      continue;
    } else if (c == '\n') {
      ++line;
      row.end_field();
      return;
    } else {
      if (was_quoted) throw BadInput(line, "text after a closing quote");
      row.text += c;
    }
  }
}

int number(const Row& row, std::size_t index, std::string_view what) {
  const std::string_view s = row.field(index);
  int value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
    throw BadInput(row.line,
                   std::string(what) + " \"" + base::quoted(s) + "\" is not a whole number");
  }
  return value;
}

char delimiter_of(InputText& in) {
  const std::size_t at = csv_delimiter_at(in);
  return at == std::string_view::npos ? ',' : in.view()[at];
}

// Where each of month, day, year and description stands in a row, from the header.
std::array<std::size_t, 4> columns_of(const Row& header, char delimiter) {
  static constexpr std::string_view kNames[] = {"month", "day", "year", "description"};
  std::array<std::size_t, 4> at{};
  at.fill(header.size());
  bool known = header.size() == 4;
  for (std::size_t i = 0; known && i < header.size(); ++i) {
    const std::string_view field = header.field(i);
    const std::size_t a = field.find_first_not_of(' ');
    const std::string_view name =
        a == std::string::npos ? "" : field.substr(a, field.find_last_not_of(' ') - a + 1);
    std::size_t k = 0;
    while (k < 4 && !equal_nocase(name, kNames[k])) ++k;
    known = k < 4 && at[k] == header.size();
    if (known) at[k] = i;
  }
  if (!known) {
    std::string shown;
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (!shown.empty()) shown += delimiter;
      shown += header.field(i);
    }
    throw BadInput(header.line, "the CSV header \"" + base::quoted(shown) +
                                    "\" is not month, day, year and description (in any order)");
  }
  return at;
}

}  // namespace

std::size_t csv_delimiter_at(InputText& in) {
  bool quoted = false;
  for (std::size_t i = 0;; ++i) {
    while (i == in.view().size()) {
      if (i > kMaxRowBytes || !in.more()) return std::string_view::npos;
    }
    const char c = in.view()[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == ',' || c == ';') return i;
    if (c == '\r' || c == '\n') return std::string_view::npos;
  }
}

void read_csv(InputText& text, Entries& read) {
  const char delimiter = delimiter_of(text);
  int line = 1;
  Row row;
  next_row(text, line, delimiter, row);
  const std::array<std::size_t, 4> column = columns_of(row, delimiter);
  while (!text.at_end()) {
    next_row(text, line, delimiter, row);
    if (row.size() == 1 && row.field(0).empty()) continue;  // a blank line
    if (row.size() != 4) {
      throw BadInput(row.line, "expected 4 fields (month,day,year,description), found " +
                                   std::to_string(row.size()));
    }
    const std::string_view year = row.field(column[2]);
    Entry e;
    e.line = row.line;
    e.month = number(row, column[0], "month");
    e.day = number(row, column[1], "day");
    e.year = year.empty() ? 0 : number(row, column[2], "year");
    if (!year.empty() && e.year == 0) throw BadInput(row.line, "year 0 is no year");
    require_date(row.line, e.month, e.day, e.year);
    e.description = row.field(column[3]);
    if (e.description.starts_with('\'') && csv_text_marked(e.description)) {
      e.description.remove_prefix(1);
    }
    read.add(e);
  }
}

}  // namespace interchange
