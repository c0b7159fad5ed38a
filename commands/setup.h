// The setup command: what reminders need, checked one step a line on standard output and
// each missing piece mended after a question on the terminal (or at once with --yes): the
// data folder (made readable by its owner alone), KALENDRO_DIR in environment.d for the
// timer, the notification units where systemd --user reads them, the timer enabled when a
// user manager runs, a test notification, and the crontab line where no desktop will show
// one. Nothing that setup did not write is changed. --check changes nothing. Exit 1 when
// something would still not work, 0 when all does.
#pragma once

#include "commands/arguments.h"
#include "commands/command_line.h"
#include "eventfile/record_file.h"

namespace commands {

// `files` is not looked at: the events are not setup's business, their folder is.
int setup(const Invocation& invocation, Environment& env, eventfile::Files& files);

}  // namespace commands
