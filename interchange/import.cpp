#include "interchange/import.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <optional>

#include "base/clock.h"
#include "base/quote.h"
#include "dates/calendar.h"
#include "dates/month_names.h"
#include "interchange/input_text.h"
#include "interchange/readers.h"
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
  if (head.starts_with('[')) return Format::json;
  return std::nullopt;
}

// The format, told by the first text after the blanks and line ends the input starts with,
// which stay for the reader. Blanks past kMaxKeptLineBytes tell nothing.
std::optional<Format> sniff(InputText& in) {
  constexpr std::size_t kLongest = std::string_view("BEGIN:VCALENDAR").size();
  for (;;) {
    const std::string_view text = in.view();
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && text.size() - start >= kLongest) break;
    if (text.size() > kMaxKeptLineBytes || !in.more()) break;
  }
  if (const std::optional<Format> format = sniff(in.view())) return format;
  // Any other first line split at "," or ";" is a header: the CSV reader names it if it is
  // not Kalendro's.
  if (csv_delimiter_at(in) != std::string_view::npos) return Format::csv;
  return std::nullopt;
}

void read_format(Format format, InputText& in, const ImportOptions& options, Entries& read) {
  switch (format) {
    case Format::icalendar:
      return read_ics(in, options, read);
    case Format::vcard:
      return read_vcard(in, read);
    case Format::csv:
      return read_csv(in, read);
    case Format::json:
      return read_json(in, read);
  }
}

// The fault that refuses the input: the first found, unless the rest of the input holds one
// that outranks it (a NUL byte anywhere; malformed UTF-8 where that is refused), as if every
// byte had been checked before anything was read.
BadInput outranked(InputText& in, BadInput found) {
  while (!in.found_nul()) {
    try {
      in.drain();
      break;
    } catch (const BadInput& worse) {
      found = worse;
    }
  }
  return found;
}

// The description in CP437, and whether it was cut: transliterated only until it is longer
// than the 50 bytes kept, the rest only counted towards what was changed.
Transliterated description_of(std::string_view utf8, bool& cut) {
  Transliterated text = transliterated_cp437(utf8, eventfile::kDescriptionSize);
  cut = text.bytes.size() > eventfile::kDescriptionSize;
  return text;
}

}  // namespace

std::optional<std::size_t> Entries::add(const Entry& e) {
  // A repeat's description counts among those changed or cut, as every entry read does.
  bool cut = false;
  const Transliterated text = description_of(e.description, cut);
  if (!text.error.empty()) {
    ++result_.skipped;
    ++result_.reasons.unwritable;
    result_.notes.push_back({e.line, std::string("'")
                                         .append(base::quoted(e.description))
                                         .append("' left out: ")
                                         .append(text.error)});
    return std::nullopt;
  }
  if (text.changed) ++result_.changed;
  if (cut) ++result_.cut;
  if (const std::optional<SeenAt> first = seen_.insert(e.key, e.line)) {
    ++result_.repeats;
    std::string what = "\"" + base::quoted(e.description) +
                       "\" left out: its UID is that of line " + std::to_string(first->line);
    if (first->input != file_) what.append(" of ").append(base::quoted(first->input));
    result_.notes.push_back({e.line, std::move(what), false});
    return std::nullopt;
  }
  eventfile::EventRecord record;
  record.month = static_cast<std::int16_t>(e.month);
  record.day = static_cast<std::int16_t>(e.day);
  record.year = static_cast<std::int16_t>(e.year);
  record.description = eventfile::description_field(text.bytes);
  result_.events.push_back(record);
  return result_.events.size() - 1;
}

std::string ImportError::text() const {
  std::string text = base::quoted(file);
  if (line > 0) text += ":" + std::to_string(line);
  return text + ": " + message;
}

BadInput component_too_long(int line) {
  return BadInput(line, "a component longer than " + std::to_string(kMaxComponentBytes >> 20) +
                            " MiB in the lines Kalendro reads (the most one component may hold)");
}

void require_date(int line, int month, int day, int year) {
  if (month < 1 || month > 12) {
    throw BadInput(line, "there is no month " + std::to_string(month));
  }
  if (!dates::is_yearly_date(month, day)) {
    throw BadInput(line,
                   std::string(dates::month_name(month)) + " has no day " + std::to_string(day));
  }
  if (year < -32768 || year > 32767) {
    throw BadInput(line, "year " + std::to_string(year) + " is out of range");
  }
  if (month == 2 && day == 29 && year != 0 && !base::is_leap_year(year)) {
    throw BadInput(line, "February " + std::to_string(year) + " has no day 29");
  }
}

ImportOutcome parse_import(std::string_view name, ByteSource& source, const ImportOptions& options,
                           SeenKeys& seen) {
  const std::string file(name);
  seen.start_input(file);
  InputText in(source);
  try {
    try {
      in.want(3);
      if (in.view().starts_with("\xEF\xBB\xBF")) in.take(3);
      const std::optional<Format> format = sniff(in);
      if (!format) throw BadInput(1, "not an iCalendar, vCard or Kalendro CSV or JSON file");
      // vCard 2.1 may carry other character sets, declared property by property, and an
      // iCalendar line Kalendro does not use may hold a stray byte: their readers check.
      if (*format == Format::csv || *format == Format::json) in.refuse_invalid_utf8();
      ImportResult result;
      result.format = *format;
      Entries read(result, seen, file);
      read_format(*format, in, options, read);
      in.drain();  // what a reader left unread may still hold a NUL byte
      std::stable_sort(result.notes.begin(), result.notes.end(),
                       [](const ImportNote& a, const ImportNote& b) { return a.line < b.line; });
      if (options.strict) {
        for (const ImportNote& note : result.notes) {
          // Lines count from the start of the input, the byte order mark included.
          if (note.fault) return ImportError{file, note.line, note.what};
        }
      }
      return result;
    } catch (const BadInput& bad) {
      const BadInput worst = outranked(in, bad);
      return ImportError{file, worst.line, worst.what()};
    }
  } catch (const ReadFailure& failure) {
    return ImportError{file, 0, failure.what};
  } catch (const std::bad_alloc&) {
    return ImportError{file, 0, "out of memory"};
  }
}

ImportOutcome parse_import(std::string_view name, std::string_view bytes,
                           const ImportOptions& options) {
  MemorySource source(bytes);
  SeenKeys seen;
  return parse_import(name, source, options, seen);
}

}  // namespace interchange
