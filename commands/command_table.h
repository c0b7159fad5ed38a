// The commands, one row each: the options getopt_long is told of, how the operands are
// judged, whether the event file must already be there, the usage text and what runs the
// command. The parser, the help and the runner all read these rows, so adding a command is
// adding its row (and the Invocation fields its options fill); the tests then hold the
// program's help and the bash completion to it.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/arguments.h"
#include "commands/command_line.h"
#include "eventfile/record_file.h"

namespace commands {

struct CommandOption {
  const char* name;  // the long name, without "--"
  char letter;       // the short form, or 0 for none
  bool takes_value;
  // Stores the value (or, for a flag, that it was given); an error text, or "".
  std::string (*take)(Invocation& invocation, std::string_view value);
};

struct CommandRow {
  std::string_view name;
  std::vector<CommandOption> options;
  // Judges the operands left after the options, and the options together: an error text,
  // or "". It may turn the invocation into another (help does).
  std::string (*operands)(Invocation& invocation, const std::vector<std::string>& operands);
  // Without it the command refuses to run, so a command typed in the wrong folder does not
  // pass for one that found nothing.
  bool needs_event_file;
  std::string_view usage;  // what "kalendro help NAME" prints
  // Null only for help, which the runner answers without the event file.
  int (*run)(const Invocation& invocation, Environment& env, eventfile::Files& files);
  // Sets the defaults that differ from Invocation's own, before the options are read.
  void (*defaults)(Invocation& invocation) = nullptr;
  // It writes the event file (but in a dry run), so it makes a missing data folder; a
  // reader finds nothing there instead.
  bool writes_event_file = false;
};

// In the order the program's help shows them.
std::span<const CommandRow> command_table();
// Null for a name that is no command.
const CommandRow* find_command(std::string_view name);

}  // namespace commands
