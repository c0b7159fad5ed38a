/*
 * Turns a parsed invocation into output, messages and an exit status. run_command answers help,
 * version and usage errors itself and looks the other commands up in the table. run_on_files then
 * gives the command its event files, refuses a missing one where the row needs it, and turns a
 * RuntimeError or a lack of memory into a message and status 1.
 */
#include "commands/command_line.h"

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

// A failure after the file was made still leaves the file, and the user is told where.
void say_if_created(Environment& env, bool existed) {
  // The disk is asked, not the command, so an import that only tried and made nothing is not
  // announced.
  if (existed || !event_file_opens(env.file_system)) return;
  say(env.error, std::string("kalendro: created ")
                     .append(base::quoted(path_in(env.home, eventfile::kEventFileName)))
                     .append("\n"));
}

int run_on_files(const CommandRow& row, const Invocation& invocation, Environment& env) {
  base::OpenFiles open_files;
  eventfile::Files files(env.file_system, open_files);
  // Stays true until the check has answered, so that a failure in the check itself announces no
  // new file.
  bool existed = true;
  try {
    // Asked before the command runs, since the command may create the file.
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
      // A row without a function is treated like an unknown name and ends with kUsage.
      if (const CommandRow* row = find_command(invocation.topic); row != nullptr && row->run) {
        return run_on_files(*row, invocation, env);
      }
      break;
  }
  return kUsage;
}

}  // namespace commands
