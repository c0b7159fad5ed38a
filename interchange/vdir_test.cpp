/*
 * Checks the splitting of calendars and the recognition of own files, partly on text the real
 * export writes and partly on calendars spelled out by hand. The first test goes all the way
 * round: records are exported and split, and each item is imported again and recognised as own.
 * The others vary a good calendar or file name a little at a time, so that a failure points at one
 * rule.
 */
#include "interchange/vdir.h"

#include <gtest/gtest.h>

#include <sstream>

#include "interchange/export.h"
#include "interchange/import_test_support.h"
#include "testing/records.h"

namespace interchange {
namespace {

using eventfile::EventRecord;

EventRecord event(int month, int day, int year, std::string_view text) {
  return test_support::event_record(month, day, year, text);
}

// One fixed moment keeps these texts equal from call to call; the stamp test writes its second
// export at another moment itself.
std::string exported(const std::vector<EventRecord>& records) {
  std::ostringstream out;
  export_ics(records, 1'800'000'000, out);
  return out.str();
}

TEST(VdirTest, AnExportSplitsIntoOneWholeCalendarPerEventNamedByItsUid) {
  // Two identical events: their items must not share a name.
  const std::vector<EventRecord> records = {event(3, 7, 1990, "Anna"), event(12, 25, 0, "Xmas"),
                                            event(3, 7, 1990, "Anna"), event(4, 31, 0, "none")};
  const std::vector<CalendarItem> items = split_calendar(exported(records));
  // A wrong count must stop the test here, because the loop uses the number of items to index two
  // arrays of three entries.
  ASSERT_EQ(items.size(), 3u) << "April 31 is left out by the export";
  // The third record equals the first, so its UID is that of the first event's second occurrence.
  // This number is what keeps the twins' file names apart.
  const std::string uids[] = {event_uid(records[0], 1), event_uid(records[1], 1),
                              event_uid(records[0], 2)};
  const std::vector<std::string> expected[] = {
      {"3/7/1990 Anna"}, {"12/25/0 Xmas"}, {"3/7/1990 Anna"}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i].uid, uids[i]);
    EXPECT_EQ(items[i].file_name, uids[i] + ".ics");
    EXPECT_TRUE(items[i].text.starts_with("BEGIN:VCALENDAR\r\nPRODID:-//Kalendro//Kalendro//EN"));
    EXPECT_TRUE(items[i].text.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));
    // The ending checked above shows that there is an event; equal first and last positions show
    // that there is no second one.
    EXPECT_EQ(items[i].text.find("BEGIN:VEVENT"), items[i].text.rfind("BEGIN:VEVENT"));
    // Reading the item back alone shows that it holds its event without help from its neighbours.
    EXPECT_EQ(shown(imported("item", items[i].text).events), expected[i]);
    EXPECT_TRUE(is_own_item(items[i].file_name, items[i].text));
  }
  EXPECT_TRUE(split_calendar(exported({})).empty());
}

TEST(VdirTest, NestedComponentsStayInTheirEventAndTheirUidIsNotTheEvents) {
  const std::string calendar = crlf(
      "BEGIN:VCALENDAR\nPRODID:-//Kalendro//Kalendro//EN\nVERSION:2.0\n"
      "BEGIN:VEVENT\nUID:0123456789abcdef-1@kalen\n dro\nBEGIN:VALARM\nUID:alarm-1\n"
      "ACTION:DISPLAY\nEND:VALARM\nSUMMARY:a\nEND:VEVENT\n"
      "BEGIN:VEVENT\nSUMMARY:no uid\nEND:VEVENT\nEND:VCALENDAR\n");
  // The alarm's UID comes after the event's, so taking the last UID at any depth would name this
  // item alarm-1.
  const std::vector<CalendarItem> items = split_calendar(calendar);
  ASSERT_EQ(items.size(), 1u) << "an event without a UID has no name to go under";
  EXPECT_EQ(items[0].uid, "0123456789abcdef-1@kalendro") << "a folded UID line is unfolded";
  // The text keeps the fold inside the UID line, although uid holds the joined value.
  EXPECT_EQ(items[0].text, crlf("BEGIN:VCALENDAR\nPRODID:-//Kalendro//Kalendro//EN\nVERSION:2.0\n"
                                "BEGIN:VEVENT\nUID:0123456789abcdef-1@kalen\n dro\n"
                                "BEGIN:VALARM\nUID:alarm-1\nACTION:DISPLAY\nEND:VALARM\n"
                                "SUMMARY:a\nEND:VEVENT\nEND:VCALENDAR\n"));
}

