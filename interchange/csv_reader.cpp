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

struct Row {
  int line = 0;
  std::vector<std::string> fields;
};

// The input a byte at a time.
class Bytes {
 public:
  explicit Bytes(InputText& in) : in_(in) {}
  int peek() {
    in_.want(1);
    const std::string_view v = in_.view();
    return v.empty() ? -1 : static_cast<unsigned char>(v[0]);
  }
  void take() { in_.take(1); }

 private:
  InputText& in_;
};

// One record; `line` moves past its line end. Quoted fields may hold line ends.
Row next_row(Bytes& in, int& line, char delimiter) {
  Row row{line, {}};
  std::string field;
  bool quoted = false;
  bool was_quoted = false;
  std::size_t length = 0;
  while (true) {
    const int next = in.peek();
    if (next < 0) {
      if (quoted) throw BadInput(row.line, "a quoted field that never ends");
      row.fields.push_back(field);
      return row;
    }
    const char c = static_cast<char>(next);
    in.take();
    if (++length > kMaxRowBytes) {
      throw BadInput(row.line, "a row longer than " + std::to_string(kMaxRowBytes >> 20) +
                                   " MiB (the most one row may hold)");
    }
    if (quoted) {
      if (c == '"') {
        if (in.peek() == '"') {
          field += '"';
          in.take();
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == '"') {
      if (!field.empty() || was_quoted) throw BadInput(line, "a quote inside an unquoted field");
      quoted = was_quoted = true;
    } else if (c == delimiter) {
      row.fields.push_back(std::move(field));
      field.clear();
      was_quoted = false;
    } else if (c == '\r' && in.peek() == '\n') {
      continue;
    } else if (c == '\n') {
      ++line;
      row.fields.push_back(std::move(field));
      return row;
    } else {
      if (was_quoted) throw BadInput(line, "text after a closing quote");
      field += c;
    }
  }
}

int number(const Row& row, std::size_t index, std::string_view what) {
  const std::string& s = row.fields[index];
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
  at.fill(header.fields.size());
  bool known = header.fields.size() == 4;
  for (std::size_t i = 0; known && i < header.fields.size(); ++i) {
    const std::string& field = header.fields[i];
    const std::size_t a = field.find_first_not_of(' ');
    std::string name =
        a == std::string::npos ? "" : field.substr(a, field.find_last_not_of(' ') - a + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t k = 0;
    while (k < 4 && name != kNames[k]) ++k;
    known = k < 4 && at[k] == header.fields.size();
    if (known) at[k] = i;
  }
  if (!known) {
    std::string shown;
    for (const std::string& field : header.fields) {
      if (!shown.empty()) shown += delimiter;
      shown += field;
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
  Bytes in(text);
  int line = 1;
  const Row header = next_row(in, line, delimiter);
  const std::array<std::size_t, 4> column = columns_of(header, delimiter);
  while (in.peek() >= 0) {
    Row row = next_row(in, line, delimiter);
    if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
    if (row.fields.size() != 4) {
      throw BadInput(row.line, "expected 4 fields (month,day,year,description), found " +
                                   std::to_string(row.fields.size()));
    }
    const std::string& year = row.fields[column[2]];
    Entry e;
    e.line = row.line;
    e.month = number(row, column[0], "month");
    e.day = number(row, column[1], "day");
    e.year = year.empty() ? 0 : number(row, column[2], "year");
    if (!year.empty() && e.year == 0) throw BadInput(row.line, "year 0 is no year");
    require_date(row.line, e.month, e.day, e.year);
    e.description = row.fields[column[3]];
    if (e.description.starts_with('\'') && csv_text_marked(e.description)) {
      e.description.remove_prefix(1);
    }
    read.add(e);
  }
}

}  // namespace interchange
