/*
 * Runs parse_import on inputs built in memory and compares the outcome as text: events as
 * month/day/year and description, year 0 standing for no year, then counts, notes or the error.
 * The first half mostly passes an input as one view and looks at single fields of the result. The
 * second half feeds a ByteSource in reads of a chosen size and compares one string for the whole
 * outcome. Expected line numbers count from the start of the input, so a line added to a shared
 * prefix shifts them in the cases built on it. No state passes from one test to another.
 */
#include "interchange/import.h"

#include <gtest/gtest.h>

#include "interchange/import_test_support.h"

namespace interchange {
namespace {

using namespace std::string_literals;

std::string calendar(std::string_view events) {
  return crlf("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n" + std::string(events) +
              "END:VCALENDAR\n");
}

// Five of the eleven events are kept: UIDs 1, 2, 7, 9 and 10. A rule's BYMONTH and BYMONTHDAY may
// restate the start date (UID 2), and BYMONTHDAY=-1 is February 29 only if the start is that day
// (UID 7, not UID 8). The year becomes 0 by a mark of the producer's (7 and 9), or because it is
// 1604 in a calendar that is not Kalendro's (10).
TEST(IcsImportTest, TakesEventsThatRecurOnOneDateEachYear) {
  const std::string ics = calendar(
      "BEGIN:VEVENT\nUID:1\nDTSTART;VALUE=DATE:19850412\nRRULE:FREQ=YEARLY\n"
      "SUMMARY:Ann's birthday\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:2\nDTSTART;TZID=Europe/Berlin:20100605T150000\n"
      "RRULE:FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=5\nSUMMARY:Wedding \u2013 Ida & J\u00F6rg\n"
      "END:VEVENT\n"
      "BEGIN:VEVENT\nUID:3\nDTSTART:20240101T100000Z\nSUMMARY:Dentist\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:4\nDTSTART:20240101\nRRULE:FREQ=MONTHLY\nSUMMARY:Rent\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:5\nDTSTART:20240512\nRRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=2SU\n"
      "SUMMARY:Mother's day\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:6\nDTSTART:20240301\nRRULE:FREQ=YEARLY;INTERVAL=2\n"
      "SUMMARY:Every other year\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:7\nDTSTART;VALUE=DATE:16040229\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-"
      "1\n"
      "SUMMARY:Leap day\nX-KALENDRO-NO-YEAR:TRUE\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:8\nDTSTART;VALUE=DATE:19930228\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-"
      "1\n"
      "SUMMARY:Last day of February from a common year\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:9\nDTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1900:19001103\n"
      "RRULE:FREQ=YEARLY\nSUMMARY:Apple without a year\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:10\nDTSTART;VALUE=DATE:16040707\nRRULE:FREQ=YEARLY\nSUMMARY:1604\n"
      "END:VEVENT\n"
      "BEGIN:VEVENT\nUID:11\nDTSTART;VALUE=DATE:20000101\nRRULE:FREQ=YEARLY;BYMONTHDAY=15\n"
      "SUMMARY:Disagrees with its start\nEND:VEVENT\n");
  const ImportResult result = imported("cal.ics", ics);
  EXPECT_EQ(result.format, Format::icalendar);
  EXPECT_EQ(
      shown(result.events),
      (std::vector<std::string>{"4/12/1985 Ann's birthday", "6/5/2010 Wedding - Ida & J\x94rg",
                                "2/29/0 Leap day", "11/3/0 Apple without a year", "7/7/0 1604"}));
  // The six are UID 3 (no rule), 4 (monthly), 5 (a weekday rule, so its date moves), 6 (every
  // second year), 8 (the last day of February, started on the 28th) and 11 (the rule says the
  // 15th, the start the 1st).
  EXPECT_EQ(result.skipped, 6);
  EXPECT_EQ(result.changed, 1);
}

// The mark decides, not the year: two events start in 1970, and the one with
// X-NEXTCLOUD-BC-UNKNOWN-YEAR:1 gets year 0 while the other keeps 1970. The second event shows the
// mark together with a last-day-of-February rule, which gives 2/29 because 1972 is a leap year.
TEST(IcsImportTest, NextcloudsBirthdayCalendarMarksTheYearsItDoesNotKnow) {
  // Written after the birthday calendar Nextcloud makes of its address books.
  const std::string ics = calendar(
      "BEGIN:VEVENT\nUID:a1\nDTSTART;VALUE=DATE:19700412\nDTEND;VALUE=DATE:19700413\n"
      "RRULE:FREQ=YEARLY\nSUMMARY:Ann\nX-NEXTCLOUD-BC-FIELD-TYPE:BDAY\n"
      "X-NEXTCLOUD-BC-UNKNOWN-YEAR:1\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:b2\nDTSTART;VALUE=DATE:19720229\nDTEND;VALUE=DATE:19720301\n"
      "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\nSUMMARY:Leo\n"
      "X-NEXTCLOUD-BC-UNKNOWN-YEAR:1\nEND:VEVENT\n"
      "BEGIN:VEVENT\nUID:c3\nDTSTART;VALUE=DATE:19700101\nRRULE:FREQ=YEARLY\n"
      "SUMMARY:Born in 1970\nX-NEXTCLOUD-BC-FIELD-TYPE:BDAY\nEND:VEVENT\n");
  EXPECT_EQ(shown(imported("birthdays.ics", ics).events),
            (std::vector<std::string>{"4/12/0 Ann", "2/29/0 Leo", "1/1/1970 Born in 1970"}));
}

TEST(IcsImportTest, AnEventOutsideTheCalendarIsReadOrNamed) {
  // The summary doubles as the UID, so each event here has a key of its own and none is dropped as
  // a repeat of another. Each takes six lines, which the line numbers below count on.
  const auto event = [](std::string_view summary) {
    return "BEGIN:VEVENT\nUID:" + std::string(summary) +
           "\nDTSTART;VALUE=DATE:20010203\nRRULE:FREQ=YEARLY\nSUMMARY:" + std::string(summary) +
           "\nEND:VEVENT\n";
  };
  const std::string ics =
      calendar(event("inside")) + crlf(event("after the end")) +
      crlf("BEGIN:VCALENDAR\nBEGIN:VCALENDAR\n" + event("nested") + "END:VCALENDAR\n" +
           "BEGIN:VTODO\n" + event("in a to-do") + "END:VTODO\nEND:VCALENDAR\n");
  const ImportResult result = imported("odd.ics", ics);
  EXPECT_EQ(
      shown(result.events),
      (std::vector<std::string>{"2/3/2001 inside", "2/3/2001 after the end", "2/3/2001 nested"}));
  EXPECT_EQ(result.skipped, 1);
  std::vector<std::string> notes;
  for (const ImportNote& n : result.notes) notes.push_back(std::to_string(n.line) + ": " + n.what);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "11: a VEVENT outside BEGIN:VCALENDAR ... END:VCALENDAR; read all the same",
                       "18: a VCALENDAR inside another; its events are read all the same",
                       "27: a VEVENT inside VTODO left out"}));
  const ImportOutcome strict = parse_import("odd.ics", ics, {.strict = true});
  ASSERT_TRUE(std::holds_alternative<ImportError>(strict));
  EXPECT_EQ(std::get<ImportError>(strict).line, 11);
}

