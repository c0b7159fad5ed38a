/*
 * Sends one desktop notification for the events that are due. notify streams them nearest first
 * into a DueNotification, which counts them all and keeps the first few, and it stops there when
 * none is due and no test was asked for. Otherwise it opens the bus and asks whether the server
 * reads markup, which has to be known before the body is built. It then sends the text with the
 * last notification's id and keeps the new id only after a successful send.
 */
#include "commands/notify.h"

#include <sys/stat.h>

#include <cstdlib>

#include "base/markup.h"
#include "base/module.h"
#include "base/quote.h"
#include "commands/bus_library.h"
#include "commands/event_commands.h"
#include "commands/event_store.h"
#include "commands/event_text.h"
#include "commands/messages.h"
#include "commands/notification_id.h"
#include "commands/output.h"
#include "dates/calendar.h"

namespace commands {

namespace {

constexpr const char* kAppName = "Kalendro";
constexpr const char* kIconName = "kalendro";
// The desktop file's name (kalendro.desktop), for servers that group or badge by it.
constexpr const char* kDesktopEntry = "kalendro";
// No standard category fits a reminder of dates; "x-" names are the ones left to programs.
constexpr const char* kCategory = "x-kalendro.reminder";

std::string when_text(const dates::NextDate& next) {
  if (next.days_until == 0) return "Today";
  if (next.days_until == 1) return "Tomorrow";
  return std::string(dates::weekday_name(next.date)) + " " + dates::iso_text(next.date);
}

// An age that is missing, zero or below shows no brackets; 1 gives "(1 year)" and 40 gives "(40
// years)".
std::string event_text(const DueEvent& event) {
  std::string text = description_utf8(event.record);
  if (event.next.age.value_or(0) > 0) {
    text += " (" + std::to_string(*event.next.age) + (*event.next.age == 1 ? " year)" : " years)");
  }
  return text;
}

void append_line(std::string& body, std::string_view line, bool markup) {
  // The line end goes in front of each further line, so the body does not end in an empty one.
  if (!body.empty()) body += '\n';
  if (markup) {
    base::append_markup_escaped(body, line);
  } else {
    body += line;
  }
}

// The shipped icon by its absolute name where it is installed beside the program (servers
// that look up no theme find it too), else the theme's name for it.
std::string icon() {
  const std::string path =
      base::program_folder() + "../share/icons/hicolor/scalable/apps/kalendro.svg";
  // realpath gives null unless the file exists, which makes it the test for an installed icon; it
  // also resolves the "..". With a null second argument the result is malloc'd and has to be freed
  // here.
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string found = real;
    std::free(real);
    return found;
  }
  return kIconName;
}

std::string nothing_due_text(const Invocation& invocation, Environment& env, bool has_file) {
  if (!has_file) {
    return "there is no " + std::string(eventfile::kEventFileName) + " in " +
           folder_text(env.home) + " yet";
  }
  if (invocation.days == 0) return "nothing is due today";
  if (invocation.days == 1) return "nothing is due today or tomorrow";
  return "nothing is due today or in the next " + std::to_string(invocation.days) + " days";
}

int fail(Environment& env, const std::string& why) {
  Output out(env.error);
  // The reason may carry the server's own words or a path: never raw to a terminal.
  out.write("kalendro: notify: " + base::quoted(why) + "\n");
  return kFailed;
}

}  // namespace

void DueNotification::add(const DueEvent& event) {
  // Events must come nearest first, so that the front of shown_ holds the nearest day; testing
  // total_ first keeps front() off an empty vector. Counting goes on past the cap: 25 events today
  // give a first_day_ of 25, 20 events kept and "and 5 more" in the body.
  if (total_ == 0 || event.next.days_until == shown_.front().next.days_until) ++first_day_;
  if (shown_.size() < kBodyEventsAtMost) shown_.push_back(event);
  ++total_;
}

Notification DueNotification::text(bool markup) const {
  Notification n;
  if (shown_.empty()) return n;
  n.summary =
      when_text(shown_.front().next) + ": " +
      (first_day_ == 1 ? event_text(shown_.front()) : std::to_string(first_day_) + " dates");
  // days_until is 0 or more, so -1 makes the first event open its day's heading.
  int day = -1;
  for (const DueEvent& event : shown_) {
    if (event.next.days_until != day) {
      day = event.next.days_until;
      append_line(n.body, when_text(event.next) + ":", markup);
    }
    append_line(n.body, "\u2022 " + event_text(event), markup);
    // Today's events come first, so the cap on shown_ cannot hide the one that makes it critical.
    if (event.next.days_until == 0) n.urgency = kUrgencyCritical;
  }
  if (total_ > shown_.size()) {
    // One literal with the count put in: lintian's spelling check reads a lone " more" in
    // the program as a misspelling.
    std::string more = "and N more";
    more.replace(more.find('N'), 1, std::to_string(total_ - shown_.size()));
    append_line(n.body, more, markup);
  }
  return n;
}

Notification test_notification(const std::string& nothing_due) {
  return {"Kalendro: notifications work", nothing_due, kUrgencyNormal};
}

int notify(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  DueNotification due;
  const bool has_file = event_file_exists(files);
  if (!has_file && !invocation.test) return missing_event_file(env);
  if (has_file) {
    for_each_due(files, reference_date(invocation, env), invocation.days,
                 [&](const DueEvent& event) { due.add(event); });
  }
  if (due.empty() && !invocation.test) return kDone;
  std::string why;
  const BusLibrary* lib = bus_library(why);
  if (lib == nullptr) return fail(env, why);
  char error[512] = "";
  kalendro_bus* bus = nullptr;
  if (lib->open(&bus, error, sizeof error) < 0) return fail(env, error);
  // Below zero is an error, 1 means the body is read as markup, and any other value leaves the
  // body unescaped.
  const int markup = lib->has_capability(bus, "body-markup", error, sizeof error);
  if (markup < 0) {
    lib->close(bus);
    return fail(env, error);
  }
  const Notification n = due.empty()
                             ? test_notification(nothing_due_text(invocation, env, has_file))
                             : due.text(markup == 1);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string icon_name = icon();
  // The call holds bare pointers into icon_name and n, so both must live until lib->notify has
  // returned.
  const kalendro_notification call = {
      kAppName,  icon_name.c_str(), n.summary.c_str(), n.body.c_str(),
      kCategory, kDesktopEntry,     n.urgency,         last_notification_id(runtime)};
  std::uint32_t id = 0;
  const int sent = lib->notify(bus, &call, &id, error, sizeof error);
  // Closed before the result is looked at, so that both outcomes release the bus.
  lib->close(bus);
  if (sent < 0) return fail(env, error);
  keep_notification_id(runtime, id);
  return kDone;
}

}  // namespace commands
