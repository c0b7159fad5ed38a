// Carrying out an invocation that is not the full screen: help, version, usage errors and
// the commands. Output goes to standard output; every message goes to standard error as
// "kalendro: reminder.dat: <what went wrong>" (or "kalendro: <command>: ..." for what the
// user typed). Exit status 0 when done, 1 when it failed, 2 for a usage error. Only add and
// import create a missing event file, and they say so; the others refuse to run without it,
// so that a command typed in the wrong directory does not pass for an empty list.
#pragma once

#include "base/clock.h"
#include "commands/arguments.h"
#include "commands/data_home.h"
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
  DataHome home;             // where file_system works, for the messages
  // The directory the command was typed in, for the names typed after the command; null
  // when it is file_system's own.
  eventfile::FileSystem* typed_names = nullptr;
  // Where the names typed after the command are found, given the event file's own.
  eventfile::FileSystem& typed_file_system(eventfile::FileSystem& own) const {
    return typed_names != nullptr ? *typed_names : own;
  }
};

int run_command(const Invocation& invocation, Environment& environment);

}  // namespace commands
