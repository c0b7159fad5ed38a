#include "eventfile/insertion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

const Bytes kZero(56, 0);

// A record that holds no event but still carries a former event's fields.
Bytes month0(int day, int year, std::string_view text) { return event_bytes(0, day, year, text); }

struct Case {
  std::string name;
  std::optional<Bytes> before;  // nothing: no file
  float month, day, year;
  std::string description;
  Bytes after;
  std::optional<int> error = std::nullopt;
};

// Runs every case once per block size: moving records in blocks must give the same bytes
// as moving them one at a time.
void run(const std::vector<Case>& cases) {
  for (const int block : {1, 2, 3, kDefaultBlockRecords}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + ", block " + std::to_string(block));
      Workspace ws(block);
      if (c.before) write_file(ws.event_path(), *c.before);
      std::optional<int> error;
      try {
        insert_sorted(ws.files, [&] { return typed_event(c.month, c.day, c.year, c.description); });
      } catch (const base::RuntimeError& e) {
        error = e.number();
      }
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(read_file_bytes(ws.event_path()), c.after);
      EXPECT_TRUE(ws.open_files.empty());
    }
  }
}

TEST(InsertSortedTest, PlacesTheEventInMonthDayOrder) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes a = event_bytes(1, 5, 0, "A");
  const Bytes c3 = event_bytes(3, 2, 0, "C");
  const Bytes m0 = month0(9, 1999, "gone");
  run({
      {"missing file", std::nullopt, 2, 10, 0, "new", join({kZero, event_bytes(2, 10, 0, "new")})},
      {"empty file", Bytes{}, 2, 10, 0, "new", join({kZero, event_bytes(2, 10, 0, "new")})},
      {"record 1 only", r1, 2, 10, 0, "new", join({r1, event_bytes(2, 10, 0, "new")})},
      {"between two events, before a month-0 record", join({r1, a, c3, m0}), 2, 10, 1990, "B",
       join({r1, a, event_bytes(2, 10, 1990, "B"), c3, m0})},
      {"at the front", join({r1, a, c3}), 1, 1, 0, "first",
       join({r1, event_bytes(1, 1, 0, "first"), a, c3})},
      {"later than all: takes the month-0 record's place", join({r1, a, c3, m0}), 12, 25, 0, "X",
       join({r1, a, c3, event_bytes(12, 25, 0, "X"), m0})},
      {"later than all, no month-0 record: appended", join({r1, a, c3}), 12, 25, 0, "X",
       join({r1, a, c3, event_bytes(12, 25, 0, "X")})},
      {"description cut to 50", join({r1, a}), 5, 5, 0, std::string(60, 'd'),
       join({r1, a, event_bytes(5, 5, 0, std::string(50, 'd'))})},
  });
}

TEST(InsertSortedTest, MonthZeroRecordTwoMeansAnEmptyList) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes later = event_bytes(1, 1, 0, "still here");
  run({
      // The event after the month-0 record 2 is neither compared nor moved.
      {"month-0 record 2 is overwritten", join({r1, month0(3, 3, "old"), later}), 6, 1, 0, "N",
       join({r1, event_bytes(6, 1, 0, "N"), later})},
      {"all-zero record 2", join({r1, kZero, later}), 6, 1, 0, "N",
       join({r1, event_bytes(6, 1, 0, "N"), later})},
  });
}

TEST(InsertSortedTest, SameMonthComparesTheUnroundedDay) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes d4 = event_bytes(3, 4, 0, "four");
  const Bytes d5 = event_bytes(3, 5, 0, "five");
  const Bytes july4 = event_bytes(7, 4, 1776, "first");
  run({
      {"same date goes first", join({r1, july4}), 7, 4, 0, "second",
       join({r1, event_bytes(7, 4, 0, "second"), july4})},
      {"4.5 after day 4, before day 5, stored as 4", join({r1, d4, d5}), 3, 4.5f, 0, "half",
       join({r1, d4, event_bytes(3, 4, 0, "half"), d5})},
      {"4 before day 4", join({r1, d4, d5}), 3, 4, 0, "whole",
       join({r1, event_bytes(3, 4, 0, "whole"), d4, d5})},
      {"5.5 stored as 6, after day 5", join({r1, d4, d5}), 3, 5.5f, 0, "x",
       join({r1, d4, d5, event_bytes(3, 6, 0, "x")})},
      {"day 0 before day 0", join({r1, event_bytes(3, 0, 0, "z")}), 3, 0, 0, "new",
       join({r1, event_bytes(3, 0, 0, "new"), event_bytes(3, 0, 0, "z")})},
      {"year 1990.5 stored as 1990", join({r1, d4}), 2, 1, 1990.5f, "y",
       join({r1, event_bytes(2, 1, 1990, "y"), d4})},
  });
}

TEST(InsertSortedTest, TheFirstMonthZeroRecordEndsTheList) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes a = event_bytes(1, 5, 0, "A");
  const Bytes stray = event_bytes(2, 1, 0, "after the end");
  const Bytes m0 = month0(1, 1, "m0");
  run({
      // Records after the month-0 record are only moved along.
      {"stray event moves along", join({r1, a, m0, stray}), 3, 3, 0, "N",
       join({r1, a, event_bytes(3, 3, 0, "N"), m0, stray})},
      // A trailing part of a record reads as month 0 and lies past the last whole record:
      // nothing moves and the new record replaces it.
      {"over a trailing partial record", join({r1, a, Bytes(20, 0)}), 2, 2, 0, "N",
       join({r1, a, event_bytes(2, 2, 0, "N")})},
  });
}

TEST(InsertSortedTest, OverflowLeavesTheFileUnchanged) {
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 5, 0, "A")});
  const int overflow = base::error::kOverflow;
  run({
      {"year 40000", image, 2, 1, 40000, "x", image, overflow},
      {"day -40000", image, 2, -40000, 0, "x", image, overflow},
      {"day 32767.5 rounds out", image, 2, 32767.5f, 0, "x", image, overflow},
      // The file is opened, and so created, before the numbers are converted.
      {"missing file is created empty", std::nullopt, 2, 1, 1e9f, "x", Bytes{}, overflow},
  });
}

// Every place in a longer file, against inserting into a list.
TEST(InsertSortedTest, EveryPlaceInALongFileMatchesAListInsertion) {
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (int i = 0; i < 20; ++i) records.push_back(event_bytes(1 + i / 2, 10 * (i % 2) + 5, i, "e"));
  std::vector<Case> cases;
  for (std::size_t place = 1; place <= 21; ++place) {
    // Day 1 of the month of the record now at `place`, or December after all of them.
    const int month = place <= 20 ? 1 + static_cast<int>(place - 1) / 2 : 12;
    const int day = place <= 20 ? (place % 2 == 1 ? 1 : 6) : 31;
    std::vector<Bytes> after = records;
    after.insert(after.begin() + static_cast<std::ptrdiff_t>(place),
                 event_bytes(month, day, 0, "new"));
    cases.push_back({"place " + std::to_string(place + 1), join(records), static_cast<float>(month),
                     static_cast<float>(day), 0, "new", join(after)});
  }
  run(cases);
}

}  // namespace
}  // namespace eventfile
