// How the commands speak: whole texts to a descriptor, "kalendro: WHAT" complaints on
// standard error, and a command's answer on standard output whose failure to be written
// fails the command.
#pragma once

#include <string_view>

#include "commands/command_line.h"

namespace commands {

void say(int descriptor, std::string_view text);
// "kalendro: WHAT\n" on standard error; returns `status`.
int complain(Environment& env, std::string_view what, int status);
// kDone, or kFailed (said on standard error) when standard output took not all of it.
int write_text(Environment& env, std::string_view text);
// The answer to a question just asked, one line of standard input: yes only for "y" or
// "yes" (either case of its first letter).
bool answered_yes(Environment& env);
// That the event file is not in the data folder, and where to name it; returns kFailed.
int missing_event_file(Environment& env);

}  // namespace commands
