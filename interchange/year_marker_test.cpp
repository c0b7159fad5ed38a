/*
 * Checks through the whole importer, not by calling marked_no_year, that a mark for "no year" is
 * dropped once the date has moved to another year. Two builders wrap a start line or a birthday
 * into a minimal calendar or card, and one table runs both kinds through parse_import.
 */
#include "interchange/year_marker.h"

#include <gtest/gtest.h>

#include <variant>

#include "interchange/import.h"

namespace interchange {
namespace {

// `start` comes without a line end and gets one here, while `extra` must be empty or bring its own
// CRLF.
std::string phone_calendar(std::string_view start, std::string_view extra) {
  return std::string(
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Calendar//EN\r\n"
             "BEGIN:VEVENT\r\nUID:x\r\n")
      .append(start)
      .append("\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\n")
      .append(extra)
      .append("END:VEVENT\r\nEND:VCALENDAR\r\n");
}

std::string card(std::string_view birthday) {
  return std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\n")
      .append(birthday)
      .append("\r\nEND:VCARD\r\n");
}

// The marks mean "no year" only while the date is in the year they name: a year set by
// another program that kept them wins.
TEST(YearMarkerTest, AMarkCountsOnlyInTheYearItNames) {
  constexpr std::string_view kMark = "X-KALENDRO-NO-YEAR:TRUE\r\n";
  struct Case {
    const char* name;
    std::string input;
    // 0 means no year. The row with 1900 shows that the year named by Apple's mark decides, not
    // 1604 as such; "soon" is no number, so that mark is ignored and 1965 stays.
    int year;
  };
  const Case cases[] = {
      {"Kalendro's mark in 1604", phone_calendar("DTSTART;VALUE=DATE:16040703", kMark), 0},
      {"Kalendro's mark, a year given", phone_calendar("DTSTART;VALUE=DATE:19650703", kMark), 1965},
      {"Apple's mark in the year it names",
       phone_calendar("DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:16040703", ""), 0},
      {"Apple's mark naming another year",
       phone_calendar("DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1900:19001103", ""), 0},
      {"Apple's mark, a year given",
       phone_calendar("DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:19650703", ""), 1965},
      {"both marks kept, a year given",
       phone_calendar("DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:19650703", kMark), 1965},
      {"both marks in 1604",
       phone_calendar("DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:16040703", kMark), 0},
      {"Apple's mark naming no year",
       phone_calendar("DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=soon:19650703", ""), 1965},
      {"no mark", phone_calendar("DTSTART;VALUE=DATE:19650703", ""), 1965},
      {"a contact's mark in the year it names", card("BDAY;X-APPLE-OMIT-YEAR=1604:1604-07-03"), 0},
      {"a contact's mark, a year given", card("BDAY;X-APPLE-OMIT-YEAR=1604:1965-07-03"), 1965},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportOutcome outcome = parse_import("in", c.input);
    // Must stop the test: std::get would throw on the other alternative, and front() below needs
    // an event.
    ASSERT_TRUE(std::holds_alternative<ImportResult>(outcome));
    const ImportResult& result = std::get<ImportResult>(outcome);
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events.front().year, c.year);
  }
}

}  // namespace
}  // namespace interchange
