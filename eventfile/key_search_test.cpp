// The search over blocks of 3 records: the spans it gives for files in order, and the files
// out of order that the blocks it reads give away.
#include "eventfile/key_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eventfile/order.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

struct Date {
  int month, day;  // month 0: an empty record
};

std::int32_t key(Date date) { return date_key(event_record(date.month, date.day, 0, "")); }

KeyRange range(Date from, Date to) { return {key(from), key(to)}; }

// The events after record 1, in blocks of 3 records: record 2 starts block 0.
// `whole`: the most blocks checked whole; the search alone reads the others.
std::optional<std::vector<RecordSpan>> search(const std::vector<Date>& events,
                                              const std::vector<KeyRange>& ranges,
                                              std::int64_t whole = 0) {
  Workspace ws(3);
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (const Date& e : events) {
    records.push_back(e.month == 0 ? to_bytes(zero_record()) : event_bytes(e.month, e.day, 0, "e"));
  }
  write_file(ws.event_path(), join(records));
  RecordFile file = open_record_file(ws.files, kEventFileName);
  return find_key_ranges(file, last_whole_record(file), ranges, whole);
}

const std::vector<Date> kFirstOfEachMonth = {{1, 1}, {2, 1}, {3, 1}, {4, 1},  {5, 1},  {6, 1},
                                             {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}};

TEST(KeySearch, GivesTheBlocksThatHoldTheRangesOfAFileInOrder) {
  std::vector<Date> one_day = {{5, 1}};
  one_day.insert(one_day.end(), 10, Date{6, 6});
  one_day.push_back({7, 1});
  struct Case {
    std::string name;
    std::vector<Date> events;
    std::vector<KeyRange> ranges;
    std::vector<RecordSpan> expected;
  };
  const std::vector<Case> cases = {
      {"one month", kFirstOfEachMonth, {range({5, 1}, {5, 31})}, {{5, 7}}},
      {"two blocks", kFirstOfEachMonth, {range({3, 1}, {4, 30})}, {{2, 7}}},
      {"the year's two ends",
       kFirstOfEachMonth,
       {range({1, 1}, {1, 31}), range({12, 1}, {12, 31})},
       {{2, 4}, {11, 13}}},
      {"two ranges in one block",
       kFirstOfEachMonth,
       {range({1, 1}, {1, 5}), range({3, 1}, {3, 5})},
       {{2, 4}}},
      {"the last block, cut short",
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}},
       {range({4, 1}, {4, 1})},
       {{5, 5}}},
      {"past every event", kFirstOfEachMonth, {range({13, 1}, {13, 9})}, {}},
      {"one day over four blocks", one_day, {range({6, 6}, {6, 6})}, {{2, 13}}},
      {"empty records between events and after them",
       {{1, 1}, {0, 0}, {2, 1}, {3, 1}, {4, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
       {range({3, 1}, {3, 31})},
       {{5, 7}}},
      {"no events", {}, {range({1, 1}, {12, 31})}, {}},
      {"empty records alone", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {range({1, 1}, {12, 31})}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<RecordSpan>> got = search(c.events, c.ranges);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected);
  }
}

TEST(KeySearch, FindsNothingWhereABlockItReadsIsOutOfOrder) {
  // The 1st and 11th of each month, in 8 blocks; in block 3, which neither bound of the
  // window from January to September looks at, May 11 after June 1.
  std::vector<Date> twice_a_month;
  for (int i = 0; i < 24; ++i) twice_a_month.push_back({1 + i / 2, 1 + i % 2 * 10});
  std::swap(twice_a_month[9], twice_a_month[10]);
  struct Case {
    std::string name;
    std::vector<Date> events;
    KeyRange range;
  };
  const std::vector<Case> cases = {
      {"inside a block between the window's ends", twice_a_month, range({1, 1}, {9, 30})},
      {"inside the window's block",
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 1}, {5, 1}, {7, 1}, {8, 1}, {9, 1}},
       range({5, 1}, {5, 31})},
      {"between blocks",
       {{1, 1}, {2, 1}, {3, 1}, {7, 1}, {8, 1}, {9, 1}, {4, 1}, {5, 1}, {6, 1}, {10, 1}},
       range({5, 1}, {5, 31})},
      // The add screen puts a new event before the first month-0 record, wherever it is.
      {"an event before an empty record",
       {{1, 1}, {2, 1}, {12, 25}, {0, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}},
       range({3, 1}, {3, 31})},
      {"events after a block of empty records",
       {{1, 1}, {2, 1}, {3, 1}, {0, 0}, {0, 0}, {0, 0}, {4, 1}, {5, 1}, {6, 1}},
       range({5, 1}, {5, 31})},
      {"the window's end",
       {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 9}, {5, 2}},
       range({5, 1}, {5, 5})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(search(c.events, {c.range}), std::nullopt);
  }
}

TEST(KeySearch, AFileOfFewBlocksIsCheckedWhole) {
  // February 26 among the Septembers, where a search for it does not look.
  std::vector<Date> events = kFirstOfEachMonth;
  events.insert(events.begin() + 8, Date{2, 26});
  const std::vector<KeyRange> february = {range({2, 20}, {2, 28})};
  EXPECT_EQ(search(events, february, 5), std::nullopt);
  events.erase(events.begin() + 8);
  EXPECT_EQ(search(events, february, 5), std::vector<RecordSpan>({{2, 4}}));
}

}  // namespace
}  // namespace eventfile
