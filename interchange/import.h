// Events read from other programs' files: iCalendar, vCard (2.1, 3.0, 4.0) and Kalendro's
// own CSV and JSON, the format told by the content, not the name. The input is read a chunk
// at a time and each event, card, row or object is made a record as soon as it is read, so
// that an import holds its events and little else whatever the input's size. The result is
// the events ready for merge_sorted, descriptions already in CP437 and cut to 50. Input that
// is none of these, whose BEGIN/END structure is broken, that has a NUL byte, or a row, token
// or component past the limits below, gives an ImportError naming the file and line, and no
// events; a content line past its limit costs only its card or event, named. Elsewhere
// the calendar and contact readers are liberal where it costs no date: a property Kalendro
// does not use is never a reason to refuse, and an event or card whose date cannot be read
// is skipped with a note naming the faulty line. Strict, any such fault is an ImportError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "eventfile/event_record.h"
#include "interchange/byte_source.h"
#include "interchange/event_list.h"
#include "interchange/seen_keys.h"

namespace interchange {

// The limits keep what one piece of the input may cost: a line passed over is counted, never
// held, so it may be as long as the largest photo a phone puts in a contact; what a reader
// keeps is a few short properties, far below its bounds. Together they keep an import within
// 16 MiB besides its events (and the digests of their UIDs), whatever it reads.
// One content line, unfolded, read or passed over.
inline constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;
// One line a reader keeps (a date, a name, a summary, a rule), and the name and parameters
// of any line.
inline constexpr std::size_t kMaxKeptLineBytes = std::size_t{1} << 20;
// The lines kept of one VEVENT or VCARD, each counted with kLineCost more for its keeping.
inline constexpr std::size_t kMaxComponentBytes = std::size_t{2} << 20;
inline constexpr std::size_t kLineCost = 64;
// libical holds each date of an EXDATE as a property of its own, some 300 bytes: each counts so.
inline constexpr std::size_t kDateCost = 256;
// One CSV row; Kalendro's own hold four short fields.
inline constexpr std::size_t kMaxRowBytes = std::size_t{1} << 20;
// One JSON token (a string, a number, a name); Kalendro's own descriptions are 50 characters.
inline constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;

enum class Format { icalendar, vcard, csv, json };

struct ImportOptions {
  int year = 0, month = 0, day = 0;  // today: a rule that ended before it is skipped
  bool strict = false;
};

// Something the user should know about one line of the input.
struct ImportNote {
  int line = 0;
  std::string what;
  bool fault = true;  // false: the input is fine, the note only says what Kalendro makes of it
};

// Why entries gave no event, where it is not simply that they do not recur yearly.
struct SkipReasons {
  int unreadable = 0;     // a date, or what makes it, could not be read: noted
  int not_gregorian = 0;  // a rule in another calendar (RSCALE), which moves in ours
  int ended = 0;          // a rule whose last occurrence is before today
  int cancelled = 0;      // STATUS:CANCELLED
  int unwritable = 0;     // a description that needs the module, which cannot be loaded: noted
};

struct ImportResult {
  Format format = Format::csv;
  EventList events;  // in file order
  // Entries that give no event: calendar events that do not recur on one date each year,
  // contact dates without a month and day or without a name to describe them.
  int skipped = 0;  // every entry skipped, the reasons below included
  SkipReasons reasons;
  int exceptions = 0;  // EXDATEs and changed occurrences, which a yearly reminder cannot keep
  int repeats = 0;     // copies of an event already read (the same UID), left out
  int changed = 0;     // descriptions CP437 could not hold as they were
  int cut = 0;         // descriptions longer than 50 characters
  std::vector<ImportNote> notes;
  // The X-KALENDRO-PLACE of an event of Kalendro's own calendar (the last read): in an input
  // of one event, a file of an exported folder, its place among the events of its date.
  int place = 0;
};

struct ImportError {
  std::string file;
  int line = 0;  // from 1; 0 when the fault is the file as a whole
  std::string message;
  // "contacts.vcf:12: what" (or "contacts.vcf: what"), for "kalendro: " to go in front of.
  std::string text() const;
};

using ImportOutcome = std::variant<ImportResult, ImportError>;

// `name` is only for the messages. Never throws for any input; a failure of the source is an
// ImportError with its reason and no line. An event whose UID (or card's UID and place) is in
// `seen` is left out as a repeat, and the UIDs of those kept are added: one event per UID
// across every input read with the same `seen`.
ImportOutcome parse_import(std::string_view name, ByteSource& source, const ImportOptions& options,
                           SeenKeys& seen);
// The same for bytes in memory, read with a `seen` of its own.
ImportOutcome parse_import(std::string_view name, std::string_view bytes,
                           const ImportOptions& options = {});

}  // namespace interchange
