// The three readers behind parse_import, each over text already checked for size and NUL
// bytes. Each gives the dated entries it found with their names still in UTF-8; a fault
// is thrown as BadInput, which parse_import alone catches and turns into its ImportError.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

struct Entry {
  int line = 0;
  int month = 0, day = 0, year = 0;  // year 0: none; below 0 only from CSV
  std::string description;           // UTF-8
};

struct Entries {
  std::vector<Entry> entries;
  int skipped = 0;
};

struct BadInput : std::runtime_error {
  BadInput(int line_number, const std::string& what)
      : std::runtime_error(what), line(line_number) {}
  int line;
};

Entries read_ics(std::string_view text);
Entries read_vcard(std::string_view text);
Entries read_csv(std::string_view text);

// Shared by the readers: the line (from 1) that holds byte `offset`.
int line_of(std::string_view text, std::size_t offset);
// Throws BadInput naming the line of the first invalid UTF-8 sequence in `text`, which
// starts at `offset` of the whole input `all`.
void require_utf8(std::string_view all, std::string_view text);
// Throws unless month/day is a yearly date in `year` (0: none, and then February 29 is one)
// and the year fits the event file's field, as the command line's add judges them.
void require_date(int line, int month, int day, int year);

}  // namespace interchange
