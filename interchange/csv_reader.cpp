// Kalendro's own CSV back in: the export's header, then month, day, year (may be empty) and
// description per record, quoted as RFC 4180 quotes, with CRLF or LF line ends; a row at a
// time, each made an event before the next is read.
#include <charconv>

#include "base/quote.h"
#include "interchange/readers.h"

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
Row next_row(Bytes& in, int& line) {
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
    } else if (c == ',') {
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

}  // namespace

void read_csv(InputText& text, Entries& read) {
  Bytes in(text);
  int line = 1;
  const Row header = next_row(in, line);
  if (header.fields.size() != 4) throw BadInput(1, "the header is not month,day,year,description");
  while (in.peek() >= 0) {
    Row row = next_row(in, line);
    if (row.fields.size() == 1 && row.fields[0].empty()) continue;  // a blank line
    if (row.fields.size() != 4) {
      throw BadInput(row.line, "expected 4 fields (month,day,year,description), found " +
                                   std::to_string(row.fields.size()));
    }
    Entry e;
    e.line = row.line;
    e.month = number(row, 0, "month");
    e.day = number(row, 1, "day");
    e.year = row.fields[2].empty() ? 0 : number(row, 2, "year");
    if (!row.fields[2].empty() && e.year == 0) throw BadInput(row.line, "year 0 is no year");
    require_date(row.line, e.month, e.day, e.year);
    e.description = row.fields[3];
    read.add(e);
  }
}

}  // namespace interchange