TEST(VdirTest, OnlyAFileOfAnExportUidWithKalendrosCalendarIsItsOwn) {
  const std::string name = "0123456789abcdef-12@kalendro.ics";
  // The event text brings its own line end while prodid gets one here, so a case can pass two
  // events in a row.
  const auto calendar = [](std::string_view prodid, std::string_view event) {
    return crlf("BEGIN:VCALENDAR\n" + std::string(prodid) + "\nVERSION:2.0\n" + std::string(event) +
                "END:VCALENDAR\n");
  };
  const std::string own_event = "BEGIN:VEVENT\nUID:0123456789abcdef-12@kalendro\nEND:VEVENT\n";
  const std::string own = calendar("PRODID:-//Kalendro//Kalendro//EN", own_event);
  struct Case {
    const char* what;
    std::string name;
    std::string content;
    bool own;
  };
  // From the third entry on, the name or the content is off. Cut short loses 15 characters,
  // exactly END:VCALENDAR and its CR LF. The name with 15 hex digits still reaches the least
  // length of 18 and fails because its hyphen stands one place early.
  const Case cases[] = {
      {"as the export writes it", name, own, true},
      {"with LF line ends", name,
       "BEGIN:VCALENDAR\nPRODID:-//Kalendro//Kalendro//EN\n" + own_event + "END:VCALENDAR\n", true},
      {"another program's PRODID", name, calendar("PRODID:-//Phone//EN", own_event), false},
      {"the PRODID only inside the event", name,
       calendar("PRODID:-//Phone//EN",
                "BEGIN:VEVENT\nPRODID:-//Kalendro//Kalendro//EN\n"
                "UID:0123456789abcdef-12@kalendro\nEND:VEVENT\n"),
       false},
      {"another event's UID", name,
       calendar("PRODID:-//Kalendro//Kalendro//EN",
                "BEGIN:VEVENT\nUID:0123456789abcdef-13@kalendro\nEND:VEVENT\n"),
       false},
      {"two events", name, calendar("PRODID:-//Kalendro//Kalendro//EN", own_event + own_event),
       false},
      {"cut short", name, own.substr(0, own.size() - 15), false},
      {"not a calendar", name, "hello\n", false},
      {"empty", name, "", false},
      {"upper-case hex", "0123456789ABCDEF-12@kalendro.ics", own, false},
      {"15 hex digits", "123456789abcdef-12@kalendro.ics", own, false},
      {"occurrence 0", "0123456789abcdef-0@kalendro.ics", own, false},
      {"no occurrence", "0123456789abcdef-@kalendro.ics", own, false},
      {"another domain", "0123456789abcdef-12@example.ics", own, false},
      {"another extension", "0123456789abcdef-12@kalendro.vcf", own, false},
      {"a scratch file", ".0123456789abcdef-12@kalendro.ics.kalendro-1", own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_own_item(c.name, c.content), c.own);
  }
}

TEST(VdirTest, ItemsDifferingOnlyInTheirStampAreTheSame) {
  const std::vector<EventRecord> one = {event(3, 7, 1990, "Anna")};
  std::ostringstream later;
  export_ics(one, 1'900'000'000, later);
  const std::string a = split_calendar(exported(one))[0].text;
  const std::string b = split_calendar(later.str())[0].text;
  ASSERT_NE(a, b) << "the fixture must differ in DTSTAMP";
  EXPECT_TRUE(same_item(a, b));

  std::string other_summary = a;
  // 12 is the length of SUMMARY:Anna, so nothing else in the text moves.
  other_summary.replace(other_summary.find("SUMMARY:Anna"), 12, "SUMMARY:Anne");
  EXPECT_FALSE(same_item(a, other_summary));
  std::string no_stamp_name = a;
  // With its name changed, the stamp line is kept on this side and left out on the other, so the
  // two must differ.
  no_stamp_name.replace(no_stamp_name.find("DTSTAMP"), 7, "DTSTART");
  EXPECT_FALSE(same_item(a, no_stamp_name)) << "only DTSTAMP itself is passed over";
  EXPECT_FALSE(same_item(a, a + "X")) << "nothing after the end is passed over";
}

}  // namespace
}  // namespace interchange
