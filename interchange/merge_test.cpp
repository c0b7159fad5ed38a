#include "interchange/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "eventfile/file_change.h"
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

// ---- Several inputs merged in one pass, against inserting them one input after another.

using Inputs = std::vector<std::vector<EventRecord>>;

struct OneByOne {
  Bytes bytes;
  std::vector<InputCounts> counts;
  std::vector<std::vector<std::size_t>> added;  // per input, ascending
};

// Each input in turn: its events already in the file (from record 2 on, month not 0) left
// out, the others inserted the last first.
OneByOne one_by_one(Bytes file, const Inputs& inputs) {
  OneByOne result;
  for (const std::vector<EventRecord>& input : inputs) {
    std::set<Bytes> present;
    for (std::size_t n = 2; n * kRecordBytes <= file.size(); ++n) {
      const auto from = file.begin() + static_cast<std::ptrdiff_t>((n - 1) * kRecordBytes);
      if (from[0] != 0 || from[1] != 0) present.emplace(from, from + kRecordBytes);
    }
    InputCounts counts;
    std::vector<std::size_t> added;
    for (std::size_t i = 0; i < input.size(); ++i) {
      const auto bytes = eventfile::encode(input[i]);
      if (present.contains(Bytes(bytes.begin(), bytes.end()))) {
        ++counts.duplicates;
      } else {
        ++counts.added;
        added.push_back(i);
      }
    }
    for (auto i = added.rbegin(); i != added.rend(); ++i) insert_one(file, input[*i]);
    result.counts.push_back(counts);
    result.added.push_back(added);
  }
  result.bytes = std::move(file);
  return result;
}

struct Merged {
  std::vector<InputCounts> counts;
  std::vector<std::pair<std::size_t, std::size_t>> told;  // (input, index) as each_added said
};

Merged merge(OldFile& old, MergeSink& sink, const Inputs& inputs) {
  Merged merged;
  const std::vector<NewEvents> views(inputs.begin(), inputs.end());
  merged.counts = merge_events(old, views, sink, [&](std::size_t input, std::size_t index) {
    merged.told.emplace_back(input, index);
  });
  return merged;
}

// What each_added must say: every addition, by date, then input, then index.
std::vector<std::pair<std::size_t, std::size_t>> in_date_order(const OneByOne& expected,
                                                               const Inputs& inputs) {
  std::vector<std::pair<std::size_t, std::size_t>> all;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    for (const std::size_t i : expected.added[k]) all.emplace_back(k, i);
  }
  std::stable_sort(all.begin(), all.end(), [&](const auto& a, const auto& b) {
    const EventRecord &x = inputs[a.first][a.second], &y = inputs[b.first][b.second];
    return std::pair(x.month, x.day) < std::pair(y.month, y.day);
  });
  return all;
}

void expect_same(const Merged& merged, const OneByOne& expected, const Inputs& inputs) {
  ASSERT_EQ(merged.counts.size(), inputs.size());
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    SCOPED_TRACE("input " + std::to_string(k));
    EXPECT_EQ(merged.counts[k].added, expected.counts[k].added);
    EXPECT_EQ(merged.counts[k].duplicates, expected.counts[k].duplicates);
  }
  EXPECT_EQ(merged.told, in_date_order(expected, inputs));
}

int total_added(const OneByOne& expected) {
  int added = 0;
  for (const InputCounts& c : expected.counts) added += c.added;
  return added;
}

// Random files of every shape over a few dates and texts, so that equal dates, events
// already stored, copies within and across inputs, month-0 holes, part records and unsorted
// lists all occur often; read in blocks of one to five records, so that dates cross blocks.
struct RandomCase {
  Bytes file;
  Inputs inputs;
  int block_records;
};