TEST(IcsImportTest, ReadsEachCalendarOfAnInputAsItsProducerMeantIt) {
  // Left open on purpose of reuse: it has neither SUMMARY nor END:VEVENT, and each use adds its
  // own. It has no UID either, and events without one are not taken for repeats of each other.
  const std::string event = "BEGIN:VEVENT\nDTSTART;VALUE=DATE:16040707\nRRULE:FREQ=YEARLY\n";
  // Apple's mark alone: no year, even where 1604 would be one.
  const std::string apple =
      "BEGIN:VEVENT\nDTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:16040708\nRRULE:FREQ=YEARLY\n"
      "SUMMARY:marked\nEND:VEVENT\n";
  const std::string ics = calendar(event + "SUMMARY:theirs\nEND:VEVENT\n") +
                          crlf("BEGIN:VCALENDAR\nPRODID:-//Kalendro//Kalendro//EN\n" + event +
                               "SUMMARY:ours\nEND:VEVENT\n" + apple + event +
                               "RRULE:FREQ=YEARLY;BYMONTH=x\nEND:VEVENT\n" + "END:VCALENDAR\n");
  EXPECT_EQ(std::get<ImportError>(parse_import("in", ics, {.strict = true})).text(),
            "in:24: Can't parse as RECUR value in RRULE property")
      << "lines count on into the second calendar";
  // Cuts the input just before its last event, the one with the unreadable rule, and closes the
  // calendar again. The line end is spelled CRLF because `ics` has already been through crlf.
  const std::size_t broken = ics.rfind("BEGIN:VEVENT");
  const std::string fine = ics.substr(0, broken) + "END:VCALENDAR\r\n";
  // The same start, 1604-07-07, gives year 0 in the first calendar and 1604 in the one whose
  // PRODID is Kalendro's. The third event has the omit-year mark, which wins over that PRODID and
  // gives 0.
  EXPECT_EQ(shown(imported("in", fine).events),
            (std::vector<std::string>{"7/7/0 theirs", "7/7/1604 ours", "7/8/0 marked"}));
}

// A fixed today, so that whether a rule has ended does not depend on the day the tests run. The
// COUNT and UNTIL values below are worked out against this date.
constexpr ImportOptions kToday{2026, 12, 21};

// For inputs that should import. An ImportError is recorded as a test failure with its text, and
// an empty result is returned so that the caller's own checks still run instead of std::get
// throwing.
ImportResult imported_on(std::string_view bytes, const ImportOptions& options = kToday) {
  ImportOutcome outcome = parse_import("in", bytes, options);
  if (const auto* error = std::get_if<ImportError>(&outcome)) {
    ADD_FAILURE() << "import failed: " << error->text();
    return {};
  }
  return std::get<ImportResult>(std::move(outcome));
}

// Marks the notes that are no fault with "(fine)", so that one comparison checks the line, the
// text and the flag that decides whether strict refuses the input.
std::vector<std::string> notes(const ImportResult& result) {
  std::vector<std::string> lines;
  for (const ImportNote& n : result.notes) {
    lines.push_back(std::to_string(n.line) + (n.fault ? ": " : ": (fine) ") + n.what);
  }
  return lines;
}

TEST(IcsImportTest, FoldsAnywhereAndEveryLineEnd) {
  // Folded inside a name and before a colon, as libical and python's reader allow.
  const std::string folded =
      "BEGIN:VCALENDAR\r\nMETHOD\r\n :REPLY\r\nBEGIN:VEVENT\r\nDTST\r\n ART;VALUE=DATE:19850412\r\n"
      "RRULE:FREQ=YEARLY\r\nSUMM\r\n ARY:Folded name\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  EXPECT_EQ(shown(imported_on(folded).events), std::vector<std::string>{"4/12/1985 Folded name"});
  for (const char* end : {"\n", "\r", "\r\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    std::string text = folded;
    // `at` must move past what was just put in: "\r\r\n" itself ends in "\r\n", so a search from
    // the same place would find it again and replace it without end.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
      text.replace(at, 2, end);
      at += std::string_view(end).size();
    }
    EXPECT_EQ(shown(imported_on(text).events), std::vector<std::string>{"4/12/1985 Folded name"});
  }
}

