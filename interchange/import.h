// Events read from other programs' files: iCalendar, vCard (2.1, 3.0, 4.0) and Kalendro's
// own CSV and JSON, the format told by the content, not the name. The result is the events
// ready for merge_sorted, descriptions already in CP437 and cut to 50. Input that is none of
// these, whose BEGIN/END structure is broken, or that has a NUL byte or more than
// kMaxImportBytes, gives an ImportError naming the file and line, and no events. Elsewhere
// the calendar and contact readers are liberal where it costs no date: a property Kalendro
// does not use is never a reason to refuse, and an event or card whose date cannot be read
// is skipped with a note naming the faulty line. Strict, any such fault is an ImportError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "eventfile/event_record.h"

namespace interchange {

// Far above any real contacts or calendar export (10,000 vCards are about 2.5 MB). A caller
// reads at most one byte more than this, so a huge input is refused without being held.
inline constexpr std::size_t kMaxImportBytes = 16 * 1024 * 1024;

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
};

struct ImportResult {
  Format format = Format::csv;
  std::vector<eventfile::EventRecord> events;  // in file order
  // Entries that give no event: calendar events that do not recur on one date each year,
  // contact dates without a month and day or without a name to describe them.
  int skipped = 0;  // every entry skipped, the reasons below included
  SkipReasons reasons;
  int exceptions = 0;  // EXDATEs and changed occurrences, which a yearly reminder cannot keep
  int repeats = 0;     // copies of an event already read (the same UID), left out
  int changed = 0;     // descriptions CP437 could not hold as they were
  int cut = 0;         // descriptions longer than 50 characters
  std::vector<ImportNote> notes;
  // Per event, what tells its copies: "" when nothing does (CSV, JSON, a card without UID).
  std::vector<std::string> keys;
};

struct ImportError {
  std::string file;
  int line = 0;  // from 1; 0 when the fault is the file as a whole
  std::string message;
  // "contacts.vcf:12: what" (or "contacts.vcf: what"), for "kalendro: " to go in front of.
  std::string text() const;
};

using ImportOutcome = std::variant<ImportResult, ImportError>;

// `name` is only for the messages. Never throws for any input; libical is told once that
// its errors are not fatal (a process-wide setting of that library).
ImportOutcome parse_import(std::string_view name, std::string_view bytes,
                           const ImportOptions& options = {});

// Leaves out of `result` every event whose key is in `seen` or earlier in `result`, counting
// them as repeats, and adds the keys it keeps to `seen`: one event per UID across inputs.
void drop_repeats(ImportResult& result, std::unordered_set<std::string>& seen);

}  // namespace interchange
