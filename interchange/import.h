// Events read from other programs' files: iCalendar, vCard (2.1, 3.0, 4.0) and Kalendro's
// own CSV, the format told by the content, not the name. The result is the events ready for
// merge_sorted, descriptions already in CP437 and cut to 50. Input that is none of these, or
// broken anywhere (a bad line, a date that does not exist, invalid UTF-8, a NUL byte, more
// than kMaxImportBytes), gives an ImportError naming the file and line, and no events.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "eventfile/event_record.h"

namespace interchange {

// Far above any real contacts or calendar export (10,000 vCards are about 2.5 MB). A caller
// reads at most one byte more than this, so a huge input is refused without being held.
inline constexpr std::size_t kMaxImportBytes = 16 * 1024 * 1024;

enum class Format { icalendar, vcard, csv };

struct ImportResult {
  Format format = Format::csv;
  std::vector<eventfile::EventRecord> events;  // in file order
  // Entries that give no event: calendar events that do not recur on one date each year,
  // contact dates without a month and day or without a name to describe them.
  int skipped = 0;
  int changed = 0;  // descriptions CP437 could not hold as they were
  int cut = 0;      // descriptions longer than 50 characters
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
ImportOutcome parse_import(std::string_view name, std::string_view bytes);

}  // namespace interchange