RandomCase random_case(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(rng); };
  // Now and then a day far out, so that an input spans more month/day pairs than are counted.
  const auto some_day = [&] { return pick(0, 30) > 0 ? pick(0, 3) : pick(0, 1) ? 32767 : -32768; };
  const auto some_event = [&](int month) {
    return event(month, some_day(), pick(0, 1) * 1990,
                 std::string(1, static_cast<char>('a' + pick(0, 2))));
  };
  RandomCase c;
  c.block_records = pick(1, 5);
  const int shape = pick(0, 9);
  if (shape == 0) {  // no record 1, or part of one
    c.file = Bytes(static_cast<std::size_t>(pick(0, 2) * 20), 0x11);
  } else {
    c.file = reserved_record_bytes();
    std::vector<EventRecord> stored;
    for (int i = pick(0, 14); i > 0; --i) stored.push_back(some_event(pick(1, 4)));
    if (shape < 7) {
      std::stable_sort(stored.begin(), stored.end(),
                       [](const EventRecord& a, const EventRecord& b) {
                         return std::pair(a.month, a.day) < std::pair(b.month, b.day);
                       });
    }
    if (shape == 1) stored.clear();  // record 2 of month 0...
    for (int i = shape < 4 ? pick(0, 3) : 0; i > 0; --i) stored.push_back(event(0, 0, 0, ""));
    if (shape == 2 || shape == 8) {  // ... or holes
      stored.insert(stored.begin() + pick(0, static_cast<int>(stored.size())),
                    event(0, pick(0, 3), 0, "a"));
    }
    for (const EventRecord& r : stored) {
      const auto bytes = eventfile::encode(r);
      c.file.insert(c.file.end(), bytes.begin(), bytes.end());
    }
    if (shape == 9) c.file.resize(c.file.size() - static_cast<std::size_t>(pick(1, 55)));
  }
  for (int k = pick(1, 4); k > 0; --k) {
    std::vector<EventRecord> input;
    for (int i = pick(0, 8); i > 0; --i) input.push_back(some_event(pick(1, 4)));
    if (pick(0, 2) == 0) {  // as an export gives them
      std::stable_sort(input.begin(), input.end(), [](const EventRecord& a, const EventRecord& b) {
        return std::pair(a.month, a.day) < std::pair(b.month, b.day);
      });
    }
    c.inputs.push_back(input);
  }
  return c;
}

// check(case, expected) on `rounds` random cases, up to the first that fails.
template <typename Check>
void for_random_cases(unsigned seed, int rounds, Check check) {
  std::mt19937 rng(seed);
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE(round);
    const RandomCase c = random_case(rng);
    check(c, one_by_one(c.file, c.inputs));
  }
}

TEST(MergeEventsTest, EqualsInsertingInputAfterInputOnRandomFiles) {
  for_random_cases(2027, 2000, [](const RandomCase& c, const OneByOne& expected) {
    BytesFile file(c.file, c.block_records);
    expect_same(merge(file, file, c.inputs), expected, c.inputs);
    if (total_added(expected) > 0) {
      EXPECT_EQ(file.merged(), expected.bytes);
    } else {
      EXPECT_EQ(file.merged(), Bytes{}) << "nothing written when nothing is added";
    }
  });
}

// The change that replaces the event file, and the dry run's reading of it, in small blocks.
TEST(MergeEventsTest, WritesTheChangeAndCountsWithoutWriting) {
  for_random_cases(7, 40, [](const RandomCase& c, const OneByOne& expected) {
    Workspace ws(c.block_records);
    write_file(ws.event_path(), c.file);
    {
      eventfile::RecordFile file = eventfile::RecordFile::open(ws.files, eventfile::kEventFileName);
      ReadOnlyMerge dry_run(&file);
      expect_same(merge(dry_run, dry_run, c.inputs), expected, c.inputs);
      file.close();
    }
    {
      eventfile::FileChange change(ws.files, eventfile::kEventFileName);
      ChangeFiles replacement(change);
      expect_same(merge(replacement, replacement, c.inputs), expected, c.inputs);
      // As the import does: nothing added, nothing replaced.
      if (total_added(expected) > 0) change.commit();
    }
    EXPECT_EQ(read_file_bytes(ws.event_path()), expected.bytes);
  });
  ReadOnlyMerge missing(nullptr);
  const Inputs inputs = {{event(2, 2, 0, "x"), event(1, 1, 0, "y")}, {event(2, 2, 0, "x")}};
  expect_same(merge(missing, missing, inputs), one_by_one({}, inputs), inputs);
}

