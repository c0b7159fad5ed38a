/*
 * Carries out the upcoming, list, add and delete commands on the event file, each returning its
 * status. The listings take events one at a time from for_each_due or for_each_event and write
 * each as a line to Output, whose finish decides between kDone and kFailed. Adding settles the
 * date and the code page 437 description before the file is touched. Deleting picks one event by
 * text or number, asks unless --yes is given, and hands delete_event the record that was picked,
 * so that an event changed in between is not taken for it.
 */
#include "commands/event_commands.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/cp437_text.h"
#include "base/quote.h"
#include "base/utf8.h"
#include "commands/due_events.h"
#include "commands/event_store.h"
#include "commands/event_text.h"
#include "commands/messages.h"
#include "commands/output.h"
#include "commands/usage.h"
#include "dates/calendar.h"
#include "interchange/transliteration.h"

namespace commands {

base::Date reference_date(const Invocation& invocation, Environment& env) {
  // value_or would read the time zone even when the date is given.
  return invocation.from ? *invocation.from : env.clock.today();
}

namespace {

constexpr std::size_t kMaxDescription = eventfile::kDescriptionSize;

// The lines of a format one event at a time: a JSON array's objects separated and enclosed.
class EventLines {
 public:
  EventLines(Output& out, ListFormat format) : out_(out), format_(format) {
    if (format_ == ListFormat::json) out_.write("[\n");
  }
  // The separator goes before every object but the first, since a caller handing over events one
  // at a time cannot tell which is the last.
  void put(std::int64_t number, const eventfile::EventRecord& record,
           const std::optional<dates::NextDate>& next) {
    LineWriter line = out_.line();
    if (format_ == ListFormat::json && !first_) line.put(",\n");
    first_ = false;
    if (format_ == ListFormat::json) {
      json_.put(line, number, record, next);
    } else {
      put_list_line(line, format_, number, record, next);
    }
    out_.commit(line);
  }
  // To be called once, after the last put. With no events the array comes out as "[\n]\n";
  // otherwise a newline first ends the last object's line.
  void finish() {
    if (format_ == ListFormat::json) out_.write(first_ ? "]\n" : "\n]\n");
  }

 private:
  Output& out_;
  ListFormat format_;
  JsonEvent json_;
  bool first_ = true;
};

}  // namespace

int upcoming(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  // Read once, so that the whole listing counts from one date even if midnight passes meanwhile.
  const base::Date from = reference_date(invocation, env);
  Output out(env.output);
  if (invocation.format == ListFormat::text) {
    // The text form has a line of its own, without the event's number; the other formats share
    // EventLines with list.
    for_each_due(files, from, invocation.days, [&](const DueEvent& d) {
      LineWriter line = out.line();
      put_upcoming_line(line, d.next, d.record);
      out.commit(line);
    });
  } else {
    EventLines lines(out, invocation.format);
    for_each_due(files, from, invocation.days,
                 [&](const DueEvent& d) { lines.put(d.number, d.record, d.next); });
    lines.finish();
  }
  return out.finish(env.error) ? kDone : kFailed;
}

int list(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  Output out(env.output);
  std::optional<dates::NextDates> next_dates;
  // The text listing shows no next dates, so it does not ask for the reference date, which may
  // read the clock and time zone.
  if (invocation.format != ListFormat::text) next_dates.emplace(reference_date(invocation, env));
  EventLines lines(out, invocation.format);
  for_each_event(files, [&](std::int64_t number, const eventfile::EventRecord& record) {
    // With next_dates set, `of` may still give nothing, for an event that has no next date.
    lines.put(number, record, next_dates ? next_dates->of(record) : std::nullopt);
  });
  lines.finish();
  return out.finish(env.error) ? kDone : kFailed;
}

namespace {

// "9: December 22  Tom birthday", how the messages name an event that changed.
std::string event_line(std::int64_t number, const eventfile::EventRecord& record) {
  return line_text([&](LineWriter& line) {
    line.put_number(number);
    line.put(": ");
    put_list_date(line, record);
    line.put("  ");
    put_description(line, record);
    line.put('\n');
  });
}

}  // namespace

int add(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  const dates::TypedDate date = dates::parse_event_date(invocation.date, invocation.year_as_is);
  if (!date.error.empty()) return complain(env, "add: " + date.error, kFailed);
  std::string why;
  std::optional<std::string> description = utf8_to_cp437(invocation.description, why);
  // A text the file cannot hold is stored only when asked for, as the refusal shows it: the
  // user sees what would be kept before anything is.
  std::string stored_as;
  // Only valid UTF-8 with characters the code page lacks gets here. Invalid UTF-8 has no nearest
  // form and falls through to the plain refusal below, with or without --nearest.
  if (!description && !base::utf8_error(invocation.description)) {
    const interchange::Transliterated nearest =
        interchange::transliterated_cp437(invocation.description);
    // Checked before the flag, so that --nearest is not suggested for a text it could not store
    // either.
    if (!nearest.error.empty()) {
      return complain(
          env, "add: the description " + why + "; --nearest cannot store it: " + nearest.error,
          kFailed);
    }
    // Turned back from the bytes that would be stored, so the message shows the text as it will be
    // read later.
    stored_as = "'" + base::quoted(base::cp437_to_utf8(nearest.bytes)) + "'";
    if (!invocation.nearest) {
      return complain(env, "add: the description " + why + "; --nearest stores it as " + stored_as,
                      kFailed);
    }
    description = nearest.bytes;
  }
  if (!description) return complain(env, "add: the description " + why, kFailed);
  // Counted in code page 437 bytes, one a character, after any transliteration: the length typed
  // in UTF-8 does not matter here.
  if (description->empty() || description->size() > kMaxDescription) {
    return complain(env,
                    "add: the description has " + std::to_string(description->size()) +
                        " characters (1 to 50 fit)",
                    kFailed);
  }
  const std::int64_t number = add_event(files, date.month, date.day, date.year, *description);
  // Built again from the values just stored, to print the event without another read of the file.
  eventfile::EventRecord added;
  added.month = static_cast<std::int16_t>(date.month);
  added.day = static_cast<std::int16_t>(date.day);
  added.year = static_cast<std::int16_t>(date.year);
  added.description = eventfile::description_field(*description);
  if (!stored_as.empty())
    say(env.error, "kalendro: add: stored the description as " + stored_as + "\n");
  Output out(env.output);
  out.write(std::string("added ").append(event_line(number, added)));
  // The event is in the file: a failure status would have a script add it a second time.
  if (!out.finish(env.error)) say(env.error, "kalendro: add: added, but it could not be printed\n");
  return kDone;
}

namespace {

// The user's answer to the question on the terminal: yes only for "y" or "yes".
bool confirmed(Environment& env, std::int64_t number, const eventfile::EventRecord& record) {
  std::string question =
      line_text([&](LineWriter& line) { put_list_line(line, ListFormat::text, number, record); });
  question += "Delete this event (y/N)? ";
  say(env.error, question);
  return answered_yes(env);
}

// Case-insensitive in code page 437: its accented capitals have small letters too.
unsigned char folded(unsigned char c) {
  // Each pair is a capital, then its small letter. Bytes in neither this table nor A to Z are
  // compared as they are.
  static constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kCapitals = {{
      {0x80, 0x87},
      {0x8E, 0x84},
      {0x8F, 0x86},
      {0x90, 0x82},
      {0x92, 0x91},
      {0x99, 0x94},
      {0x9A, 0x81},
      {0xA5, 0xA4},
  }};
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  for (const auto& [capital, small] : kCapitals) {
    if (c == capital) return small;
  }
  return c;
}

// Both sides are folded, so "TOM" finds "Tom birthday". An empty part is found in every text but
// an empty one.
bool contains_folded(std::string_view text, std::string_view part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return folded(static_cast<unsigned char>(a)) == folded(static_cast<unsigned char>(b));
         }) != text.end();
}

