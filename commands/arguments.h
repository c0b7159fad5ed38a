// The command line: kalendro [-C DIR] [COMMAND [ARGUMENTS]], read with getopt_long.
// Without a command the full screen starts. Every mistake the arguments alone show (an
// unknown option or command, a missing or extra argument, a malformed option value) gives
// a usage error; what needs the event file, or the content of a date or description to be
// judged, is left to the command. Without arguments nothing is parsed at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "commands/listing.h"

namespace commands {

// What main does with the invocation: the full screen, a help text, the version, a usage
// error's message, or the command the table names in `topic`.
enum class Command { screen, help, version, usage_error, run };

enum class ExportFormat { ics, csv, json, vdir };

struct Invocation {
  Command command = Command::screen;
  std::string directory;  // -C: empty for the current directory
  // run: the command; help: the command whose usage to show, empty for the program's;
  // usage_error: the command the mistake is in, empty for the program's own options.
  std::string topic;
  std::string error;                               // usage_error: one line, without "kalendro: "
  int days = 7;                                    // upcoming and notify --days
  std::optional<base::Date> from;                  // upcoming, list and notify --date
  ListFormat format = ListFormat::text;            // upcoming and list --format
  std::string date;                                // add DATE, its words joined by blanks
  std::string description;                         // add DESCRIPTION..., words joined by blanks
  bool year_as_is = false;                         // add --year-as-is
  bool nearest = false;                            // add --nearest
  std::int64_t number = 0;                         // delete NUMBER
  bool yes = false;                                // delete and setup --yes
  std::string match;                               // delete --match: empty for NUMBER
  ExportFormat export_format = ExportFormat::ics;  // export --format
  std::string output;                              // export --output, vdir's folder; sync FOLDER
  std::optional<long> alarm_seconds;               // export --alarm, from the day's start
  std::vector<std::string> files;                  // import FILE..., "-" for stdin
  std::vector<std::string> contacts;               // sync --contacts
  bool dry_run = false;                            // import and sync --dry-run
  bool strict = false;                             // import --strict
  bool test = false;                               // notify --test
  bool check = false;                              // setup --check
};

// `argv` may be reordered (getopt_long permutes it).
Invocation parse_arguments(int argc, char** argv);

}  // namespace commands
