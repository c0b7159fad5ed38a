// The exporters read their records as they go: what an event becomes is written before the
// next one is read, and the UIDs of identical events count them in file order whatever the
// order of the file.
#include "interchange/export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "testing/records.h"

namespace interchange {
namespace {

using eventfile::EventRecord;

EventRecord event(int month, int day, int year, std::string_view text) {
  return test_support::event_record(month, day, year, text);
}

std::vector<std::string> uids_of(const std::vector<EventRecord>& records) {
  std::vector<std::string> uids;
  each_ics_uid(records_of(records), [&](std::string_view uid) { uids.emplace_back(uid); });
  return uids;
}

TEST(ExportUidTest, IdenticalEventsAreNumberedByOccurrenceInAnyOrder) {
  const EventRecord a = event(5, 5, 0, "same");
  const EventRecord b = event(5, 5, 0, "other");
  const EventRecord c = event(1, 1, 1990, "same");  // the same text on another date
  const EventRecord bad = event(4, 31, 0, "same");  // left out: takes no number
  struct Case {
    const char* name;
    std::vector<EventRecord> records;
    std::vector<std::pair<EventRecord, int>> expected;  // each event written and its count
  };
  const Case cases[] = {
      {"twins side by side", {a, a, b}, {{a, 1}, {a, 2}, {b, 1}}},
      {"twins apart on their date", {a, b, a, b, a}, {{a, 1}, {b, 1}, {a, 2}, {b, 2}, {a, 3}}},
      {"in month/day order, twins across other dates",
       {c, a, a, event(6, 1, 0, "x"), event(6, 1, 0, "x")},
       {{c, 1}, {a, 1}, {a, 2}, {event(6, 1, 0, "x"), 1}, {event(6, 1, 0, "x"), 2}}},
      {"out of order, twins far apart",
       {a, c, bad, b, c, event(1, 1, 0, "y"), a},
       {{a, 1}, {c, 1}, {b, 1}, {c, 2}, {event(1, 1, 0, "y"), 1}, {a, 2}}},
      {"out of order, three of them",
       {b, a, c, a, c, a},
       {{b, 1}, {a, 1}, {c, 1}, {a, 2}, {c, 2}, {a, 3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> expected;
    for (const auto& [record, occurrence] : k.expected) {
      expected.push_back(event_uid(record, occurrence));
    }
    EXPECT_EQ(uids_of(k.records), expected);

    std::ostringstream out;
    export_ics(k.records, 1'700'000'000, out);
    std::vector<std::string> written;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("UID:")) written.push_back(line.substr(4, line.size() - 5));
    }
    EXPECT_EQ(written, expected) << "the text carries the UIDs that the names are made of";
  }
}

// More events out of order than the hashes looked at in one pass: the twins are found in
// every slice of them.
TEST(ExportUidTest, TwinsAreFoundInAFileOutOfOrderTooLargeForOnePass) {
  constexpr int kEvents = 600'000;
  std::vector<EventRecord> records;
  records.reserve(kEvents);
  for (int i = 0; i < kEvents; ++i) {
    records.push_back(event(12 - i % 12, 1 + i % 28, 0, "event " + std::to_string(i)));
  }
  // Copies of a few, each far from its original.
  const std::vector<int> copied = {0, 1, 77'777, 299'999, 599'999};
  for (const int i : copied)
    records[static_cast<std::size_t>((i + 300'000) % kEvents)] = records[i];
  const std::vector<std::string> uids = uids_of(records);
  ASSERT_EQ(uids.size(), records.size());
  for (const int i : copied) {
    SCOPED_TRACE(i);
    const std::size_t copy = static_cast<std::size_t>((i + 300'000) % kEvents);
    const std::size_t first = std::min<std::size_t>(copy, static_cast<std::size_t>(i));
    const std::size_t second = std::max<std::size_t>(copy, static_cast<std::size_t>(i));
    EXPECT_EQ(uids[first], event_uid(records[first], 1));
    EXPECT_EQ(uids[second], event_uid(records[second], 2));
  }
  EXPECT_EQ(uids[12345], event_uid(records[12345], 1));
}

// Each format has written the event before it asks for the next one.
TEST(ExportStreamTest, EachEventIsWrittenBeforeTheNextIsRead) {
  const std::vector<EventRecord> records = {event(1, 2, 0, "first"), event(3, 4, 1990, "second"),
                                            event(5, 6, 0, "third")};
  struct Case {
    const char* format;
    std::function<ExportReport(const RecordSource&, std::ostream&)> exporter;
  };
  const Case cases[] = {
      {"ics", [](const RecordSource& r, std::ostream& out) { return export_ics_from(r, 1, out); }},
      {"csv", export_csv_from},
      {"json", export_json_from},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::ostringstream out;
    std::vector<std::string> seen;  // the output as each record was asked for
    const RecordSource source = [&](const EachRecord& each) {
      for (std::size_t i = 0; i < records.size(); ++i) {
        seen.push_back(out.str());
        each(static_cast<std::int64_t>(i) + 1, records[i]);
      }
    };
    EXPECT_EQ(c.exporter(source, out).written, 3);
    ASSERT_GE(seen.size(), 3u);
    const std::vector<std::string> last(seen.end() - 3, seen.end());  // the pass that writes
    EXPECT_EQ(last[0].find("first"), std::string::npos);
    EXPECT_NE(last[1].find("first"), std::string::npos);
    EXPECT_EQ(last[1].find("second"), std::string::npos);
    EXPECT_NE(last[2].find("second"), std::string::npos);
    EXPECT_EQ(last[2].find("third"), std::string::npos);
    EXPECT_NE(out.str().find("third"), std::string::npos);
  }
}

// The JSON is laid out as the library lays out the same document, whatever it holds.
TEST(ExportJsonTest, IsTheLibrarysOwnLayoutOfTheEvents) {
  const std::vector<std::vector<EventRecord>> files = {
      {},
      {event(4, 31, 0, "only one, left out")},
      {event(1, 1, 0, "one")},
      {event(3, 7, 1990, "a \"quoted\" \\ word"), event(2, 29, 0, "\x01\x1F\x7F\x82\xFF"),
       event(12, 31, -44, "before year 1"), event(0, 0, 0, "")},
  };
  for (const auto& records : files) {
    SCOPED_TRACE(records.size());
    std::ostringstream out;
    const ExportReport report = export_json(records, out);
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(out.str());
    EXPECT_EQ(out.str(), parsed.dump(2) + "\n");
    ASSERT_EQ(parsed.size(), static_cast<std::size_t>(report.written));
  }
}

}  // namespace
}  // namespace interchange