// The old file's records go from block reads to copies: the merge of a plain sorted file
// never holds it whole, nor writes it back record by record.
class WatchedFile : public BytesFile {
 public:
  using BytesFile::BytesFile;
  void read(std::int64_t first, std::span<std::uint8_t> bytes) override {
    largest_read = std::max(largest_read, bytes.size());
    BytesFile::read(first, bytes);
  }
  void append(std::span<const std::uint8_t> bytes) override {
    appended += bytes.size();
    BytesFile::append(bytes);
  }
  void copy(std::int64_t from, std::int64_t to) override {
    copied += static_cast<std::size_t>(to - from);
    BytesFile::copy(from, to);
  }
  std::size_t largest_read = 0, appended = 0, copied = 0;
};

TEST(MergeEventsTest, CopiesTheFileInBlocksRatherThanHoldingIt) {
  std::vector<EventRecord> stored, incoming;
  for (int i = 0; i < 600; ++i) {
    stored.push_back(event(1 + i % 12, 1 + i % 28, 1900 + i, "stored " + std::to_string(i)));
    if (i % 3 == 0) incoming.push_back(event(1 + i % 12, 1 + i % 28, 0, "new"));
  }
  incoming.push_back(stored[17]);
  const Bytes file = merge_sorted(Bytes{}, stored).bytes;
  WatchedFile watched(file, 8);
  const Inputs inputs = {incoming};
  const OneByOne expected = one_by_one(file, inputs);
  expect_same(merge(watched, watched, inputs), expected, inputs);
  EXPECT_EQ(watched.merged(), expected.bytes);
  EXPECT_EQ(watched.largest_read, 8u * kRecordBytes);
  EXPECT_EQ(watched.appended, (incoming.size() - 1) * kRecordBytes);
  EXPECT_EQ(watched.copied, file.size());
}

// More new events of one date than the merge keeps at hand while it looks for duplicates.
TEST(MergeEventsTest, FindsDuplicatesAmongVeryManyEventsOfOneDate) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes file = join({r1, event_bytes(3, 6, 0, "before"), event_bytes(3, 7, 0, "x5"),
                           event_bytes(3, 7, 0, "x9"), event_bytes(4, 1, 0, "after")});
  Inputs inputs(2);
  for (int i = 0; i < 66'000; ++i) inputs[0].push_back(event(3, 7, 0, "x" + std::to_string(i)));
  inputs[1] = {event(3, 7, 0, "x7"), event(3, 7, 0, "new")};
  std::vector<Bytes> records = {r1, event_bytes(3, 6, 0, "before"), event_bytes(3, 7, 0, "new")};
  for (int i = 0; i < 66'000; ++i) {
    if (i != 5 && i != 9) records.push_back(event_bytes(3, 7, 0, "x" + std::to_string(i)));
  }
  for (const char* stored : {"x5", "x9"}) records.push_back(event_bytes(3, 7, 0, stored));
  records.push_back(event_bytes(4, 1, 0, "after"));

  BytesFile merged(file);
  const std::vector<NewEvents> views(inputs.begin(), inputs.end());
  const std::vector<InputCounts> counts = merge_events(merged, views, merged);
  EXPECT_EQ(counts[0].added, 65'998);
  EXPECT_EQ(counts[0].duplicates, 2);
  EXPECT_EQ(counts[1].added, 1);
  EXPECT_EQ(counts[1].duplicates, 1);
  EXPECT_EQ(merged.merged(), join(records));
}

}  // namespace
}  // namespace interchange
