// upcoming's window found by the search, against a pass over every record: the same due
// events in the same order, for files in order and out of order, in blocks of 4 records.
#include "commands/due_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "commands/due_events.h"
#include "dates/calendar.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
#include "testing/workspace.h"

namespace commands {

using namespace test_support;
using dates::day_number;
using dates::iso_text;
using dates::next_yearly_date;
namespace {

struct Event {
  int month, day, year;  // month 0: an empty record
};

// The due events of every record from 2 on, nearest first, one date's in file order:
// "number date", one a line.
std::string full_pass(const std::vector<Event>& events, const base::Date& from, int days) {
  struct Due {
    std::int64_t day;
    std::string line;
  };
  std::vector<Due> due;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].month == 0) continue;
    const std::optional<base::Date> next = next_yearly_date(events[i].month, events[i].day, from);
    if (!next || day_number(*next) - day_number(from) > days) continue;
    due.push_back({day_number(*next), std::to_string(i + 1) + " " + iso_text(*next) + "\n"});
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.day < b.day; });
  std::string lines;
  for (const Due& d : due) lines += d.line;
  return lines;
}

std::string searched(const std::vector<Event>& events, const base::Date& from, int days,
                     int block_records) {
  Workspace ws(block_records);
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    records.push_back(e.month == 0 ? to_bytes(zero_record())
                                   : event_bytes(e.month, e.day, e.year, std::to_string(i + 1)));
  }
  write_file(ws.event_path(), join(records));
  std::string lines;
  for_each_due(ws.files, from, days, [&](const DueEvent& d) {
    lines += std::to_string(d.number) + " " + iso_text(d.next.date) + "\n";
  });
  return lines;
}

// Every month with the days that fall elsewhere (29 to 31, past 31) or never (0), February
// 29 with and without a year, months no calendar has at both ends, an empty record last.
std::vector<Event> in_order() {
  std::vector<Event> events = {{-1, 5, 0}};
  for (int month = 1; month <= 12; ++month) {
    for (const int day : {0, 1, 2, 10, 15, 28, 29, 29, 30, 31, 45}) {
      events.push_back({month, day, (month + day) % 3 == 0 ? 0 : 1980 + day});
    }
  }
  events.push_back({13, 1, 0});
  events.push_back({0, 0, 0});
  return events;
}

std::vector<Event> with(std::vector<Event> events, std::size_t at, const std::vector<Event>& more) {
  events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
  return events;
}

std::size_t first_of(const std::vector<Event>& events, int month, int day) {
  return static_cast<std::size_t>(
      std::find_if(events.begin(), events.end(),
                   [&](const Event& e) { return e.month == month && e.day >= day; }) -
      events.begin());
}

TEST(DueWindow, TheSearchGivesWhatAPassOverEveryRecordGives) {
  const std::vector<Event> sorted = in_order();
  std::vector<Event> shuffled = sorted;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
  std::vector<Event> one_day(40, Event{3, 4, 1990});
  std::vector<Event> year_ends =
      with(sorted, first_of(sorted, 12, 31), std::vector<Event>(9, {12, 31, 0}));
  year_ends = with(year_ends, 1, std::vector<Event>(9, {1, 1, 2000}));
  struct File {
    std::string name;
    std::vector<Event> events;
    bool in_order;
  };
  const std::vector<File> files = {
      {"in order", sorted, true},
      {"empty", {}, true},
      {"all on one day", one_day, true},
      {"many on the year's first and last days", year_ends, true},
      {"shuffled", shuffled, false},
      {"one event far from its place", with(sorted, first_of(sorted, 9, 1), {{2, 26, 1970}}),
       false},
      // The add screen puts a new event before the first month-0 record, wherever it is.
      {"an event before an empty record",
       with(sorted, first_of(sorted, 3, 1), {{12, 30, 0}, {0, 0, 0}}), false},
      {"eight empty records, then events",
       with(sorted, first_of(sorted, 6, 1), std::vector<Event>(8, {0, 0, 0})), false},
  };
  const std::vector<std::pair<base::Date, int>> windows = {
      {{2026, 12, 28}, 7},   {{2026, 12, 31}, 1}, {{2027, 2, 25}, 7}, {{2028, 2, 25}, 7},
      {{2028, 2, 29}, 0},    {{2027, 3, 1}, 30},  {{2026, 6, 10}, 1}, {{2027, 1, 1}, 366},
      {{2026, 12, 31}, 365}, {{2027, 7, 1}, 200},
  };
  // Blocks of 8 records: each file is checked whole. Of 1: the search alone, which finds a
  // file out of order only where it reads.
  for (const int block_records : {8, 1}) {
    for (const File& f : files) {
      if (block_records == 1 && !f.in_order) continue;
      for (const auto& [from, days] : windows) {
        SCOPED_TRACE(f.name + ", " + iso_text(from) + " + " + std::to_string(days) +
                     ", blocks of " + std::to_string(block_records));
        EXPECT_EQ(searched(f.events, from, days, block_records), full_pass(f.events, from, days));
      }
    }
  }
}

// More due events than are gathered at once: the window read again for this year's and next
// year's, or, out of order, a batch of days at a time over the whole file.
TEST(DueWindow, ManyDueEventsComeInTheOrderOfAFullPass) {
  std::vector<Event> events;
  for (int i = 0; i < 70'000; ++i) events.push_back({1 + i % 12, 1 + (i / 12) % 31, 1900 + i % 99});
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.month != b.month ? a.month < b.month : a.day < b.day;
  });
  std::vector<Event> shuffled = events;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  for (const auto& [name, file] : {std::pair{"in order", events}, {"shuffled", shuffled}}) {
    for (const base::Date from : {base::Date{2026, 6, 15}, base::Date{2026, 9, 1}}) {
      SCOPED_TRACE(std::string(name) + ", from " + iso_text(from));
      EXPECT_EQ(searched(file, from, 200, 1000), full_pass(file, from, 200));
    }
  }
}

}  // namespace
}  // namespace commands