TEST(IcsImportTest, SkipsCancelledEventsOtherCalendarsAndRulesThatEnded) {
  // `more` holds whole lines, each with its LF, and goes between the rule and the summary. An
  // event with it empty is six lines long; a line in it pushes the following events down by one.
  const auto event = [](std::string_view start, std::string_view rule, std::string_view more,
                        std::string_view summary) {
    return "BEGIN:VEVENT\nUID:" + std::string(summary) +
           "\nDTSTART;VALUE=DATE:" + std::string(start) + "\nRRULE:" + std::string(rule) + "\n" +
           std::string(more) + "SUMMARY:" + std::string(summary) + "\nEND:VEVENT\n";
  };
  // Worked against 2026-12-21: 27 yearly dates from 2000 run to 2026, so January 5 has ended and
  // December 22 comes tomorrow. From 2000-02-29, COUNT=7 ends in 2024 and COUNT=8 in 2028, since
  // plain yearly rules skip common years. With BYMONTHDAY=-1 each year counts, so 27 dates end on
  // 2026-02-28. An UNTIL of today does not save a rule whose last date was December 20.
  const std::string ics = calendar(
      event("20130210", "RSCALE=CHINESE;FREQ=YEARLY", "", "lunar") +
      event("20120229", "RSCALE=GREGORIAN;FREQ=YEARLY;SKIP=FORWARD", "", "leap forward") +
      event("20000101", "FREQ=YEARLY", "STATUS:CANCELLED\n", "cancelled") +
      event("20000105", "FREQ=YEARLY;COUNT=27", "", "last in 2026") +
      event("20001222", "FREQ=YEARLY;COUNT=27", "", "last tomorrow") +
      event("20001221", "FREQ=YEARLY;UNTIL=20261221", "", "last today") +
      event("20001220", "FREQ=YEARLY;UNTIL=20261221T235959Z", "", "ended yesterday") +
      event("20000229", "FREQ=YEARLY;COUNT=7", "", "leap 2024") +
      event("20000229", "FREQ=YEARLY;COUNT=8", "", "leap 2028") +
      event("20000229", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1;COUNT=27", "", "february 2026") +
      event("19900310", "FREQ=YEARLY",
            "EXDATE;VALUE=DATE:20200310,20210310\nEXDATE;VALUE=DATE:20220310\n", "with gaps") +
      "BEGIN:VEVENT\nUID:with gaps\nRECURRENCE-ID;VALUE=DATE:20230310\n"
      "DTSTART;VALUE=DATE:20230311\nSUMMARY:moved\nEND:VEVENT\n");
  const ImportResult result = imported_on(ics);
  EXPECT_EQ(shown(result.events),
            (std::vector<std::string>{"2/29/2012 leap forward", "12/22/2000 last tomorrow",
                                      "12/21/2000 last today", "2/29/2000 leap 2028",
                                      "3/10/1990 with gaps"}));
  // One event in another calendar, one cancelled and four ended. The moved occurrence of "with
  // gaps" is not among them: it counts as an exception, not as a skipped entry.
  EXPECT_EQ(result.skipped, 6);
  EXPECT_EQ(result.reasons.not_gregorian, 1);
  EXPECT_EQ(result.reasons.cancelled, 1);
  EXPECT_EQ(result.reasons.ended, 4);
  // EXDATE is counted by date, not by line: two dates in the first line and one in the second,
  // then the RECURRENCE-ID event.
  EXPECT_EQ(result.exceptions, 4) << "three dates left out, one occurrence moved";
  EXPECT_EQ(notes(result), (std::vector<std::string>{
                               "32: (fine) a rule that ends later; Kalendro repeats it every "
                               "year for ever",
                               "38: (fine) a rule that ends later; Kalendro repeats it every "
                               "year for ever",
                               "56: (fine) a rule that ends later; Kalendro repeats it every "
                               "year for ever"}));
  // The three "ends later" notes have fault set to false, and strict looks only at notes with
  // fault set, so the import still succeeds.
  EXPECT_TRUE(std::holds_alternative<ImportResult>(parse_import("in", ics, {2026, 12, 21, true})))
      << "nothing here is a fault";
}

TEST(IcsImportTest, OneEventPerUidHoweverManyCopies) {
  const std::string event =
      "BEGIN:VEVENT\nUID:same\nDTSTART;VALUE=DATE:19850412\nRRULE:FREQ=YEARLY\n"
      "SUMMARY:Ann\nEND:VEVENT\n";
  // Two copies stand in one calendar and the third in a second calendar of the same input: a UID
  // is compared over the whole input, not calendar by calendar.
  const ImportResult copies = imported_on(calendar(event + event) + calendar(event));
  EXPECT_EQ(shown(copies.events), std::vector<std::string>{"4/12/1985 Ann"});
  EXPECT_EQ(copies.repeats, 2);

  // Sharing one SeenKeys is what makes the second parse know the UID of the first. Each input
  // still needs its own source, because reading uses a source up.
  SeenKeys seen;
  const std::string one = calendar(event);
  MemorySource a(one), b(one);
  const auto first = std::get<ImportResult>(parse_import("a", a, kToday, seen));
  const auto second = std::get<ImportResult>(parse_import("b", b, kToday, seen));
  EXPECT_EQ(first.events.size() + second.events.size(), 1u) << "across inputs too";
  EXPECT_EQ(second.repeats, 1);
  ASSERT_EQ(second.notes.size(), 1u);
  EXPECT_EQ(second.notes[0].line, 4);
  EXPECT_EQ(second.notes[0].what, "\"Ann\" left out: its UID is that of line 4 of a");
  EXPECT_FALSE(second.notes[0].fault) << "a copy is no fault of the input";
}

TEST(IcsImportTest, AFaultCostsOnlyItsEventAndIsNamedAtItsLine) {
  const std::string good =
      "BEGIN:VEVENT\nUID:good\nDTSTART;VALUE=DATE:19850412\nRRULE:FREQ=YEARLY\n"
      "LOCATION:Caf\xE9\nSUMMARY:kept\nEND:VEVENT\n";
  const std::string ics =
      calendar(good +
               // Another program's year 1, written without its leading zeros.
               "BEGIN:VEVENT\nUID:y1\nDTSTART;VALUE=DATE:10101\nRRULE:FREQ=YEARLY\nSUMMARY:y1\n"
               "END:VEVENT\n"
               // Daily, so skipped without a word, however its escaped semicolon reads.
               "BEGIN:VEVENT\nUID:daily\nDTSTART:20200101\nRRULE:FREQ=DAILY;X-NOTE=a\\;b\n"
               "SUMMARY:daily\nEND:VEVENT\n"
               "BEGIN:VEVENT\nUID:apr\nDTSTART;VALUE=DATE:20230431\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"
               "BEGIN:VEVENT\nUID:rule\nDTSTART:20200101\nRRULE:FREQ=YEARLY;BYMONTH=x\nEND:VEVENT\n"
               "not a line at all\n");
  const ImportResult result = imported_on(ics);
  EXPECT_EQ(shown(result.events), std::vector<std::string>{"4/12/1985 kept"});
  // The four are y1, daily, apr and rule. Only three count as unreadable, because daily is left
  // out for its frequency and gets no note. The line that is no iCalendar line is noted on 33 but
  // is no entry, so it adds nothing to the count.
  EXPECT_EQ(result.skipped, 4);
  EXPECT_EQ(result.reasons.unreadable, 3);
  EXPECT_EQ(notes(result),
            (std::vector<std::string>{
                "8: invalid UTF-8", "13: Can't parse as DATE value in DTSTART property",
                "25: the start date 2023-4-31 does not exist",
                "31: Can't parse as RECUR value in RRULE property", "33: not an iCalendar line"}));
  const ImportOutcome strict = parse_import("in", ics, {.strict = true});
  ASSERT_TRUE(std::holds_alternative<ImportError>(strict));
  EXPECT_EQ(std::get<ImportError>(strict).text(), "in:8: invalid UTF-8");
}

TEST(CsvImportTest, ReadsQuotedFieldsAndEmptyYears) {
  // Covers an empty year read as 0, a doubled quote, a blank line passed over, a line end within
  // quotes turned into a blank, and rows ended by LF after rows ended by CRLF. Year 5 stays 5 and
  // is not taken for a year of some century.
  const ImportResult result = imported(
      "dates.csv",
      "month,day,year,description\r\n1,2,1990,plain\r\n2,29,,\"comma, \"\"quote\"\"\"\r\n\r\n"
      "12,31,,\"two\nlines\"\n3,4,5,a\u00E9\u4E2D\n");
  EXPECT_EQ(shown(result.events),
            (std::vector<std::string>{"1/2/1990 plain", "2/29/0 comma, \"quote\"",
                                      "12/31/0 two lines", "3/4/5 a\x82Zhong"}));
  EXPECT_EQ(result.changed, 1);
}

TEST(CsvImportTest, ReadsTheDialectsSpreadsheetsSaveIn) {
  struct Case {
    std::string name, csv;
  };
  // Each holds the same two rows; the second's description has the delimiter, a quote and
  // a line end in it wherever the dialect can carry them.
  const Case cases[] = {
      {"Kalendro's own",
       "month,day,year,description\r\n3,7,1990,Anna\r\n2,29,,\"a, \"\"b\"\"\"\r\n"},
      {"every field quoted",
       "\"month\",\"day\",\"year\",\"description\"\r\n"
       "\"3\",\"7\",\"1990\",\"Anna\"\r\n\"2\",\"29\",\"\",\"a, \"\"b\"\"\"\r\n"},
      {"semicolons, as Excel saves in much of Europe",
       "\xEF\xBB\xBFMonth;Day;Year;Description\r\n3;7;1990;Anna\r\n2;29;;\"a, \"\"b\"\"\"\r\n"},
      {"semicolons, every field quoted, LF line ends",
       "\"month\";\"day\";\"year\";\"description\"\n\"3\";\"7\";\"1990\";\"Anna\"\n"
       "\"2\";\"29\";\"\";\"a, \"\"b\"\"\"\n"},
      {"columns in another order, upper case",
       "DESCRIPTION,YEAR,MONTH,DAY\r\nAnna,1990,3,7\r\n\"a, \"\"b\"\"\",,2,29\r\n"},
      {"another order with semicolons, blanks in the header",
       "day; month; description; year\r\n7;3;Anna;1990\r\n29;2;\"a, \"\"b\"\"\";\r\n"},
  };
  // One expected list serves every dialect, so a column matched by position instead of by name
  // would fail at the reordered headers. In the last case the year is the final column and empty,
  // so its second row ends in the delimiter and must still count as four fields.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportResult result = imported("dates.csv", c.csv);
    EXPECT_EQ(result.format, Format::csv);
    EXPECT_EQ(shown(result.events), (std::vector<std::string>{"3/7/1990 Anna", "2/29/0 a, \"b\""}));
  }
}

