// The export read back by libical itself, linked here directly rather than through the
// module: the alarms ring at their time of the event's day, and the export's bytes without
// an alarm are pinned.
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <memory>
#include <sstream>

#include "interchange/export.h"
#include "testing/records.h"

namespace interchange {
namespace {

// Lets a unique_ptr own a parsed tree. Freeing the root frees its children too, so the event,
// alarm and property pointers taken from it below are borrowed and must not be freed or outlive
// it.
struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// Exports with a fixed clock, so the bytes are the same on every run: 1'700'000'000 is 2023-11-14
// 22:13:20 UTC, the DTSTAMP in the last test.
std::string exported(const std::vector<eventfile::EventRecord>& records,
                     std::optional<long> alarm) {
  std::ostringstream out;
  export_ics(records, 1'700'000'000, out, alarm);
  return out.str();
}

TEST(IcsAlarmTest, RingsAtItsOffsetFromTheStartOfTheDay) {
  struct Case {
    const char* name;
    // Seconds from midnight at the start of the event's day; negative rings before that day.
    long offset;
    icaltimetype rings;  // for an event on March 7, 1990
  };
  // Starting from the null time leaves minute and second at 0 and is_date unset, so the result is
  // a date with a time, like the sum it is compared to.
  const auto at = [](int year, int month, int day, int hour) {
    icaltimetype t = icaltime_null_time();
    t.year = year, t.month = month, t.day = day, t.hour = hour;
    return t;
  };
  // The negative offsets cross a day or month boundary: 15 hours before midnight on March 7 is
  // 9:00 on March 6, and a week before is February 28, as 1990 is no leap year.
  const Case cases[] = {
      {"9h", 9 * 3600, at(1990, 3, 7, 9)},
      {"-15h", -15 * 3600, at(1990, 3, 6, 9)},
      {"-1d", -86400, at(1990, 3, 6, 0)},
      {"-1w", -7 * 86400, at(1990, 2, 28, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text =
        exported({test_support::event_record(3, 7, 1990, "Kalendro day")}, c.offset);
    const std::unique_ptr<icalcomponent, ComponentFree> cal(icalparser_parse_string(text.c_str()));
    ASSERT_TRUE(cal);
    icalcomponent* ev = icalcomponent_get_first_component(cal.get(), ICAL_VEVENT_COMPONENT);
    ASSERT_TRUE(ev);
    icalcomponent* alarm = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
    ASSERT_TRUE(alarm);
    // Continues the walk over the event's components begun by the get_first call above; null means
    // there is exactly one alarm.
    EXPECT_EQ(icalcomponent_get_next_component(ev, ICAL_VALARM_COMPONENT), nullptr);
    // libical can return a tree even when some lines failed to parse, recording the errors inside
    // it, so a non-null calendar is not proof enough.
    EXPECT_EQ(icalcomponent_count_errors(cal.get()), 0);
    icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
    ASSERT_TRUE(action);
    EXPECT_EQ(icalproperty_get_action(action), ICAL_ACTION_DISPLAY);
    EXPECT_STREQ(icalcomponent_get_description(alarm), "Kalendro day");
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    ASSERT_TRUE(trigger);
    const icaltriggertype when = icalproperty_get_trigger(trigger);
    EXPECT_TRUE(icaltime_is_null_time(when.time)) << "relative to the start, not a fixed time";
    icaltimetype start = icalcomponent_get_dtstart(ev);
    EXPECT_TRUE(start.is_date);
    start.is_date = 0;  // the day's start, from which the alarm is timed
    const icaltimetype rings = icaltime_add(start, when.duration);
    EXPECT_EQ(icaltime_compare(rings, c.rings), 0) << icaltime_as_ical_string(rings);
  }
}

TEST(IcsAlarmTest, WithoutOneTheExportIsAsItWas) {
  const std::string text = exported({test_support::event_record(3, 7, 1990, "Kalendro day"),
                                     test_support::event_record(2, 29, 0, "Leap day")},
                                    std::nullopt);
  // Only the UIDs are computed; every other byte is literal, CRLF line ends included. Year 0 is
  // written as 1604, a leap year in which February 29 exists, and BYMONTHDAY=-1 makes the event
  // recur on February 28 in common years.
  EXPECT_EQ(text,
            "BEGIN:VCALENDAR\r\nPRODID:-//Kalendro//Kalendro//EN\r\nVERSION:2.0\r\n"
            "BEGIN:VEVENT\r\nUID:" +
                event_uid(test_support::event_record(3, 7, 1990, "Kalendro day"), 1) +
                "\r\nDTSTAMP:20231114T221320Z\r\nDTSTART;VALUE=DATE:19900307\r\n"
                "RRULE:FREQ=YEARLY\r\nSUMMARY:Kalendro day\r\nTRANSP:TRANSPARENT\r\n"
                "END:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:" +
                event_uid(test_support::event_record(2, 29, 0, "Leap day"), 1) +
                "\r\nDTSTAMP:20231114T221320Z\r\n"
                "DTSTART;VALUE=DATE;X-APPLE-OMIT-YEAR=1604:16040229\r\n"
                "RRULE:FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2\r\nSUMMARY:Leap day\r\n"
                "TRANSP:TRANSPARENT\r\nX-KALENDRO-NO-YEAR:TRUE\r\nEND:VEVENT\r\n"
                "END:VCALENDAR\r\n");
}

}  // namespace
}  // namespace interchange
