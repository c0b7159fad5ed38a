// upcoming over every event of files too large to gather: a file in month/day order is read
// as its rotation from the reference date, any other file a batch of days at a time, and
// both give the order of a plain sort by the next date, events of one date in file order.
#include "commands/due_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_test_support.h"
#include "dates/calendar.h"

namespace commands {
namespace {

struct Event {
  int month, day, year;
};

// More events than upcoming gathers or sorts at once, on every day of the year and on the
// days the file can hold that no calendar has; `in_order` puts them in month/day order.
std::vector<Event> many_events(bool in_order) {
  std::vector<Event> events;
  for (int i = 0; i < 70'000; ++i) {
    const int month = 1 + i % 12;
    int day = 1 + (i / 12) % 31;  // April 31 and the like fall on the month's last day
    if (i % 1000 == 7) day = 45;
    if (i % 1000 == 8) day = 0;  // never due
    events.push_back({month, day, i % 3 == 0 ? 0 : 1900 + i % 150});
  }
  if (in_order) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
      return a.month != b.month ? a.month < b.month : a.day < b.day;
    });
  } else {
    std::shuffle(events.begin(), events.end(), std::mt19937(7));
  }
  return events;
}

// "number<TAB>next date" of every due event, nearest first and on one date in file order,
// from dates::next_yearly_date and a plain stable sort.
std::vector<std::string> sorted_by_next_date(const std::vector<Event>& events,
                                             const base::Date& from) {
  struct Due {
    std::int64_t day;
    std::string line;
  };
  std::vector<Due> due;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::optional<base::Date> next =
        dates::next_yearly_date(events[i].month, events[i].day, from);
    if (!next) continue;
    due.push_back(
        {dates::day_number(*next), std::to_string(i + 1) + "\t" + dates::iso_text(*next)});
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.day < b.day; });
  std::vector<std::string> lines;
  for (const Due& d : due) lines.push_back(d.line);
  return lines;
}

// Columns 1 and 7 of upcoming's tsv lines.
std::vector<std::string> numbers_and_dates(const std::string& tsv) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < tsv.size();) {
    const std::size_t end = tsv.find('\n', at);
    const std::string_view line(tsv.data() + at,
                                (end == std::string::npos ? tsv.size() : end) - at);
    std::size_t tab = line.find('\t');
    const std::string_view number = line.substr(0, tab);
    for (int column = 1; column < 6; ++column) tab = line.find('\t', tab + 1);
    const std::string_view date = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    lines.push_back(std::string(number).append("\t").append(date));
    at = end == std::string::npos ? tsv.size() : end + 1;
  }
  return lines;
}

TEST_F(CommandTest, UpcomingOverEveryEventIsTheOrderOfTheNextDates) {
  for (const bool in_order : {true, false}) {
    const std::vector<Event> events = many_events(in_order);
    std::vector<Bytes> records;
    for (const Event& e : events) records.push_back(event_bytes(e.month, e.day, e.year, "e"));
    write_events(records);
    for (const base::Date from :
         {base::Date{2026, 1, 1}, base::Date{2026, 6, 15}, base::Date{2026, 12, 31},
          base::Date{2028, 2, 29}, base::Date{2027, 2, 28}}) {
      SCOPED_TRACE((in_order ? "in order, from " : "out of order, from ") + dates::iso_text(from));
      const Result got =
          run({"upcoming", "--format", "tsv", "--days", "366", "--date", dates::iso_text(from)});
      ASSERT_EQ(got.status, 0) << got.err;
      const std::vector<std::string> expected = sorted_by_next_date(events, from);
      ASSERT_GT(expected.size(), 65'536u);
      EXPECT_EQ(numbers_and_dates(got.out), expected);
    }
  }
}

}  // namespace
}  // namespace commands