// Strict: every fault refuses the whole input.
TEST(JsonImportTest, ReadsTheExportsObjectsAndPassesOverOtherMembers) {
  // A null year gives 0, members may come in any order, a negative year is kept, and an empty
  // description still makes an event, shown with nothing after the blank. The member "age" has no
  // use here and causes no fault.
  const ImportResult result = imported(
      "dates.json",
      "  [\n  {\"month\": 2, \"day\": 29, \"year\": null, \"description\": \"Caf\u00e9 "
      "\\\"x\\\"\"},\n"
      "  {\"day\": 1, \"month\": 12, \"year\": -5, \"description\": \"\", \"age\": 3}\n]\n");
  EXPECT_EQ(result.format, Format::json);
  EXPECT_EQ(shown(result.events), (std::vector<std::string>{"2/29/0 Caf\x82 \"x\"", "12/1/-5 "}));
}

TEST(ImportErrorTest, NamesTheFileAndLine) {
  struct Case {
    std::string name, bytes, message;
  };
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n";
  const std::string csv = "month,day,year,description\r\n1,1,,ok\r\n";
  const Case cases[] = {
      {"none of the formats", "Ann was born on 1985-04-12\n",
       "in:1: not an iCalendar, vCard or Kalendro CSV or JSON file"},
      {"a CSV header of other columns", "Name,Birthday\nAnn,1985-04-12\n",
       "in:1: the CSV header \"Name,Birthday\" is not month, day, year and description (in any "
       "order)"},
      {"a column named twice", "\"Month\";\"Day\";\"Month\";\"Description\"\r\n",
       "in:1: the CSV header \"Month;Day;Month;Description\" is not month, day, year and "
       "description (in any order)"},
      {"empty", "", "in:1: not an iCalendar, vCard or Kalendro CSV or JSON file"},
      {"a NUL byte", card + "BDAY:1985\0-04-12\r\nEND:VCARD\r\n"s,
       "in:4: NUL byte; not a text file"},
      {"invalid UTF-8 in CSV", csv + "2,2,,Caf\xE9\r\n", "in:3: invalid UTF-8"},
      {"invalid UTF-8 in a vCard", card + "NOTE:Caf\xE9\r\nEND:VCARD\r\n", "in:4: invalid UTF-8"},
      {"invalid UTF-8 after quoted-printable",
       card + "NOTE;ENCODING=QUOTED-PRINTABLE:=E9\r\nEND:VCARD\r\n", "in:4: invalid UTF-8"},
      {"an unknown character set", card + "FN;CHARSET=KOI8-R:x\r\nEND:VCARD\r\n",
       "in:4: character set KOI8-R is not supported"},
      {"a vCard line without a colon", card + "BDAY 1985-04-12\r\nEND:VCARD\r\n",
       "in:4: a line without a colon"},
      {"a vCard date that does not exist", card + "BDAY:1985-04-31\r\nEND:VCARD\r\n",
       "in:4: April has no day 31"},
      {"a vCard month 13", card + "BDAY:--1301\r\nEND:VCARD\r\n", "in:4: there is no month 13"},
      {"no date form", card + "BDAY:12/04/1985\r\nEND:VCARD\r\n",
       "in:4: \"12/04/1985\" is not a date"},
      {"a card that never ends", card + "BDAY:1985-04-12\r\n",
       "in:1: BEGIN:VCARD without END:VCARD"},
      {"an end without a card", card + "END:VCARD\r\nEND:VCARD\r\n",
       "in:5: END:VCARD without BEGIN:VCARD"},
      {"an iCalendar line that is none", calendar("BEGIN:VEVENT\nthis is not a line\nEND:VEVENT\n"),
       "in:5: not an iCalendar line"},
      {"an iCalendar date that does not exist",
       calendar("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20230230\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"),
       "in:5: the start date 2023-2-30 does not exist"},
      {"a start date libical cannot read",
       calendar("BEGIN:VEVENT\nDTSTART:2020x0101\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"),
       "in:5: Can't parse as DATE-TIME value in DTSTART property"},
      {"a rule libical cannot read",
       calendar("BEGIN:VEVENT\nDTSTART:20200101\nRRULE:FREQ=YEARLY;BYMONTH=x\nEND:VEVENT\n"),
       "in:6: Can't parse as RECUR value in RRULE property"},
      {"an event that never ends", calendar("BEGIN:VEVENT\nDTSTART:20200101\n"),
       "in:6: END:VCALENDAR before the END:VEVENT of line 4"},
      {"an end without a beginning", calendar("END:VEVENT\n"),
       "in:4: END:VEVENT without BEGIN:VEVENT"},
      {"a line after the calendar", calendar("") + "X-AFTER:1\r\n",
       "in:5: a line outside BEGIN:VCALENDAR ... END:VCALENDAR"},
      {"a calendar that never ends", crlf("BEGIN:VCALENDAR\nVERSION:2.0\n"),
       "in:1: BEGIN:VCALENDAR without END:VCALENDAR"},
      {"a yearly event without a start",
       calendar("BEGIN:VEVENT\nUID:x\nEND:VEVENT\nBEGIN:VEVENT\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"),
       "in:7: a yearly event without a start date"},
      {"a CSV header of another kind", "month,day,year,description,notes\r\n",
       "in:1: the CSV header \"month,day,year,description,notes\" is not month, day, year and "
       "description (in any order)"},
      {"a CSV row of three fields", csv + "2,2,x\r\n",
       "in:3: expected 4 fields (month,day,year,description), found 3"},
      {"a CSV month that is no number", csv + "feb,2,,x\r\n",
       "in:3: month \"feb\" is not a whole number"},
      {"a CSV day that does not exist", csv + "2,30,,x\r\n", "in:3: February has no day 30"},
      {"a CSV year out of range", csv + "2,3,40000,x\r\n", "in:3: year 40000 is out of range"},
      {"February 29 of a common year in CSV", csv + "2,29,2023,x\r\n",
       "in:3: February 2023 has no day 29"},
      {"February 29 of a common year in a vCard", card + "BDAY:2023-02-29\r\nEND:VCARD\r\n",
       "in:4: February 2023 has no day 29"},
      {"February 29 of a common year in iCalendar",
       calendar("BEGIN:VEVENT\nDTSTART;VALUE=DATE:19000229\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"),
       "in:5: the start date 1900-2-29 does not exist"},
      {"JSON that does not parse", "[{\"month\": 1,\n \"day\": }]",
       "in:2: not JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', "
       "or a literal"},
      {"JSON with a number no double holds", "[{\"month\": 1e99999}]",
       "in:1: not JSON: a number too large to read"},
      {"JSON that is no array", "[1]", "in:1: an event that is not an object"},
      {"a JSON event without a day",
       "[\n  {\"month\": 1, \"day\": 1, \"year\": null, \"description\": \"a\"},\n"
       "  {\"month\": 2, \"description\": \"b\"}\n]\n",
       "in:3: no whole number \"day\""},
      {"a JSON day that does not exist", "[{\"month\": 4, \"day\": 31, \"description\": \"x\"}]",
       "in:1: April has no day 31"},
      {"a JSON year out of range",
       "[{\"month\": 4, \"day\": 1, \"year\": 99999, \"description\": \"x\"}]",
       "in:1: \"year\" 99999 is out of range"},
      {"a JSON description that is no text", "[{\"month\": 4, \"day\": 1, \"description\": 5}]",
       "in:1: no text \"description\""},
      {"a CSV quote that never ends", csv + "2,3,,\"open\r\n4,4,,x\r\n",
       "in:3: a quoted field that never ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Strict is needed for the faults that would else be notes, such as a card's unreadable date.
    // Those that break the input itself, such as a NUL byte, refuse it either way.
    const ImportOutcome outcome = parse_import("in", c.bytes, {.strict = true});
    if (!std::holds_alternative<ImportError>(outcome)) {
      ADD_FAILURE() << "imported";
      // Goes on to the next case after recording the failure, so one input wrongly accepted does
      // not hide the results of those after it, and std::get below is not reached with the wrong
      // alternative.
      continue;
    }
    EXPECT_EQ(std::get<ImportError>(outcome).text(), c.message);
  }
}

}  // namespace
}  // namespace interchange