struct Found {
  std::int64_t number = 0;
  eventfile::EventRecord record;
};

// The one event whose description holds `match`; otherwise the complaint, listing the
// events that match when there are several.
std::optional<Found> matching_event(Environment& env, eventfile::Files& files,
                                    const std::string& match) {
  // As add and import store a name in another script, so that the name as typed finds it.
  std::optional<std::string> part;
  // Invalid UTF-8 leaves part unset: the file is not read, and the answer is that no description
  // contains it.
  if (!base::utf8_error(match)) part = interchange::transliterated_cp437(match).bytes;
  std::vector<Found> found;
  if (part) {
    // The pass goes on after a second match, as the complaint gives the count and lists them all.
    for_each_event(files, [&](std::int64_t number, const eventfile::EventRecord& record) {
      if (contains_folded(trimmed_description(record), *part)) found.push_back({number, record});
    });
  }
  if (found.size() == 1) return found.front();
  const std::string quoted = std::string("'").append(base::quoted(match)).append("'");
  if (found.empty()) {
    complain(env, "delete: no event's description contains " + quoted, kFailed);
    return std::nullopt;
  }
  std::string text = std::string("kalendro: delete: ")
                         .append(std::to_string(found.size()))
                         .append(" events' descriptions contain ")
                         .append(quoted)
                         .append("; nothing was deleted. Give the number of one:\n");
  for (const Found& f : found) {
    text += line_text(
        [&](LineWriter& line) { put_list_line(line, ListFormat::text, f.number, f.record); });
  }
  say(env.error, text);
  return std::nullopt;
}

}  // namespace

int remove(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  const std::string file(eventfile::kEventFileName);
  const std::string no_event =
      file + ": no event has the number " + std::to_string(invocation.number);
  // With --yes and a number, the removal itself finds the event: the file is read once.
  std::optional<Found> chosen;
  if (!invocation.match.empty()) {
    chosen = matching_event(env, files, invocation.match);
    if (!chosen) return kFailed;
  } else if (!invocation.yes) {
    // Looked up before asking, so that the question can show the event and a wrong number is
    // reported instead of asked about.
    const auto record = find_event(files, invocation.number);
    if (!record) return complain(env, no_event, kFailed);
    chosen = Found{invocation.number, *record};
  }
  const std::int64_t number = chosen ? chosen->number : invocation.number;
  // Without --yes one of the branches above has set chosen, which the question relies on for its
  // record.
  if (!invocation.yes) {
    if (!env.interactive) {
      complain(env, "delete: not deleting without --yes when not asked on a terminal", kUsage);
      say(env.error, usage_hint("delete"));
      return kUsage;
    }
    // Declining is not a failure: the status is that of writing the answer.
    if (!confirmed(env, number, chosen->record)) return write_text(env, "not deleted\n");
  }
  eventfile::EventRecord removed;
  // Empty only for a number given with --yes, where no record was read beforehand to compare with.
  const std::optional<eventfile::EventRecord> confirmed_record =
      chosen ? std::optional(chosen->record) : std::nullopt;
  // `removed` is filled in by the removal and is printed only when that succeeded; events_changed
  // leaves the switch for the complaint at the end.
  switch (delete_event(files, number, confirmed_record, removed)) {
    case eventfile::Removal::removed:
      return write_text(env, std::string("deleted ").append(event_line(number, removed)));
    case eventfile::Removal::no_event:
      return complain(env, no_event, kFailed);
    case eventfile::Removal::events_changed:
      break;
  }
  return complain(env, file + ": the events changed meanwhile; nothing was deleted", kFailed);
}

}  // namespace commands
