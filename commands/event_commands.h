// The commands on the events themselves: upcoming and list read the file, add and delete
// change it as the screens would and print the event they changed ("added 9: December 22
// Tom birthday"). delete asks on the terminal first, unless --yes; elsewhere it refuses.
#pragma once

#include "commands/arguments.h"
#include "commands/command_line.h"
#include "eventfile/record_file.h"

namespace commands {

// The date a listing counts from: --date's, else today's.
base::Date reference_date(const Invocation& invocation, Environment& env);

int upcoming(const Invocation& invocation, Environment& env, eventfile::Files& files);
int list(const Invocation& invocation, Environment& env, eventfile::Files& files);
int add(const Invocation& invocation, Environment& env, eventfile::Files& files);
int remove(const Invocation& invocation, Environment& env, eventfile::Files& files);

}  // namespace commands