namespace interchange {
namespace {

// What an import gives, as text: the events, the counts and the notes, or the error.
std::string outcome_text(const ImportOutcome& outcome) {
  // The leading "error " keeps a refused input apart from an imported one whose text might
  // otherwise look alike. One of the tests below also uses it to tell the two kinds of expected
  // text apart.
  if (const auto* error = std::get_if<ImportError>(&outcome)) return "error " + error->text();
  const auto& r = std::get<ImportResult>(outcome);
  std::string text;
  for (const std::string& e : shown(r.events)) text += e + "\n";
  // The format, the reasons for skipping, the place and the fault flag of a note are not part of
  // this text, so a change in those alone passes the comparisons below.
  text += "skipped " + std::to_string(r.skipped) + " repeats " + std::to_string(r.repeats) +
          " exceptions " + std::to_string(r.exceptions) + " changed " + std::to_string(r.changed) +
          " cut " + std::to_string(r.cut) + "\n";
  for (const ImportNote& n : r.notes) text += std::to_string(n.line) + ": " + n.what + "\n";
  return text;
}

std::string read_in_pieces(std::string_view bytes, std::size_t piece) {
  // `piece` bounds how many bytes one read gives. The SeenKeys is new for each call: the same
  // input is parsed many times over, and with a shared one its events with a UID would come back
  // as repeats from the second run on.
  MemorySource source(bytes, piece);
  SeenKeys seen;
  return outcome_text(parse_import("in", source, kToday, seen));
}

std::string with_line_ends(std::string text, std::string_view end) {
  // Expects bare LF in `text`; a CRLF already there would gain a second CR. The step is the length
  // of the new line end, since "\r\n" holds an LF that would otherwise be found and replaced again
  // for ever.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += end.size()) {
    text.replace(at, 1, end);
  }
  return text;
}

// However the input is cut into reads (a line end, a fold, a character or the byte order
// mark split between two), the import is the one the whole input gives. A repeat left out
// still counts among the descriptions changed, as every entry read does.
TEST(ImportPiecesTest, AnyCutBetweenReadsGivesWhatTheWholeInputGives) {
  struct Case {
    std::string name, bytes, expected;
  };
  const std::string ics =
      "\xEF\xBB\xBF"
      "BEGIN:VCALENDAR\nPRODID:-//Test//EN\nBEGIN:VEVENT\nUID:a\nDTST\n ART;VALUE=DATE:19850412\n"
      "RRULE:FREQ=YEARLY\nSUMMARY:Caf\xC3\xA9 \xE2\x80\x93\n  folded\nLOCATION:bad \xE2\x80\n"
      "END:VEVENT\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:19850412\nRRULE:FREQ=YEARLY\n"
      "SUMMARY:copy \xE2\x80\x93\nEND:VEVENT\nnot a line\nEND:VCALENDAR\n";
  // Changed is 2 with a single event kept: both summaries hold an en dash, and the copy's
  // description is converted and counted before its UID is found to be known.
  const std::string ics_expected =
      "4/12/1985 Caf\x82 - folded\nskipped 0 repeats 1 exceptions 0 changed 2 cut 0\n"
      "10: invalid UTF-8\n12: \"copy \xE2\x80\x93\" left out: its UID is that of line 3\n"
      "18: not an iCalendar line\n";
  const std::string vcf =
      "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Ay=C5=9Fe =\n"
      "=C3=96zt=C3=BCrk\nNOTE;ENCODING=QUOTED-PRINTABLE:=E9=\nmore\nPHOTO;ENCODING=BASE64:AAAA\n"
      " BBBB\n\nBDAY:1987-03-04\nEND:VCARD\nBEGIN:VCARD\nFN:B\xC3\xA9\n a\nBDAY:--0721\n"
      "NOTE:Caf\xC3\n \xA9 split by a fold\nEND:VCARD\n";
  const std::string vcf_expected =
      "3/4/1987 Ayse \x99zt\x81rk's birthday\n7/21/0 B\x82"
      "a's birthday\n"
      "skipped 0 repeats 0 exceptions 0 changed 1 cut 0\n5: vCard 2.1 text that is not UTF-8 "
      "and names no character set: read as Windows-1252\n";
  const Case cases[] = {
      {"iCalendar, LF", ics, ics_expected},
      {"iCalendar, CRLF", with_line_ends(ics, "\r\n"), ics_expected},
      {"iCalendar, CR", with_line_ends(ics, "\r"), ics_expected},
      {"iCalendar, CR CR LF", with_line_ends(ics, "\r\r\n"), ics_expected},
      {"vCard, CRLF", with_line_ends(vcf, "\r\n"), vcf_expected},
      {"vCard, CR CR LF", with_line_ends(vcf, "\r\r\n"), vcf_expected},
      {"CSV",
       "\xEF\xBB\xBFmonth,day,year,description\r\n1,2,1990,plain\r\n\r\n"
       "12,31,,\"two\r\nlines, \"\"quoted\"\"\"\r\n3,4,5,a\xC3\xA9\r\n",
       "1/2/1990 plain\n12/31/0 two  lines, \"quoted\"\n3/4/5 a\x82\n"
       "skipped 0 repeats 0 exceptions 0 changed 0 cut 0\n"},
      {"JSON",
       "[\r\n {\"month\": 2, \"day\": 29, \"year\": null,\r\n  \"description\": "
       "\"Caf\xC3\xA9 \\\"x\\\"\", \"other\": [1, {\"a\": 2}]},\r\n"
       " {\"day\": 1, \"month\": 12, \"year\": -5, \"description\": \"\"}\r\n]\r\n",
       "2/29/0 Caf\x82 \"x\"\n12/1/-5 \nskipped 0 repeats 0 exceptions 0 changed 0 cut 0\n"},
      {"a fault far into the input", with_line_ends(ics, "\r\n") + "X:after\r\n",
       "error in:20: a line outside BEGIN:VCALENDAR ... END:VCALENDAR"},
      {"a CSV fault", "month,day,year,description\r\n1,2,,\"a\r\nb\"\r\n1,3\",,x\r\n",
       "error in:4: a quote inside an unquoted field"},
      {"invalid UTF-8 right after a NUL byte", "month,day,year,description\r\n1,1,,\0\xBF\r\n"s,
       "error in:2: NUL byte; not a text file"},
      {"a NUL byte after three CRs, the first a line end of its own",
       "BEGIN:VCARD\r\r\r\nFN:A\0\r\n"s, "error in:3: NUL byte; not a text file"},
      {"a JSON event that is no object, at the line of the object of its place",
       "[{\"month\": 1, \"day\": 1, \"description\": \"a\"},\n5,\n{\"month\": 1}]",
       "error in:3: an event that is not an object"},
      {"a JSON fault", "[\n{\"month\": 1, \"day\": 2, \"description\": \"a\"},\n\n{\"month\": }]",
       "error in:4: not JSON: syntax error while parsing value - unexpected '}'; expected '[', "
       "'{', or a literal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_in_pieces(c.bytes, kChunkBytes), c.expected);
    // Size 1 puts a cut between every two bytes, so a fold, a line end or a character is split at
    // each place it can be. The other sizes cut with some bytes of the next item already held. A
    // mismatch ends the whole test at once, with the case and the size in the trace.
    for (std::size_t piece = 1; piece <= 13; ++piece) {
      SCOPED_TRACE(piece);
      ASSERT_EQ(read_in_pieces(c.bytes, piece), c.expected);
    }
  }
}

// A line passed over unread costs what it cost when every line was read: its faults are the
// same notes, and a line libical would have refused for its property's name still is.
TEST(ImportPiecesTest, ALinePassedOverIsJudgedAsALineRead) {
  struct Case {
    std::string name, bytes, expected;
  };
  const std::string card = "BEGIN:VCARD\r\nFN:Ann\r\nBDAY:--0412\r\n";
  const std::string fine =
      "4/12/0 Ann's birthday\nskipped 0 repeats 0 exceptions 0 changed 0 cut 0\n";
  // A check works on the decoded and unfolded value: =E9 is a fault only where quoted-printable is
  // really the encoding, and 0xC3 with 0xA9 after a fold is one good character. In the photo those
  // two are fine as well, and the 0xFF after them is what gives the note. A declared ISO-8859-1
  // makes the bare 0xE9 valid.
  const Case cases[] = {
      {"quoted-printable, decoded and joined to the next line",
       card + "NOTE;ENCODING=QUOTED-PRINTABLE:caf=E9=\r\nmore\r\nEND:VCARD\r\n",
       fine + "4: invalid UTF-8\n"},
      {"a bare QUOTED-PRINTABLE parameter", card + "NOTE;QUOTED-PRINTABLE:=E9\r\nEND:VCARD\r\n",
       fine + "4: invalid UTF-8\n"},
      {"QUOTED-PRINTABLE named but not as the encoding",
       card + "NOTE;ENCODING==QUOTED-PRINTABLE:caf=E9=\r\nmore\r\nEND:VCARD\r\n", fine},
      {"Latin-1 declared", card + "NOTE;CHARSET=ISO-8859-1:caf\xE9\r\nEND:VCARD\r\n", fine},
      {"invalid UTF-8 in a photo",
       card + "PHOTO;ENCODING=b:AAAA\r\n \xC3\r\n \xA9\xFF\r\nEND:VCARD\r\n",
       fine + "4: invalid UTF-8\n"},
      {"a character split by a fold", card + "NOTE:caf\xC3\r\n \xA9\r\nEND:VCARD\r\n", fine},
      {"an unknown character set", card + "NOTE;CHARSET=KOI8-R:x\r\nEND:VCARD\r\n",
       fine + "4: character set KOI8-R is not supported\n"},
      {"a property name libical refuses, naming DTSTART",
       calendar("BEGIN:VEVENT\nUIDDTSTART;VALUE=DATE:16040229\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"),
       "skipped 1 repeats 0 exceptions 0 changed 0 cut 0\n4: Parse error in property name: "
       "UIDDTSTART\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_in_pieces(c.bytes, kChunkBytes), c.expected);
    EXPECT_EQ(read_in_pieces(c.bytes, 1), c.expected);
  }
}

// A source that gives its bytes, then fails.
class FailingSource final : public ByteSource {
 public:
  // Keeps a view, not a copy: the caller's string must outlive the source.
  explicit FailingSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(std::span<char> buffer) override {
    // Throws where a plain source would report the end of the input, so the reader meets the
    // failure only after it has been given every byte.
    if (bytes_.empty()) throw ReadFailure{"Input/output error"};
    // Borrows MemorySource for the copying. It is made anew for each call, so the place reached is
    // kept in `bytes_`, which is shortened by what was given.
    MemorySource rest(bytes_);
    const std::size_t got = rest.read(buffer);
    bytes_.remove_prefix(got);
    return got;
  }

 private:
  std::string_view bytes_;
};

TEST(ImportPiecesTest, AReadThatFailsMidInputIsTheInputsErrorWithItsName) {
  const std::string good = crlf("BEGIN:VCARD\nFN:Ann\nBDAY:1985-04-12\nEND:VCARD\n");
  // At least three chunks of whole cards, so that cards have been read before the failure comes.
  // Their events are not returned: the outcome is the error alone, and since its line is 0 the
  // text has no line number.
  std::string many;
  while (many.size() < 3 * kChunkBytes) many += good;
  SeenKeys seen;
  FailingSource source(many);
  EXPECT_EQ(outcome_text(parse_import("contacts.vcf", source, kToday, seen)),
            "error contacts.vcf: Input/output error");
}

// Kalendro's own calendars write 1604 for "no year"; where their PRODID comes after the
// events, it still decides for the events of its own calendar alone.
TEST(ImportPiecesTest, APRODIDAfterTheEventsStillDecidesWhat1604Is) {
  const std::string event =
      "BEGIN:VEVENT\nDTSTART;VALUE=DATE:16040707\nRRULE:FREQ=YEARLY\nSUMMARY:e\nEND:VEVENT\n";
  // One event before the PRODID and one after it. The first can be given its year only once the
  // PRODID has been read, and both must come out as 1604.
  const std::string ours = crlf("BEGIN:VCALENDAR\n" + event + "PRODID:-//Kalendro//Kalendro//EN\n" +
                                event + "END:VCALENDAR\n");
  const std::string theirs =
      crlf("BEGIN:VCALENDAR\n" + event + "PRODID:-//Other//EN\nEND:VCALENDAR\n");
  // Two events, then one, then two. The foreign calendar in the middle gets year 0, which shows
  // that what a PRODID decides ends with its calendar and carries over neither forwards nor back.
  EXPECT_EQ(shown(imported_on(ours + theirs + ours).events),
            (std::vector<std::string>{"7/7/1604 e", "7/7/1604 e", "7/7/0 e", "7/7/1604 e",
                                      "7/7/1604 e"}));
}

// A line past its limit costs its card or event; a component past its own, the input.
TEST(ImportPiecesTest, ALineOrComponentPastItsLimitIsNamedWithItsLine) {
  struct Case {
    std::string name, bytes, expected;
  };
  const std::string card = "BEGIN:VCARD\r\nFN:Ann\r\nBDAY:1985-04-12\r\n";
  const std::string other = "BEGIN:VCARD\r\nFN:Bo\r\nBDAY:--0101\r\nEND:VCARD\r\n";
  const std::string event =
      "BEGIN:VEVENT\nDTSTART:20200202\nRRULE:FREQ=YEARLY\nSUMMARY:kept\nEND:VEVENT\n";
  const std::string csv = "month,day,year,description\r\n";
  // A property the reader passes over, at the longest a line may be: 6 + n bytes unfolded.
  const std::string longest = "PHOTO:" + std::string(kMaxLineBytes - 6, 'A');
  // "FN:" is 3 bytes, so this is exactly kMaxKeptLineBytes. At the limit the name is read and cut
  // to 50 characters; one byte more costs the card.
  const std::string kept_longest = "FN:" + std::string(kMaxKeptLineBytes - 3, 'A');
  std::string component = card;
  while (component.size() < kMaxComponentBytes) component += "N:" + std::string(1000, 'n') + "\r\n";
  // An overlong line costs its own card or event, and the one beside it still imports, which
  // `other` and `event` are there to show. Too much before a value, an overlong component, row or
  // token refuses the whole input, and a component is named by its BEGIN line: 1 for the card, 4
  // for the event.
  const Case cases[] = {
      {"a line at the limit", card + longest + "\r\nEND:VCARD\r\n", "4/12/1985 Ann's birthday\n"},
      {"a line one byte over", card + longest + "A\r\nEND:VCARD\r\n" + other,
       "1/1/0 Bo's birthday\nskipped 1 repeats 0 exceptions 0 changed 0 cut 0\n4: a content "
       "line longer than 16 MiB (the most one line may hold); its card is left out\n"},
      {"a line over in its folds",
       card + "NOTE:\r\n " + std::string(kMaxLineBytes - 4, 'A') + "\r\nEND:VCARD\r\n" + other,
       "1/1/0 Bo's birthday\nskipped 1 repeats 0 exceptions 0 changed 0 cut 0\n4: a content "
       "line longer than 16 MiB (the most one line may hold); its card is left out\n"},
      {"an event's line over",
       calendar("BEGIN:VEVENT\nDTSTART:20200101\nRRULE:FREQ=YEARLY\nSUMMARY:lost\nATTACH:" +
                std::string(kMaxLineBytes, 'A') + "\nEND:VEVENT\n" + event),
       "2/2/2020 kept\nskipped 1 repeats 0 exceptions 0 changed 0 cut 0\n8: a content line "
       "longer than 16 MiB (the most one line may hold); its event is left out\n"},
      {"an event's kept line over",
       calendar(event + "BEGIN:VEVENT\nDTSTART:20200101\nRRULE:FREQ=YEARLY\nSUMMARY:" +
                std::string(kMaxKeptLineBytes, 'A') + "\nEND:VEVENT\n"),
       "2/2/2020 kept\nskipped 1 repeats 0 exceptions 0 changed 0 cut 0\n12: a SUMMARY line "
       "longer than 1 MiB (the most a line Kalendro reads may hold); its event is left out\n"},
      {"a kept line at the limit",
       "BEGIN:VCARD\r\n" + kept_longest + "\r\nBDAY:--0101\r\nEND:VCARD\r\n",
       "1/1/0 " + std::string(50, 'A') + "\n"},
      {"a kept line one byte over",
       "BEGIN:VCARD\r\n" + kept_longest + "A\r\nBDAY:--0101\r\nEND:VCARD\r\n" + other,
       "1/1/0 Bo's birthday\nskipped 1 repeats 0 exceptions 0 changed 0 cut 0\n2: a FN line "
       "longer than 1 MiB (the most a line Kalendro reads may hold); its card is left out\n"},
      {"a name and parameters over",
       "BEGIN:VCARD\r\nX-A;" + std::string(kMaxKeptLineBytes, 'p') + ":v\r\nEND:VCARD\r\n",
       "error in:2: a content line with more than 1 MiB before its value (the most a name and "
       "parameters may hold)"},
      {"a card over", component + "END:VCARD\r\n",
       "error in:1: a component longer than 2 MiB in the lines Kalendro reads (the most one "
       "component may hold)"},
      {"an event over",
       calendar("BEGIN:VEVENT\nDTSTART:20200101\n" +
                [] {
                  // Each line is short, but the lines kept of one event add up, and kLineCost
                  // comes on top of each. The 2 MiB of text built here is therefore well past the
                  // component limit.
                  std::string many;
                  while (many.size() < kMaxComponentBytes) many += "EXDATE:20210101\n";
                  return many;
                }() +
                "END:VEVENT\n"),
       "error in:4: a component longer than 2 MiB in the lines Kalendro reads (the most one "
       "component may hold)"},
      {"an event over in its dates",
       calendar("BEGIN:VEVENT\nDTSTART:20200101\nEXDATE:" +
                [] {
                  // A date with its comma is 9 bytes, and the loop stops at 9 * 2097152 / 256 =
                  // 73728 bytes or more, which is 8193 dates. At kDateCost each they count 2097408
                  // bytes, just over the 2097152 allowed, though the line itself is only some 72
                  // KiB long.
                  std::string dates = "20210101";
                  while (dates.size() < 9 * kMaxComponentBytes / kDateCost) dates += ",20210101";
                  return dates;
                }() +
                "\nEND:VEVENT\n"),
       "error in:4: a component longer than 2 MiB in the lines Kalendro reads (the most one "
       "component may hold)"},
      {"a CSV row over", csv + "1,1,,\"" + std::string(kMaxRowBytes, 'x') + "\"\r\n",
       "error in:2: a row longer than 1 MiB (the most one row may hold)"},
      {"a JSON token over",
       "[{\"month\": 1, \"day\": 1,\n \"description\": \"" + std::string(kMaxTokenBytes, 'x') +
           "\"}]",
       "error in:2: a JSON token longer than 1 MiB (the most one value may hold)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = c.expected;
    // Cases that list only their events get the usual line of counts added here. Errors have none,
    // and cases that spell out their own are left alone. The name cut to 50 characters is the one
    // that needs "cut 1".
    if (!expected.starts_with("error") && expected.find("\nskipped ") == std::string::npos) {
      expected += "skipped 0 repeats 0 exceptions 0 changed 0 cut " +
                  std::string(c.name == "a kept line at the limit" ? "1" : "0") + "\n";
    }
    EXPECT_EQ(read_in_pieces(c.bytes, kChunkBytes), expected);
  }
}

// However long a description, only its first characters are made CP437, yet it counts as
// changed for a character far past them, and as cut.
TEST(ImportPiecesTest, ALongDescriptionIsCountedAsAWholeOne) {
  const std::string csv = "month,day,year,description\r\n";
  const std::string plain(100'000, 'a');
  // Both descriptions are cut from at least 100,000 characters to 50, hence cut 2. Only the second
  // has a character CP437 lacks, and it stands after the part that is kept, hence changed 1.
  EXPECT_EQ(
      read_in_pieces(csv + "1,1,," + plain + "\r\n1,2,," + plain + "\xE4\xB8\xAD\r\n", kChunkBytes),
      "1/1/0 " + std::string(50, 'a') + "\n1/2/0 " + std::string(50, 'a') +
          "\nskipped 0 repeats 0 exceptions 0 changed 1 cut 2\n");
}

// A phone's contact photo of several MB is passed over as it comes, and nothing of the card is
// lost for it.
TEST(ImportPiecesTest, AContactWithA13MBPhotoIsRead) {
  std::string photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
  // Folded as such photos come, at 77 bytes a step. 13,000,000 bytes is far over the 1 MiB a kept
  // line may have but under the 16 MiB of a line passed over, so the card is lost if PHOTO is ever
  // judged by the smaller limit.
  for (int i = 0; photo.size() < 13'000'000; ++i) photo += "\r\n " + std::string(74, 'Q');
  const std::string vcf =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n" + photo + "\r\nBDAY:1985-04-12\r\nEND:VCARD\r\n";
  EXPECT_EQ(read_in_pieces(vcf, kChunkBytes),
            "4/12/1985 Ann's birthday\nskipped 0 repeats 0 exceptions 0 changed 0 cut 0\n");
}

// A CSV row or JSON token is bounded to the byte, however the reader takes its bytes: at the
// limit it is read, one byte over it refuses the input with the line it began on. Blanks,
// commas and colons between JSON tokens are no token's, however many there are.
TEST(ImportPiecesTest, ARowOrTokenIsBoundedToTheByte) {
  struct Case {
    std::string name, bytes, expected;
  };
  const std::string csv = "month,day,year,description\r\n";
  // 1,1,,"xx...x"CRLF, kMaxRowBytes + over bytes, its quoted field begun on the row's line
  // and ended two lines down.
  const auto row = [](std::size_t over) {
    const std::string head = "1,1,,\"a\nb\r\n";
    // The head is 11 bytes and the closing quote with CRLF 3, so the row is kMaxRowBytes + over in
    // all: its quotes, the line ends within them and its own line end count towards the limit.
    return head + std::string(kMaxRowBytes - head.size() - 3 + over, 'x') + "\"\r\n";
  };
  // "xx...x", kMaxTokenBytes + over bytes, after 2.5 MiB of blanks and line ends.
  constexpr std::size_t kBlanks = kMaxTokenBytes / 2;  // each two line ends, a CR and a LF
  const auto token = [](std::size_t over) {
    std::string blanks;
    // Five bytes a turn, 2.5 MiB in all, well past the token limit if blanks were counted. The
    // blank between CR and LF keeps them from being one CRLF, so each turn moves the line on by
    // two.
    for (std::size_t i = 0; i < kBlanks; ++i) blanks += " \t\r \n";
    return "[{\"month\": 1, \"day\": 1,\n \"description\":" + blanks + "\"" +
           std::string(kMaxTokenBytes - 2 + over, 'x') + "\"}]";
  };
  // The quoted LF and the CRLF each become blanks, so "a b" and two blanks fill five of the 50
  // characters and 45 are left for the x's.
  const std::string kept =
      "1/1/0 a b  " + std::string(45, 'x') + "\nskipped 0 repeats 0 exceptions 0 changed 0 cut 1\n";
  const std::string token_line = std::to_string(2 + 2 * kBlanks);
  const Case cases[] = {
      {"a CSV row at the limit", csv + row(0), kept},
      {"a CSV row one byte over", csv + row(1),
       "error in:2: a row longer than 1 MiB (the most one row may hold)"},
      {"a JSON token at the limit", token(0),
       "1/1/0 " + std::string(50, 'x') + "\nskipped 0 repeats 0 exceptions 0 changed 0 cut 1\n"},
      {"a JSON token one byte over", token(1),
       "error in:" + token_line + ": a JSON token longer than 1 MiB (the most one value may hold)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_in_pieces(c.bytes, kChunkBytes), c.expected);
    // Another read size puts the cuts elsewhere within the row or token. The limit must fall on
    // the same byte all the same, so it cannot be checked by whole reads alone.
    EXPECT_EQ(read_in_pieces(c.bytes, 4093), c.expected);
  }
}

// As when the whole input was checked before it was read: a NUL byte anywhere outranks any
// other fault, and malformed UTF-8 in CSV or JSON any fault but that.
TEST(ImportPiecesTest, AFaultFarAheadOutranksAnEarlierOneAsBefore) {
  // Three chunks of filler keep the second fault out of what has been read when the first is met.
  // It is found only because parse_import reads on to the end after a fault, and lets a later one
  // that outranks it take its place.
  const std::string filler = "X-FILL:" + std::string(3 * kChunkBytes, 'f') + "\r\n";
  const std::string csv_filler = "1,1,," + std::string(3 * kChunkBytes, 'f') + "\r\n";
  struct Case {
    std::string name, bytes, expected;
  };
  const Case cases[] = {
      {"a NUL byte after a broken structure",
       "BEGIN:VCARD\r\nEND:VCARD\r\nEND:VCARD\r\n" + filler + "x\0y\r\n"s,
       "error in:5: NUL byte; not a text file"},
      {"invalid UTF-8 after a CSV fault",
       "month,day,year,description\r\n13,1,,x\r\n" + csv_filler + "1,1,,\xFF\r\n",
       "error in:4: invalid UTF-8"},
      {"a NUL byte after invalid UTF-8",
       "month,day,year,description\r\n1,1,,\xFF\r\n" + csv_filler + "1,1,,\0\r\n"s,
       "error in:4: NUL byte; not a text file"},
      {"text that is not JSON after a faulty event",
       "[{\"month\": 13, \"day\": 1, \"description\": \"\"},\n\"" +
           std::string(3 * kChunkBytes, 'f') + "\",\n}]",
       "error in:3: not JSON: syntax error while parsing value - unexpected '}'; expected '[', "
       "'{', or a literal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_in_pieces(c.bytes, kChunkBytes), c.expected);
  }
}

}  // namespace
}  // namespace interchange
