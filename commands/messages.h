// How the commands speak: whole texts to a descriptor, "kalendro: WHAT" complaints on
// standard error, and a command's answer on standard output whose failure to be written
// fails the command. Every file failure is put in words here, whether it was thrown behind
// a run-time error or returned.
#pragma once

#include <string>
#include <string_view>

#include "base/runtime_error.h"
#include "commands/command_line.h"

namespace commands {

// Refusals of the commands' own, beside eventfile's (links.h), that no errno says.
inline constexpr int kNotFolder = -5;         // a name that should be a folder and is not
inline constexpr int kOthersSyncFolder = -6;  // another user's folder, which sync leaves alone

void say(int descriptor, std::string_view text);
// "kalendro: WHAT\n" on standard error; returns `status`.
int complain(Environment& env, std::string_view what, int status = kFailed);
// kDone, or kFailed (said on standard error) when standard output took not all of it.
int write_text(Environment& env, std::string_view text);
// The answer to a question just asked, one line of standard input: yes only for "y" or
// "yes" (either case of its first letter).
bool answered_yes(Environment& env);
// Why a file was refused: the system's words or a refusal's, and what was being done
// when the failure says it: "No space left on device (writing)".
std::string failure_text(const base::FileFailure& failure);
// "NAME: why", the name quoted; `name` stands for the failure's own when it has none.
std::string failure_line(const base::FileFailure& failure, std::string_view name = {});
// "NAME: Message: reason" for a run-time error, its number's message and, for a file's
// failure, what it means for the user; the event file is the name when the error names none.
std::string failure_text(const base::RuntimeError& error);

// That the event file is not in the data folder, and where to name it; returns kFailed.
int missing_event_file(Environment& env);

}  // namespace commands
