// The four readers behind parse_import, each over the input after its byte order mark, read
// as it comes. Each hands every dated entry it finds, its name still in UTF-8, to
// Entries::add, which makes it a record at once, so that nothing but the records outlives
// the entry. A fault that refuses the whole input is thrown as BadInput, which parse_import
// alone catches and turns into its ImportError; one that costs an entry or nothing is a
// note in Entries.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/import.h"
#include "interchange/input_text.h"

namespace interchange {

struct Entry {
  int line = 0;
  int month = 0, day = 0, year = 0;  // year 0: none; below 0 only from CSV
  std::string_view description;      // UTF-8
  std::string_view key;              // the same in every copy of the event; "" for none
};

class Entries {
 public:
  // `file`: the input's name, as given to seen.start_input.
  Entries(ImportResult& result, SeenKeys& seen, std::string_view file)
      : result_(result), seen_(seen), file_(file) {}

  // The entry as a record at the end of the events, unless its key was seen before: then it
  // is counted as a repeat and named in a note. The record's index, or nothing.
  std::optional<std::size_t> add(const Entry& e);
  eventfile::EventRecord& event(std::size_t index) { return result_.events[index]; }

  // An entry that gives no event because `why` (at `line`) keeps its date from being read.
  void unreadable(int line, std::string why) {
    ++result_.skipped;
    ++result_.reasons.unreadable;
    result_.notes.push_back({line, std::move(why)});
  }
  int& skipped() { return result_.skipped; }
  SkipReasons& reasons() { return result_.reasons; }
  int& exceptions() { return result_.exceptions; }
  void place(int place) { result_.place = place; }
  std::vector<ImportNote>& notes() { return result_.notes; }

 private:
  ImportResult& result_;
  SeenKeys& seen_;
  std::string_view file_;
};

struct BadInput : std::runtime_error {
  BadInput(int line_number, const std::string& what)
      : std::runtime_error(what), line(line_number) {}
  int line;
};

void read_ics(InputText& in, const ImportOptions& options, Entries& read);
void read_vcard(InputText& in, Entries& read);
void read_csv(InputText& in, Entries& read);
// Where the input's first line has its first "," or ";" outside quotes, which tells a CSV
// header and its delimiter; npos when it has none.
std::size_t csv_delimiter_at(InputText& in);
void read_json(InputText& in, Entries& read);
// What refuses a VEVENT or VCARD, begun at `line`, whose lines kept pass kMaxComponentBytes.
BadInput component_too_long(int line);
// Throws unless month/day is a yearly date in `year` (0: none, and then February 29 is one)
// and the year fits the event file's field, as the command line's add judges them.
void require_date(int line, int month, int day, int year);

}  // namespace interchange
