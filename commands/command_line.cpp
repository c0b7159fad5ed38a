#include "commands/command_line.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "base/open_files.h"
#include "base/quote.h"
#include "base/runtime_error.h"
#include "commands/command_table.h"
#include "commands/event_store.h"
#include "commands/messages.h"
#include "commands/usage.h"

namespace commands {

namespace {

// Why a file refused, in the system's words and what they mean for the user where that is
// known; "" when the system gave no reason.
std::string reason_of(const base::FileFailure& failure) {
  const int error = failure.system_error;
  if (error == 0) return "";
  // The system's own words for a held lock ("Resource temporarily unavailable") say nothing.
  if (error == EWOULDBLOCK || error == EAGAIN) return "the file is locked by another program";
  std::string text = std::strerror(error);
  if (error != EACCES && error != EPERM) return text;
  switch (failure.operation) {
    case base::FileOperation::write:
      return text + " (the file is read-only)";
    case base::FileOperation::create:
    case base::FileOperation::rename:
    case base::FileOperation::remove:
      return text + " (the directory is read-only)";
    case base::FileOperation::open:
    case base::FileOperation::read:
    case base::FileOperation::sync:
    case base::FileOperation::close:
    case base::FileOperation::status:
    case base::FileOperation::lock:
      return text;
  }
  return text;
}

// "NAME: Message: reason" for a run-time error; the event file is the name when the error
// names no file.
std::string failure_text(const base::RuntimeError& e) {
  const std::optional<base::FileFailure>& failure = e.file_failure();
  std::string what = failure && !failure->name.empty() ? base::quoted(failure->name)
                                                       : std::string(eventfile::kEventFileName);
  what.append(": ").append(base::error_text(e.number()));
  if (failure) {
    if (const std::string why = reason_of(*failure); !why.empty()) what.append(": ").append(why);
  }
  return what;
}

// A failure after the file was made still leaves the file, and the user is told where.
void say_if_created(Environment& env, bool existed) {
  if (existed || !event_file_opens(env.file_system)) return;
  say(env.error, std::string("kalendro: created ")
                     .append(base::quoted(path_in(env.home, eventfile::kEventFileName)))
                     .append("\n"));
}

int run_on_files(const CommandRow& row, const Invocation& invocation, Environment& env) {
  base::OpenFiles open_files;
  eventfile::Files files(env.file_system, open_files);
  bool existed = true;
  try {
    existed = event_file_exists(files);
    if (!existed && row.needs_event_file) return missing_event_file(env);
    const int status = row.run(invocation, env, files);
    say_if_created(env, existed);
    return status;
  } catch (const base::RuntimeError& e) {
    open_files.close_all();
    complain(env, failure_text(e), kFailed);
    say_if_created(env, existed);
    return kFailed;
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
    case Command::run:
      if (const CommandRow* row = find_command(invocation.topic); row != nullptr && row->run) {
        return run_on_files(*row, invocation, env);
      }
      break;
  }
  return kUsage;
}

}  // namespace commands
