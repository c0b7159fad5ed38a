#include "commands/notify.h"

#include "base/markup.h"
#include "base/quote.h"
#include "commands/bus_library.h"
#include "commands/event_text.h"
#include "commands/output.h"
#include "dates/calendar.h"

namespace commands {

namespace {

constexpr const char* kAppName = "Kalendro";
constexpr const char* kIcon = "x-office-calendar";

std::string when_text(const dates::NextDate& next) {
  if (next.days_until == 0) return "Today";
  if (next.days_until == 1) return "Tomorrow";
  return std::string(dates::weekday_name(next.date)) + " " + dates::iso_text(next.date);
}

std::string event_text(const DueEvent& event) {
  std::string text = description_utf8(event.record);
  if (event.next.age.value_or(0) > 0) {
    text += " (" + std::to_string(*event.next.age) + (*event.next.age == 1 ? " year)" : " years)");
  }
  return text;
}

int fail(Environment& env, const std::string& why) {
  Output out(env.error);
  // The reason may carry the server's own words or a path: never raw to a terminal.
  out.write("kalendro: notify: " + base::quoted(why) + "\n");
  return kFailed;
}

}  // namespace

std::optional<Notification> notification_of(std::span<const DueEvent> due, bool markup) {
  if (due.empty()) return std::nullopt;
  Notification n;
  n.summary = when_text(due.front().next) + ": " + event_text(due.front());
  if (const std::size_t others = due.size() - 1; others > 0) {
    n.summary += " and " + std::to_string(others) + (others == 1 ? " other date" : " other dates");
  }
  for (const DueEvent& event : due) {
    if (!n.body.empty()) n.body += '\n';
    const std::string line = when_text(event.next) + ": " + event_text(event);
    if (markup) {
      base::append_markup_escaped(n.body, line);
    } else {
      n.body += line;
    }
    if (event.next.days_until == 0) n.urgency = kUrgencyCritical;
  }
  return n;
}

int notify(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  const std::vector<DueEvent> due =
      due_events(files, invocation.from.value_or(env.clock.today()), invocation.days);
  if (due.empty()) return kDone;
  std::string why;
  const BusLibrary* lib = bus_library(why);
  if (lib == nullptr) return fail(env, why);
  char error[512] = "";
  kalendro_bus* bus = nullptr;
  if (lib->open(&bus, error, sizeof error) < 0) return fail(env, error);
  const int markup = lib->has_capability(bus, "body-markup", error, sizeof error);
  std::uint32_t id = 0;
  const std::optional<Notification> n = notification_of(due, markup == 1);
  const int sent = markup < 0 ? markup
                              : lib->notify(bus, kAppName, kIcon, n->summary.c_str(),
                                            n->body.c_str(), n->urgency, &id, error, sizeof error);
  lib->close(bus);
  return sent < 0 ? fail(env, error) : kDone;
}

}  // namespace commands
