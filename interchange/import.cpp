#include "interchange/import.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/clock.h"
#include "base/cp437_text.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "interchange/dates.h"
#include "interchange/readers.h"
#include "interchange/text.h"
#include "interchange/transliteration.h"

namespace interchange {

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

std::optional<Format> sniff(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return std::nullopt;
  const std::string_view head = text.substr(start);
  if (starts_with_nocase(head, "BEGIN:VCALENDAR")) return Format::icalendar;
  if (starts_with_nocase(head, "BEGIN:VCARD")) return Format::vcard;
  if (starts_with_nocase(head, "MONTH,DAY,YEAR,DESCRIPTION")) return Format::csv;
  if (head.starts_with('[')) return Format::json;
  return std::nullopt;
}

ImportResult to_events(Format format, const Entries& read) {
  ImportResult result;
  result.format = format;
  result.skipped = read.skipped;
  result.reasons = read.reasons;
  result.exceptions = read.exceptions;
  result.notes = read.notes;
  for (const Entry& e : read.entries) {
    result.keys.push_back(e.key);
    const base::Cp437Text text = transliterated_cp437(e.description);
    if (text.changed) ++result.changed;
    if (text.bytes.size() > eventfile::kDescriptionSize) ++result.cut;
    eventfile::EventRecord record;
    record.month = static_cast<std::int16_t>(e.month);
    record.day = static_cast<std::int16_t>(e.day);
    record.year = static_cast<std::int16_t>(e.year);
    record.description = eventfile::description_field(text.bytes);
    result.events.push_back(record);
  }
  return result;
}

}  // namespace

std::string ImportError::text() const {
  // Appended, not "literal" + std::string: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
  std::string text = base::quoted(file);
  if (line > 0) text.append(":").append(std::to_string(line));
  return text.append(": ").append(message);
}

void require_utf8(std::string_view all, std::string_view text) {
  if (const auto bad = base::utf8_error(text)) {
    const auto offset = static_cast<std::size_t>(text.data() - all.data()) + *bad;
    throw BadInput(line_of(all, offset), "invalid UTF-8");
  }
}

void require_date(int line, int month, int day, int year) {
  if (month < 1 || month > 12) {
    throw BadInput(line, "there is no month " + std::to_string(month));
  }
  if (!is_yearly_date(month, day)) {
    throw BadInput(line, std::string(month_name(month)) + " has no day " + std::to_string(day));
  }
  if (year < -32768 || year > 32767) {
    throw BadInput(line, "year " + std::to_string(year) + " is out of range");
  }
  if (month == 2 && day == 29 && year != 0 && !base::is_leap_year(year)) {
    throw BadInput(line, "February " + std::to_string(year) + " has no day 29");
  }
}

namespace {

ImportResult read_format(Format format, std::string_view text, const ImportOptions& options) {
  switch (format) {
    case Format::icalendar:
      return to_events(format, read_ics(text, options));
    case Format::vcard:
      return to_events(format, read_vcard(text));
    case Format::csv:
      return to_events(format, read_csv(text));
    case Format::json:
      return to_events(format, read_json(text));
  }
  return {};
}

}  // namespace

void drop_repeats(ImportResult& result, std::unordered_set<std::string>& seen) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < result.events.size(); ++i) {
    const std::string& key = result.keys[i];
    if (!key.empty() && !seen.insert(key).second) {
      ++result.repeats;
      continue;
    }
    result.events[kept] = result.events[i];
    result.keys[kept++] = key;
  }
  result.events.resize(kept);
  result.keys.resize(kept);
}

ImportOutcome parse_import(std::string_view name, std::string_view bytes,
                           const ImportOptions& options) {
  const std::string file(name);
  if (bytes.size() > kMaxImportBytes) {
    return ImportError{file, 0,
                       "larger than " + std::to_string(kMaxImportBytes >> 20) +
                           " MiB; not a calendar or contacts file"};
  }
  if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos) {
    return ImportError{file, line_of(bytes, nul), "NUL byte; not a text file"};
  }
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::optional<Format> format = sniff(text);
  if (!format) {
    return ImportError{file, 1, "not an iCalendar, vCard or Kalendro CSV or JSON file"};
  }
  try {
    // vCard 2.1 may carry other character sets, declared property by property, and an
    // iCalendar line Kalendro does not use may hold a stray byte: their readers check.
    if (*format == Format::csv || *format == Format::json) require_utf8(bytes, text);
    ImportResult result = read_format(*format, text, options);
    std::stable_sort(result.notes.begin(), result.notes.end(),
                     [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
    if (options.strict) {
      for (const ImportNote& note : result.notes) {
        // Lines count from the start of the input, the byte order mark included.
        if (note.fault) return ImportError{file, note.line, note.what};
      }
    }
    std::unordered_set<std::string> seen;
    drop_repeats(result, seen);
    return result;
  } catch (const BadInput& bad) {
    return ImportError{file, bad.line, bad.what()};
  }
  return ImportError{file, 0, "unknown format"};
}

}  // namespace interchange
