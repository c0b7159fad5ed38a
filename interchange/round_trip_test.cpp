// Exports read back by the imports: a file made by the add screen's insertion, exported and
// imported into an empty file, is the same file again, byte for byte.
#include <gtest/gtest.h>

#include <sstream>

#include "interchange/export.h"
#include "interchange/import.h"
#include "interchange/import_test_support.h"
#include "interchange/merge.h"
#include "testing/records.h"

namespace interchange {
namespace {

using eventfile::EventRecord;
using Bytes = std::vector<std::uint8_t>;

EventRecord event(int month, int day, int year, std::string_view text) {
  return test_support::event_record(month, day, year, text);
}

struct Case {
  std::string name;
  std::vector<EventRecord> typed;  // in the order the add screen took them
};

// The dates are real and the years are none or from 1604 to 9999, so all three formats can hold
// each of these events. The round trip counts on that: it expects as many events written as typed,
// with nothing changed or skipped, so a year such as 10000, which iCalendar refuses, can't be
// added here.
const Case kFiles[] = {
    {"one event", {event(4, 12, 1985, "Ann's birthday")}},
    {"with and without years, the first and last days",
     {event(12, 31, 0, "New Year's Eve"), event(1, 1, 2000, "Y2K"), event(7, 4, 1776, "old"),
      event(3, 3, 0, "")}},
    {"February 29 from leap years and none",
     {event(2, 29, 1992, "leap"), event(2, 29, 2000, "leap century"), event(2, 29, 0, "none"),
      event(2, 28, 0, "the day before")}},
    {"years of four digits past 3000",
     {event(1, 1, 3001, "libical's last year is 3000"), event(2, 29, 4000, "leap"),
      event(12, 31, 9999, "the last")}},
    {"one date many times, and the same event twice",
     {event(5, 5, 0, "a"), event(5, 5, 0, "b"), event(5, 5, 1950, "c"), event(5, 5, 0, "a")}},
    {"CP437 letters and symbols, commas, quotes, blanks in front",
     {event(6, 1, 0, "Caf\x82 M\x81ller \x9B\xAB\xE3\x01\x7F"), event(6, 2, 0, "a, \"b\"; c\\d"),
      event(6, 3, 0, "   indented"), event(6, 4, 0, std::string(50, 'x'))}},
    {"a real year of 1604 beside none", {event(9, 9, 1604, "year"), event(9, 9, 0, "none")}},
};

// An event goes in front of those already stored for its month and day, whatever their years. So
// typing "a", "b", "c", "a" on May 5 stores a, c, b, a. Tests that compare bytes with this file
// check the order within a date too.
Bytes typed_in(const std::vector<EventRecord>& events) {
  Bytes file;
  for (const EventRecord& e : events) insert_one(file, e);
  return file;
}

using Exporter = ExportReport (*)(std::span<const EventRecord>, std::ostream&);

// Fixes the time export_ics takes as an argument, which gives it the Exporter signature that
// export_csv and export_json already have.
ExportReport ics_at_noon(std::span<const EventRecord> records, std::ostream& out) {
  return export_ics(records, 1'700'000'000, out);
}

// The import gets the name "x" for all three formats, so it has to tell them apart by the text
// alone. Merging into an empty file then has to give back both the fields and the order of events
// on one date, which works because merge_sorted keeps the order of its input.
TEST(RoundTripTest, ExportThenImportIntoAnEmptyFileGivesTheSameBytes) {
  const std::pair<const char*, Exporter> formats[] = {
      {"ics", ics_at_noon}, {"csv", export_csv}, {"json", export_json}};
  for (const auto& [format, exporter] : formats) {
    for (const Case& c : kFiles) {
      SCOPED_TRACE(std::string(format) + ": " + c.name);
      const Bytes file = typed_in(c.typed);
      std::ostringstream out;
      const ExportReport report = exporter(test_support::events_in(file), out);
      EXPECT_EQ(report.written, static_cast<int>(c.typed.size()));
      const ImportResult back = imported("x", out.str());
      EXPECT_EQ(back.changed, 0);
      EXPECT_EQ(back.skipped, 0);
      const MergeResult merged = merge_sorted(Bytes{}, back.events);
      EXPECT_EQ(merged.bytes, file);

      // Duplicates are judged against the file as it was before the merge, not within the import.
      // That is why the two equal "a" events of May 5 both went into the empty file above, and why
      // both are left out now.
      EXPECT_EQ(merge_sorted(merged.bytes, back.events).added, 0);
    }
  }
}

TEST(ExportTest, LeavesOutDaysNoMonthHasAndSaysWhich) {
  // Record 1, then events 1 to 5 as the delete screen numbers them.
  Bytes file(56, 0);
  for (const EventRecord& r :
       {event(4, 31, 1990, "April 31"), event(1, 1, 0, "kept"), event(0, 9, 9, "a month-0 record"),
        event(2, 0, 0, "day 0"), event(13, 1, 0, "month 13"), event(5, 45, 0, "day 45")}) {
    // Appended directly rather than through insert_one, so that the records stay in this unsorted
    // order and the month-0 record stays third. The numbers in the warnings depend on these
    // positions.
    const auto bytes = eventfile::encode(r);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  std::ostringstream csv;
  const ExportReport report = export_csv(test_support::events_in(file), csv);
  EXPECT_EQ(csv.str(), "month,day,year,description\r\n1,1,,kept\r\n");
  EXPECT_EQ(report.written, 1);
  // Six events give one written and four left out: the month-0 record is in neither count and has
  // no warning. It still takes number 3, so "day 0" is event 4.
  EXPECT_EQ(report.left_out, 4);
  EXPECT_EQ(report.warnings,
            (std::vector<std::string>{"event 1, 4/31 \"April 31\": April has no day 31; left out",
                                      "event 4, 2/0 \"day 0\": February has no day 0; left out",
                                      "event 5, 13/1 \"month 13\": there is no month 13; left out",
                                      "event 6, 5/45 \"day 45\": May has no day 45; left out"}));
}

TEST(ExportTest, CsvCarriesEveryYearBackIn) {
  // Only CSV is tried, since iCalendar has no years below 1 or above 9999. Year -4 counts as a
  // leap year, being divisible by 4 and not by 100, so its February 29 must survive. 32767 is the
  // largest year a signed 16-bit field holds.
  const Bytes file = typed_in({event(7, 3, -44, "before year 1"), event(2, 29, -4, "leap"),
                               event(7, 2, 12000, "five digits"), event(1, 1, 32767, "last")});
  std::ostringstream out;
  EXPECT_EQ(export_csv(test_support::events_in(file), out).written, 4);
  EXPECT_EQ(merge_sorted(Bytes{}, imported("x", out.str()).events).bytes, file);
}

// A spreadsheet runs a cell that starts with "=", "+", "-" or "@"; an apostrophe in front
// makes it text there, and the import takes that one apostrophe off again.
TEST(ExportTest, CsvWritesADescriptionASpreadsheetWouldRunAsText) {
  // The mark must be reversible. "'=already marked" gets a second apostrophe, or the import would
  // strip its own; "'plain" gets none, as no formula sign follows, and the import must leave it
  // alone. Only descriptions are marked: the year -5 goes out bare.
  const Bytes file = typed_in({event(1, 1, 0, "=HYPERLINK(\"x\")"), event(1, 2, 0, "+49 30 1234"),
                               event(1, 3, -5, "-minus"), event(1, 4, 0, "@home"),
                               event(1, 5, 0, "'=already marked"), event(1, 6, 0, "'plain"),
                               event(1, 7, 0, "a=b")});
  std::ostringstream out;
  export_csv(test_support::events_in(file), out);
  EXPECT_EQ(out.str(),
            "month,day,year,description\r\n1,1,,\"'=HYPERLINK(\"\"x\"\")\"\r\n1,2,,'+49 30 1234\r\n"
            "1,3,-5,'-minus\r\n1,4,,'@home\r\n1,5,,''=already marked\r\n1,6,,'plain\r\n"
            "1,7,,a=b\r\n");
  EXPECT_EQ(merge_sorted(Bytes{}, imported("x", out.str()).events).bytes, file);
  EXPECT_EQ(shown(imported("x", "month,day,year,description\r\n1,1,,=1+1\r\n").events),
            std::vector<std::string>{"1/1/0 =1+1"})
      << "as a spreadsheet saves it again";
}

TEST(ExportTest, LeavesOutWhatAFormatCannotHoldAndSaysWhich) {
  const std::vector<EventRecord> records = {
      event(2, 29, 1990, "common"), event(1, 1, 10000, "five digits"),
      event(1, 2, -1, "before year 1"), event(1, 3, 9999, "kept"), event(2, 29, 2000, "kept")};
  // 1990 is no leap year, so this event is refused by all three formats, while the same day in
  // 2000 is kept. iCalendar refuses two more for their years, which leaves 2 of 5 written there
  // and 4 of 5 in CSV and JSON.
  const std::string common = "event 1, 2/29/1990 \"common\": February 1990 has no day 29; left out";
  struct Case {
    const char* format;
    Exporter exporter;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"ics",
       ics_at_noon,
       {common, "event 2, 1/1/10000 \"five digits\": iCalendar has no year 10000; left out",
        "event 3, 1/2/-1 \"before year 1\": iCalendar has no year -1; left out"}},
      {"csv", export_csv, {common}},
      {"json", export_json, {common}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::ostringstream out;
    const ExportReport report = c.exporter(records, out);
    EXPECT_EQ(report.warnings, c.warnings);
    EXPECT_EQ(report.left_out, static_cast<int>(c.warnings.size()));
    EXPECT_EQ(report.written, static_cast<int>(records.size() - c.warnings.size()));
    // JSON writes the event of year -1, but years below 0 are read only from CSV, so its count
    // isn't compared.
    if (c.exporter != export_json) {
      EXPECT_EQ(imported("x", out.str()).events.size(), static_cast<std::size_t>(report.written));
    }
  }
}

// The import drops an event whose UID it has already seen, so two identical events need different
// UIDs or one would be lost. The UIDs must also not depend on the export time, or a later export
// of the same events would look new.
TEST(ExportTest, IcsUidsStayAndTellIdenticalEventsApart) {
  const std::vector<EventRecord> records = {event(5, 5, 0, "same"), event(5, 5, 0, "same"),
                                            event(5, 5, 0, "other")};
  const auto uids = [&](std::time_t now) {
    std::ostringstream out;
    export_ics(records, now, out);
    std::vector<std::string> found;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("UID:")) found.push_back(line);
    }
    return found;
  };
  const std::vector<std::string> first = uids(1'700'000'000);
  // Stops the test here if the count is wrong, as the lines below index into the vector.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  EXPECT_EQ(uids(1'800'000'000), first);
}

}  // namespace
}  // namespace interchange
