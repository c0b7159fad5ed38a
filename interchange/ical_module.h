/* The C interface of kalendro-ical.so, Kalendro's own module that alone links libical and ICU.
 * The program loads it on the first iCalendar call or the first text to transliterate (libical
 * brings ICU with it, which would cost every start of the full screen more than the rest of its
 * start-up) and calls it only through
 * the table that kalendro_ical() returns. Everything crosses as plain C: numbers, UTF-8 text
 * and arrays that the module owns until they are handed back to it. */
#ifndef KALENDRO_INTERCHANGE_ICAL_MODULE_H
#define KALENDRO_INTERCHANGE_ICAL_MODULE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a call or a struct below changes, so an old module is refused. */
#define KALENDRO_ICAL_VERSION 5
#define KALENDRO_ICAL_ENTRY "kalendro_ical"
#define KALENDRO_ICAL_FILE "kalendro-ical.so"

/* A BYMONTH or BYMONTHDAY with more than one value. */
#define KALENDRO_ICAL_SEVERAL (-1000)

/* One logical line of iCalendar text, unfolded: `text` holds `size` bytes of valid UTF-8 and a
 * NUL after them. */
typedef struct {
  int line; /* where it starts in the input, from 1 */
  const char* text;
  size_t size;
} kalendro_ical_line;

/* One VEVENT directly inside a VCALENDAR, as libical read it. */
typedef struct {
  int line;           /* of its BEGIN:VEVENT, from 1 */
  const char* fault;  /* NULL, or libical's note on a DTSTART or RRULE it could not read */
  int fault_line;     /* the line of that DTSTART or RRULE */
  int start_line;     /* of the first DTSTART, 0 when none */
  int rule_line;      /* of the first RRULE, 0 when none */
  int own;            /* its calendar's PRODID is Kalendro's */
  int has_rule;       /* it has an RRULE; the fields below describe the first */
  int yearly;         /* FREQ=YEARLY, INTERVAL=1, no BYDAY, BYYEARDAY, BYWEEKNO or BYSETPOS */
  int by_month;       /* 0 when absent, else its one value or KALENDRO_ICAL_SEVERAL */
  int by_month_day;   /* the same for BYMONTHDAY (-1: the month's last day) */
  const char* rscale; /* NULL, or the rule's RSCALE as written */
  int count;          /* the rule's COUNT; 0 when it has none */
  int has_until;      /* the rule's UNTIL, a date or the date of a date-time: */
  int until_year, until_month, until_day;
  int has_start;  /* it has a DTSTART */
  int start_read; /* that DTSTART holds a date libical could read */
  int year, month, day;
  int no_year;         /* X-KALENDRO-NO-YEAR, or DTSTART's X-APPLE-OMIT-YEAR */
  const char* summary; /* NULL when none; unescaped, its leading blanks kept */
  const char* uid;     /* NULL when none */
  int cancelled;       /* STATUS:CANCELLED */
  int exdates;         /* the dates its EXDATEs take out */
  int recurrence_id;   /* it has a RECURRENCE-ID: one changed occurrence of another event */
  void* owner;         /* the module's own */
} kalendro_ical_event;

/* One Kalendro event to write as a yearly all-day VEVENT. */
typedef struct {
  const char* uid;
  long long stamp; /* DTSTAMP, seconds since 1970 UTC */
  int year;        /* 0 to 9999, written as it is */
  int month, day;
  int last_of_february; /* recurs on February's last day rather than on `day` */
  int no_year;          /* `year` is the placeholder: marked for Kalendro and for others */
  const char* summary;  /* UTF-8; empty for none */
  int has_alarm;        /* a DISPLAY VALARM `alarm_seconds` from the start of the day */
  long alarm_seconds;
  int place; /* 0, or its place (from 1) among the events of its date: X-KALENDRO-PLACE */
} kalendro_ical_out;

typedef struct {
  int version; /* KALENDRO_ICAL_VERSION */
  /* Reads one event from its lines, BEGIN:VEVENT to END:VEVENT, which the caller has checked
   * to pair up: the lines directly inside it that the event is read from, each a
   * NAME[;params]:value line. `own`: its calendar's PRODID is Kalendro's. NULL only when
   * memory runs out; freed by free_event. */
  kalendro_ical_event* (*parse_event)(const kalendro_ical_line* lines, size_t count, int own);
  void (*free_event)(kalendro_ical_event*);
  /* An empty VCALENDAR with Kalendro's PRODID, and one event's lines, BEGIN:VEVENT to
   * END:VEVENT; CRLF line ends. NULL only when memory runs out. */
  char* (*calendar_text)(void);
  char* (*event_text)(const kalendro_ical_out*);
  void (*free_text)(char*);
  /* UTF-8 text in Latin letters, their marks stripped (ASCII as far as ICU knows one); the
   * words of a text whose script has no capitals begin with one, so that a name reads as a
   * name. NULL when ICU has no transliteration or memory runs out; freed by free_text. */
  char* (*latin)(const char* text, size_t size);
  /* The same for text in Latin letters, marks and the common punctuation only, by ICU's
   * Latin-ASCII rules alone: built at a small part of the cost of the whole, which has to
   * gather every script's transliterator first. */
  char* (*latin_ascii)(const char* text, size_t size);
  /* The text in Unicode's composed form (NFC), so that u and U+0308 become the one letter
   * Kalendro's character set may hold. NULL when memory runs out; freed by free_text. */
  char* (*composed)(const char* text, size_t size);
} kalendro_ical_calls;

typedef const kalendro_ical_calls* (*kalendro_ical_entry)(void);

#ifdef __cplusplus
}
#endif

#endif
