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
  EXPECT_EQ(result.skipped, 6);
  EXPECT_EQ(result.changed, 1);
}

TEST(IcsImportTest, ReadsEachCalendarOfAnInputAsItsProducerMeantIt) {
  const std::string event = "BEGIN:VEVENT\nDTSTART;VALUE=DATE:16040707\nRRULE:FREQ=YEARLY\n";
  // Apple's mark alone: no year, even where 1604 would be one.
  const std::string apple =
      "BEGIN:VEVENT\nDTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:16040708\nRRULE:FREQ=YEARLY\n"
      "SUMMARY:marked\nEND:VEVENT\n";
  const std::string ics = calendar(event + "SUMMARY:theirs\nEND:VEVENT\n") +
                          crlf("BEGIN:VCALENDAR\nPRODID:-//Kalendro//Kalendro//EN\n" + event +
                               "SUMMARY:ours\nEND:VEVENT\n" + apple + event +
                               "RRULE:FREQ=YEARLY;BYMONTH=x\nEND:VEVENT\n" + "END:VCALENDAR\n");
  EXPECT_EQ(std::get<ImportError>(parse_import("in", ics)).text(),
            "in:22: in this event: Can't parse as RECUR value in RRULE property")
      << "lines count on into the second calendar";
  const std::size_t broken = ics.rfind("BEGIN:VEVENT");
  const std::string fine = ics.substr(0, broken) + "END:VCALENDAR\r\n";
  EXPECT_EQ(shown(imported("in", fine).events),
            (std::vector<std::string>{"7/7/0 theirs", "7/7/1604 ours", "7/8/0 marked"}));
}

TEST(CsvImportTest, ReadsQuotedFieldsAndEmptyYears) {
  const ImportResult result = imported(
      "dates.csv",
      "month,day,year,description\r\n1,2,1990,plain\r\n2,29,,\"comma, \"\"quote\"\"\"\r\n\r\n"
      "12,31,,\"two\nlines\"\n3,4,5,a\u00E9\u4E2D\n");
  EXPECT_EQ(shown(result.events),
            (std::vector<std::string>{"1/2/1990 plain", "2/29/0 comma, \"quote\"",
                                      "12/31/0 two lines", "3/4/5 a\x82Zhong"}));
  EXPECT_EQ(result.changed, 1);
}

TEST(ImportErrorTest, NamesTheFileAndLine) {
  struct Case {
    std::string name, bytes, message;
  };
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n";
  const std::string csv = "month,day,year,description\r\n1,1,,ok\r\n";
  const Case cases[] = {
      {"none of the formats", "Name,Birthday\nAnn,1985-04-12\n",
       "in:1: not an iCalendar, vCard or Kalendro CSV file"},
      {"empty", "", "in:1: not an iCalendar, vCard or Kalendro CSV file"},
      {"a NUL byte", card + "BDAY:1985\0-04-12\r\nEND:VCARD\r\n"s,
       "in:4: NUL byte; not a text file"},
      {"too large", "BEGIN:VCARD\r\n" + std::string(kMaxImportBytes, 'x'),
       "in: larger than 16 MiB; not a calendar or contacts file"},
      {"invalid UTF-8 in CSV", csv + "2,2,,Caf\xE9\r\n", "in:3: invalid UTF-8"},
      {"invalid UTF-8 in a vCard", card + "NOTE:Caf\xE9\r\nEND:VCARD\r\n", "in:4: invalid UTF-8"},
      {"invalid UTF-8 after quoted-printable", card + "NOTE;ENCODING=QUOTED-PRINTABLE:=E9\r\n",
       "in:4: invalid UTF-8"},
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
       "in:4: the start date 2023-2-30 does not exist"},
      {"a start date libical cannot read",
       calendar("BEGIN:VEVENT\nDTSTART:2020x0101\nRRULE:FREQ=YEARLY\nEND:VEVENT\n"),
       "in:4: in this event: Can't parse as DATE-TIME value in DTSTART property"},
      {"a rule libical cannot read",
       calendar("BEGIN:VEVENT\nDTSTART:20200101\nRRULE:FREQ=YEARLY;BYMONTH=x\nEND:VEVENT\n"),
       "in:4: in this event: Can't parse as RECUR value in RRULE property"},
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
       "in:1: the header is not month,day,year,description"},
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
       "in:4: the start date 1900-2-29 does not exist"},
      {"a CSV quote that never ends", csv + "2,3,,\"open\r\n4,4,,x\r\n",
       "in:3: a quoted field that never ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportOutcome outcome = parse_import("in", c.bytes);
    if (!std::holds_alternative<ImportError>(outcome)) {
      ADD_FAILURE() << "imported";
      continue;
    }
    EXPECT_EQ(std::get<ImportError>(outcome).text(), c.message);
  }
}

}  // namespace
}  // namespace interchange
