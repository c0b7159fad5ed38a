#include "commands/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/open_files.h"
#include "base/quote.h"
#include "base/runtime_error.h"
#include "commands/calendar.h"
#include "commands/event_store.h"
#include "commands/event_text.h"
#include "commands/exchange.h"
#include "commands/failure_reason.h"
#include "commands/next_date.h"
#include "commands/notify.h"
#include "commands/output.h"
#include "commands/usage.h"

namespace commands {

namespace {

constexpr std::size_t kMaxDescription = eventfile::kDescriptionSize;

void say(int descriptor, std::string_view text) {
  Output out(descriptor);
  out.write(text);
}

int complain(Environment& env, const std::string& what, int status) {
  say(env.error, "kalendro: " + what + "\n");
  return status;
}

int write_text(Environment& env, std::string_view text) {
  Output out(env.output);
  out.write(text);
  return out.flush() ? kDone : kFailed;
}

base::Date reference_date(const Invocation& invocation, Environment& env) {
  return invocation.from.value_or(env.clock.today());
}

// The lines of a format one event at a time: a JSON array's objects separated and enclosed.
class EventLines {
 public:
  EventLines(Output& out, ListFormat format) : out_(out), format_(format) {
    if (format_ == ListFormat::json) out_.write("[\n");
  }
  void put(std::int64_t number, const eventfile::EventRecord& record,
           const std::optional<NextDate>& next) {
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
  void finish() {
    if (format_ == ListFormat::json) out_.write(first_ ? "]\n" : "\n]\n");
  }

 private:
  Output& out_;
  ListFormat format_;
  JsonEvent json_;
  bool first_ = true;
};

int upcoming(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  const std::vector<DueEvent> due =
      due_events(files, reference_date(invocation, env), invocation.days);
  Output out(env.output);
  if (invocation.format == ListFormat::text) {
    for (const DueEvent& d : due) {
      LineWriter line = out.line();
      put_upcoming_line(line, d.next, d.record);
      out.commit(line);
    }
  } else {
    EventLines lines(out, invocation.format);
    for (const DueEvent& d : due) lines.put(d.number, d.record, d.next);
    lines.finish();
  }
  return out.flush() ? kDone : kFailed;
}

int list(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  Output out(env.output);
  std::optional<NextDates> next_dates;
  if (invocation.format != ListFormat::text) next_dates.emplace(reference_date(invocation, env));
  EventLines lines(out, invocation.format);
  for_each_event(files, [&](std::int64_t number, const eventfile::EventRecord& record) {
    lines.put(number, record, next_dates ? next_dates->of(record) : std::nullopt);
  });
  lines.finish();
  return out.flush() ? kDone : kFailed;
}

int add(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  const TypedDate date = parse_event_date(invocation.date);
  if (!date.error.empty()) return complain(env, "add: " + date.error, kFailed);
  std::string why;
  const std::optional<std::string> description = utf8_to_cp437(invocation.description, why);
  if (!description) return complain(env, "add: the description " + why, kFailed);
  if (description->empty() || description->size() > kMaxDescription) {
    return complain(env,
                    "add: the description has " + std::to_string(description->size()) +
                        " characters (1 to 50 fit)",
                    kFailed);
  }
  add_event(files, date.month, date.day, date.year, *description);
  return kDone;
}

// The user's answer to the question on the terminal: yes only for "y" or "yes".
bool confirmed(Environment& env, std::int64_t number, const eventfile::EventRecord& record) {
  std::string question =
      line_text([&](LineWriter& line) { put_list_line(line, ListFormat::text, number, record); });
  question += "Delete this event (y/N)? ";
  say(env.error, question);
  std::string answer;
  char c = 0;
  while (::read(env.input, &c, 1) == 1 && c != '\n') answer += c;
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

int remove(const Invocation& invocation, Environment& env, eventfile::Files& files) {
  const std::string file(eventfile::kEventFileName);
  const std::optional<eventfile::EventRecord> record = find_event(files, invocation.number);
  if (!record) {
    return complain(env, file + ": no event has the number " + std::to_string(invocation.number),
                    kFailed);
  }
  if (!invocation.yes) {
    if (!env.interactive) {
      complain(env, "delete: not deleting without --yes when not asked on a terminal", kUsage);
      say(env.error, usage_hint("delete"));
      return kUsage;
    }
    if (!confirmed(env, invocation.number, *record)) return kDone;
  }
  if (!delete_event(files, invocation.number, *record)) {
    return complain(env, file + ": the events changed meanwhile; nothing was deleted", kFailed);
  }
  return kDone;
}

int run_on_files(const Invocation& invocation, Environment& env) {
  FailureReason reason(env.file_system);
  base::OpenFiles open_files;
  eventfile::Files files(reason, open_files);
  try {
    switch (invocation.command) {
      case Command::upcoming:
        return upcoming(invocation, env, files);
      case Command::list:
        return list(invocation, env, files);
      case Command::add:
        return add(invocation, env, files);
      case Command::export_events:
        return export_events(invocation, env, files);
      case Command::import_events:
        return import_events(invocation, env, files);
      case Command::notify:
        return notify(invocation, env, files);
      default:
        return remove(invocation, env, files);
    }
  } catch (const base::RuntimeError& e) {
    open_files.close_all();
    std::string what = std::string(eventfile::kEventFileName) + ": ";
    what += base::error_text(e.number());
    if (const std::string why = reason.text(); !why.empty()) what += ": " + why;
    return complain(env, what, kFailed);
  } catch (const std::bad_alloc&) {
    open_files.close_all();
    return complain(env, std::string(base::error_text(base::error::kOutOfMemory)), kFailed);
  }
}

}  // namespace

int run_command(const Invocation& invocation, Environment& env) {
  switch (invocation.command) {
    case Command::help:
      return write_text(env, usage_text(invocation.topic));
    case Command::version:
      return write_text(env, version_text());
    case Command::usage_error: {
      const std::string where = invocation.topic.empty() ? "" : invocation.topic + ": ";
      say(env.error, "kalendro: " + where + invocation.error + "\n" + usage_hint(invocation.topic));
      return kUsage;
    }
    case Command::screen:
      return kUsage;  // not a command: main starts the screen instead
    default:
      return run_on_files(invocation, env);
  }
}

std::optional<int> enter_directory(const Invocation& invocation, int error_descriptor) {
  if (invocation.directory.empty() || ::chdir(invocation.directory.c_str()) == 0) {
    return std::nullopt;
  }
  say(error_descriptor,
      "kalendro: " + base::quoted(invocation.directory) + ": " + std::strerror(errno) + "\n");
  return kFailed;
}

}  // namespace commands
