// Carrying out an invocation that is not the full screen: help, version, usage errors and
// the commands. Output goes to standard output; every message goes to standard error as
// "kalendro: reminder.dat: <what went wrong>" (or "kalendro: <command>: ..." for what the
// user typed). Exit status 0 when done, 1 when it failed, 2 for a usage error.
#pragma once

#include <optional>

#include "commands/arguments.h"
#include "base/clock.h"
#include "eventfile/file_system.h"

namespace commands {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// What the commands work with, made in main.
struct Environment {
  eventfile::FileSystem& file_system;
  base::Clock& clock;
  int input = 0;
  int output = 1;
  int error = 2;
  bool interactive = false;  // standard input and standard error are a terminal
};

int run_command(const Invocation& invocation, Environment& environment);

// Changes to the -C directory, if one was given: the status 1, with a message, when that
// fails, else nullopt.
std::optional<int> enter_directory(const Invocation& invocation, int error_descriptor);

}  // namespace commands
