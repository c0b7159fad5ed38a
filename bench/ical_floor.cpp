// What libical alone costs, as a floor for Kalendro's iCalendar import and export:
//   ical_floor read FILE   parses FILE one VEVENT at a time: the parser is fed one unfolded
//                          content line at a time, only the lines from BEGIN:VEVENT to its
//                          END, so each event comes back whole on its own; its DTSTART,
//                          RRULE, SUMMARY and UID are read and it is freed before the next.
//                          Prints the number of events read.
//   ical_floor write N     builds the N events of exchange_events.h one at a time with the
//                          properties Kalendro writes (UID, DTSTAMP, DTSTART;VALUE=DATE,
//                          RRULE, SUMMARY, TRANSP), writes each as libical prints it and
//                          frees it, inside one VCALENDAR, to standard output.
#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "exchange_events.h"

namespace {

char* next_line(char* buffer, std::size_t size, void* file) {
  return std::fgets(buffer, static_cast<int>(size), static_cast<std::FILE*>(file));
}

bool starts(const char* line, const char* word) {
  return strncasecmp(line, word, std::strlen(word)) == 0;
}

int read_events(const char* path) {
  std::FILE* in = std::fopen(path, "rb");
  if (in == nullptr) {
    std::perror(path);
    return 1;
  }
  icalparser* parser = icalparser_new();
  icalparser_set_gen_data(parser, in);
  long events = 0;
  static volatile long facts = 0;  // what was read goes somewhere
  bool inside = false;
  while (char* line = icalparser_get_line(parser, next_line)) {
    if (!inside && starts(line, "BEGIN:VEVENT")) inside = true;
    if (inside) {
      if (icalcomponent* event = icalparser_add_line(parser, line)) {
        const icaltimetype start = icalcomponent_get_dtstart(event);
        if (icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
          facts = facts + icalproperty_get_rrule(rule).freq;
        }
        const char* summary = icalcomponent_get_summary(event);
        const char* uid = icalcomponent_get_uid(event);
        facts = facts + start.month + (summary ? 1 : 0) + (uid ? 1 : 0);
        icalcomponent_free(event);
        ++events;
        inside = false;
      }
    }
    icalmemory_free_buffer(line);
  }
  icalparser_free(parser);
  std::fclose(in);
  std::printf("%ld events\n", events);
  return 0;
}

int write_events(unsigned long long n) {
  const icaltimetype stamp =
      icaltime_from_timet_with_zone(std::time(nullptr), 0, icaltimezone_get_utc_timezone());
  std::fputs("BEGIN:VCALENDAR\r\nPRODID:-//Bench//libical floor//EN\r\nVERSION:2.0\r\n", stdout);
  for (unsigned long long i = 0; i < n; ++i) {
    const exchange_events::Event e = exchange_events::event(i);
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    char uid[64];
    std::snprintf(uid, sizeof uid, "%016llx-1@kalendro",
                  static_cast<unsigned long long>(exchange_events::mix(i)));
    icalcomponent_add_property(event, icalproperty_new_uid(uid));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icaltimetype start = icaltime_null_date();
    start.year = e.year == 0 ? 1604 : e.year;
    start.month = e.month;
    start.day = e.day;
    icalcomponent_add_property(event, icalproperty_new_dtstart(start));
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (e.month == 2 && e.day == 29) {
      rule.by_month[0] = 2;
      rule.by_month[1] = ICAL_RECURRENCE_ARRAY_MAX;
      rule.by_month_day[0] = -1;
      rule.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
    }
    icalcomponent_add_property(event, icalproperty_new_rrule(rule));
    const std::string summary = exchange_events::utf8_text(e);
    if (!summary.empty()) {
      icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
    }
    icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    char* text = icalcomponent_as_ical_string_r(event);
    std::fputs(text, stdout);
    std::free(text);
    icalcomponent_free(event);
  }
  std::fputs("END:VCALENDAR\r\n", stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "read") == 0) return read_events(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) {
    return write_events(std::strtoull(argv[2], nullptr, 10));
  }
  std::fputs("usage: ical_floor read FILE | ical_floor write N\n", stderr);
  return 2;
}
