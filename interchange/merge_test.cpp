#include "interchange/merge.h"

#include <gtest/gtest.h>

#include <random>

#include "eventfile/insertion.h"
#include "testing/records.h"
#include "testing/workspace.h"

namespace interchange {

using namespace test_support;
namespace {

using eventfile::EventRecord;

EventRecord event(int month, int day, int year, std::string_view text) {
  return test_support::event_record(month, day, year, text);
}

Bytes month0(int day, int year, std::string_view text) { return event_bytes(0, day, year, text); }

struct FileCase {
  std::string name;
  std::optional<Bytes> before;
};

// Files of every shape the add screen may meet, odd ones included.
std::vector<FileCase> odd_files() {
  const Bytes r1 = reserved_record_bytes();
  const Bytes a = event_bytes(1, 5, 0, "A"), c = event_bytes(3, 2, 1990, "C");
  const Bytes z = event_bytes(12, 31, 0, "Z");
  return {
      {"no file", std::nullopt},
      {"empty", Bytes{}},
      {"30 bytes", Bytes(30, 0xAB)},
      {"record 1 only", r1},
      {"sorted", join({r1, a, c, z})},
      {"sorted, a month-0 record, then more", join({r1, a, month0(9, 1999, "gone"), c})},
      {"record 2 empty, an event after it", join({r1, month0(1, 1, "x"), z, a})},
      {"unsorted", join({r1, z, a, c})},
      {"a partial record at the end", join({r1, a, Bytes{0x02, 0x00, 0x07, 0x00, 0x41}})},
      {"a partial record holding only a month", join({r1, a, Bytes{0x0C, 0x00}})},
      {"a negative month", join({r1, event_bytes(-3, 1, 0, "neg"), c})},
  };
}

const std::vector<EventRecord> kNew = {event(2, 10, 0, "B"), event(3, 2, 0, "same date"),
                                       event(12, 31, 1980, "last"), event(1, 1, 0, "first"),
                                       event(3, 2, 0, "same date, later")};

// insert_one is the reference merge_sorted is checked against, so it is checked first
// against the add screen's own insertion on real files.
TEST(InsertOneTest, GivesTheBytesOfTheAddScreensInsertion) {
  for (const FileCase& f : odd_files()) {
    SCOPED_TRACE(f.name);
    Workspace ws(2);
    if (f.before) write_file(ws.event_path(), *f.before);
    Bytes memory = f.before.value_or(Bytes{});
    for (const EventRecord& e : kNew) {
      eventfile::insert_sorted(ws.files, e.month, e.day, e.year, eventfile::description_text(e));
      insert_one(memory, e);
      ASSERT_EQ(read_file_bytes(ws.event_path()), memory);
    }
  }
}

TEST(MergeSortedTest, EqualsInsertingOneByOneOnEveryShapeOfFile) {
  for (const FileCase& f : odd_files()) {
    SCOPED_TRACE(f.name);
    Bytes one_by_one = f.before.value_or(Bytes{});
    for (auto e = kNew.rbegin(); e != kNew.rend(); ++e) insert_one(one_by_one, *e);
    const MergeResult merged = merge_sorted(f.before.value_or(Bytes{}), kNew);
    EXPECT_EQ(merged.bytes, one_by_one);
    EXPECT_EQ(merged.added, static_cast<int>(kNew.size()));
  }
}

// Random files and events over a few dates, so that equal dates, month-0 records in the
// middle and unsorted lists all occur often.
TEST(MergeSortedTest, EqualsInsertingOneByOneOnRandomFiles) {
  std::mt19937 rng(12);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Bytes file = reserved_record_bytes();
    const bool sorted = pick(0, 1) == 0;
    std::vector<EventRecord> stored;
    for (int i = pick(0, 12); i > 0; --i) {
      stored.push_back(event(pick(0, 6) == 0 ? 0 : pick(1, 4), pick(0, 3), 0, "s"));
    }
    if (sorted) {
      std::erase_if(stored, [](const EventRecord& r) { return r.month == 0; });
      std::sort(stored.begin(), stored.end(), [](const EventRecord& a, const EventRecord& b) {
        return a.month != b.month ? a.month < b.month : a.day < b.day;
      });
      if (pick(0, 1)) stored.push_back(event(0, 0, 0, ""));
    }
    for (const EventRecord& r : stored) {
      const auto bytes = eventfile::encode(r);
      file.insert(file.end(), bytes.begin(), bytes.end());
    }
    if (pick(0, 5) == 0) file.resize(file.size() - static_cast<std::size_t>(pick(1, 55)));
    std::vector<EventRecord> incoming;
    for (int i = pick(0, 10); i > 0; --i) {
      incoming.push_back(
          event(pick(1, 4), pick(0, 3), i, std::string("n").append(std::to_string(i))));
    }
    Bytes expected = file;
    for (auto e = incoming.rbegin(); e != incoming.rend(); ++e) insert_one(expected, *e);
    EXPECT_EQ(merge_sorted(file, incoming).bytes, expected);
  }
}

TEST(MergeSortedTest, LeavesOutEventsAlreadyThere) {
  const Bytes r1 = reserved_record_bytes();
  // A month-0 record that still holds an event's fields is no event: that one is added.
  const Bytes file = join({r1, event_bytes(5, 5, 1985, "Ann's birthday"), month0(6, 6, "Ghost"),
                           event_bytes(7, 7, 0, "After the end")});
  const std::vector<EventRecord> incoming = {
      event(5, 5, 1985, "Ann's birthday"),  // in the file
      event(5, 5, 1986, "Ann's birthday"),  // another year
      event(6, 6, 0, "Ghost"),              // only in a month-0 record
      event(7, 7, 0, "After the end"),      // shown by the list after the month-0 record
      event(5, 5, 1986, "Ann's birthday"),  // twice in the import, as in its source
  };
  const MergeResult merged = merge_sorted(file, incoming);
  EXPECT_EQ(merged.added, 3);
  EXPECT_EQ(merged.duplicates, 2);
  EXPECT_EQ(merged.added_indexes, (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(merged.bytes,
            join({r1, event_bytes(5, 5, 1986, "Ann's birthday"),
                  event_bytes(5, 5, 1986, "Ann's birthday"),
                  event_bytes(5, 5, 1985, "Ann's birthday"), event_bytes(6, 6, 0, "Ghost"),
                  month0(6, 6, "Ghost"), event_bytes(7, 7, 0, "After the end")}));
  const MergeResult again = merge_sorted(merged.bytes, incoming);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.duplicates, 5);
  EXPECT_EQ(again.bytes, merged.bytes);
}

TEST(MergeSortedTest, KeepsTheOrderOfEventsOfOneDate) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes file = join({r1, event_bytes(3, 2, 0, "stored")});
  const MergeResult merged = merge_sorted(
      file,
      std::vector{event(3, 2, 0, "first"), event(1, 1, 0, "other date"), event(3, 2, 0, "second")});
  EXPECT_EQ(merged.bytes,
            join({r1, event_bytes(1, 1, 0, "other date"), event_bytes(3, 2, 0, "first"),
                  event_bytes(3, 2, 0, "second"), event_bytes(3, 2, 0, "stored")}));
}

}  // namespace
}  // namespace interchange
