/* The limit of a CSV import: a plain C program that does what `kalendro import events.csv`
 * does into an empty folder, and nothing more. It reads Kalendro's CSV (a header, then
 * month,day,year,description rows, the description quoted when it holds a comma, a quote or
 * leads with a blank), turns each description from UTF-8 into code page 437 by a direct
 * table, sorts the events by month and day (a date's events in their input order), and
 * writes reminder.dat as the program does: a zero record, then 56 bytes an event, into a
 * scratch file that is synced and renamed, and the folder synced. The code page 437 table
 * is asked of the C library's iconv once, so this program holds no copy of Kalendro's.
 *
 *   csv_floor EVENTS.CSV FOLDER
 *
 * The input must be what the exchange benchmark writes: every character one of code page
 * 437; anything else is not checked. */
#include <fcntl.h>
#include <iconv.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kRecord = 56, kText = 50 };

struct Event {
  int16_t month, day, year;
  uint32_t order;
  unsigned char text[kText];
};

static unsigned char code_of[0x10000]; /* by code point; 0 where the set lacks it */

static int make_table(void) {
  iconv_t to_utf8 = iconv_open("UTF-8", "CP437");
  if (to_utf8 == (iconv_t)-1) return -1;
  for (int code = 0x20; code < 0x100; ++code) {
    char in = (char)code, out[4] = {0};
    char *from = &in, *to = out;
    size_t left = 1, room = sizeof out;
    if (iconv(to_utf8, &from, &left, &to, &room) == (size_t)-1) continue;
    const unsigned char* u = (const unsigned char*)out;
    unsigned cp = u[0];
    if (u[0] >= 0xE0)
      cp = ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
    else if (u[0] >= 0xC0)
      cp = ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu);
    code_of[cp] = (unsigned char)code;
  }
  iconv_close(to_utf8);
  return 0;
}

static int by_date(const void* a, const void* b) {
  const struct Event *x = a, *y = b;
  if (x->month != y->month) return x->month - y->month;
  if (x->day != y->day) return x->day - y->day;
  return x->order < y->order ? -1 : x->order > y->order;
}

static const char* number(const char* p, int* value) {
  int sign = 1, v = 0;
  if (*p == '-') sign = -1, ++p;
  while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
  *value = sign * v;
  return p;
}

/* One description from p (quoted or not) into e->text; returns what follows the row. */
static const char* description(const char* p, const char* end, struct Event* e) {
  int n = 0;
  const int quoted = p < end && *p == '"';
  if (quoted) ++p;
  while (p < end) {
    unsigned char c = (unsigned char)*p;
    if (quoted && c == '"') {
      if (p + 1 < end && p[1] == '"') {
        p += 2;
        if (n < kText) e->text[n++] = '"';
        continue;
      }
      ++p;
      break;
    }
    if (!quoted && (c == '\r' || c == '\n')) break;
    unsigned cp = c;
    if (c < 0x80) {
      ++p;
    } else if (c < 0xE0) {
      cp = ((c & 0x1Fu) << 6) | ((unsigned char)p[1] & 0x3Fu);
      p += 2;
    } else {
      cp = ((c & 0x0Fu) << 12) | (((unsigned char)p[1] & 0x3Fu) << 6) |
           ((unsigned char)p[2] & 0x3Fu);
      p += 3;
    }
    if (n < kText) e->text[n++] = cp < 0x80 ? (unsigned char)cp : code_of[cp];
  }
  memset(e->text + n, ' ', (size_t)(kText - n));
  while (p < end && *p != '\n') ++p;
  return p + 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: csv_floor EVENTS.CSV FOLDER\n");
    return 2;
  }
  if (make_table() != 0) {
    perror("iconv CP437");
    return 1;
  }
  const int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = (size_t)st.st_size;
  const char* text = size ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, in, 0) : "";
  const char *p = text, *end = text + size;
  while (p < end && *p != '\n') ++p; /* the header */
  ++p;
  size_t count = 0, room = 1024;
  struct Event* events = malloc(room * sizeof *events);
  while (p < end) {
    if (count == room) events = realloc(events, (room *= 2) * sizeof *events);
    struct Event* e = &events[count];
    int month, day, year = 0;
    p = number(p, &month) + 1;
    p = number(p, &day) + 1;
    p = number(p, &year) + 1;
    e->month = (int16_t)month, e->day = (int16_t)day, e->year = (int16_t)year;
    e->order = (uint32_t)count++;
    p = description(p, end, e);
  }
  qsort(events, count, sizeof *events, by_date);

  char scratch[4096], target[4096];
  snprintf(scratch, sizeof scratch, "%s/reminder.dat.new", argv[2]);
  snprintf(target, sizeof target, "%s/reminder.dat", argv[2]);
  unsigned char* out = calloc(count + 1, kRecord);
  for (size_t i = 0; i < count; ++i) {
    unsigned char* r = out + (i + 1) * kRecord;
    const int16_t fields[3] = {events[i].month, events[i].day, events[i].year};
    for (int k = 0; k < 3; ++k) {
      r[2 * k] = (unsigned char)(fields[k] & 0xFF);
      r[2 * k + 1] = (unsigned char)((fields[k] >> 8) & 0xFF);
    }
    memcpy(r + 6, events[i].text, kText);
  }
  const int fd = open(scratch, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const size_t bytes = (count + 1) * kRecord;
  if (fd < 0 || write(fd, out, bytes) != (ssize_t)bytes || fsync(fd) != 0 || close(fd) != 0 ||
      rename(scratch, target) != 0) {
    perror(target);
    return 1;
  }
  const int folder = open(argv[2], O_RDONLY | O_DIRECTORY);
  if (folder < 0 || fsync(folder) != 0) {
    perror(argv[2]);
    return 1;
  }
  close(folder);
  printf("%zu events\n", count);
  return 0;
}
