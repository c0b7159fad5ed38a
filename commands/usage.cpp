/*
 * Serves the program's fixed texts: the version line, the help of the program or of one command,
 * and the hint printed after a usage error. The program's own help is kept here, while a command's
 * help comes from its row in the command table. An empty command name means the program itself in
 * both usage_text and usage_hint. A new command therefore needs its usage in the table and an
 * entry in the text here.
 */
#include "commands/usage.h"

#include <string>

#include "commands/command_table.h"

#ifndef KALENDRO_VERSION
#error "KALENDRO_VERSION must be defined by the build (the project's version)"
#endif

namespace commands {

namespace {

// The literals are joined at compile time, so KALENDRO_VERSION has to be defined with its quotes:
// "1.2.3" gives "kalendro 1.2.3" and a newline.
constexpr std::string_view kVersionText = "kalendro " KALENDRO_VERSION "\n";

// Keep lines to 79 characters and free of tabs, and start each command's entry with two spaces and
// its name; usage_test checks for all three.
constexpr std::string_view kProgramUsage =
    "Usage: kalendro [-C DIR] [COMMAND [ARGUMENTS]]\n"
    "\n"
    "Kalendro keeps yearly events (a month, a day, an optional year and a\n"
    "description of up to 50 characters) in the file \"reminder.dat\", in\n"
    "month/day order. Without a command it runs full screen in a terminal window\n"
    "of at least 80x25; the commands do their work and print to standard output.\n"
    "The file is kept in DIR, else in the folder KALENDRO_DIR names, else in the\n"
    "current directory; file names given to a command are the shell's own.\n"
    "\n"
    "Commands:\n"
    "  upcoming [--days N] [--date YYYY-MM-DD] [--format text|tsv|json]\n"
    "                   the events of today and the next N days (7)\n"
    "  list [--format text|tsv|json] [--date YYYY-MM-DD]\n"
    "                   every event with its number\n"
    "  add [--year-as-is] [--nearest] DATE DESCRIPTION...\n"
    "                   add an event; DATE is MM/DD, MM/DD/YYYY, YYYY-MM-DD\n"
    "                   or a day and a month name (24 Dec, Dec 24 1986)\n"
    "  delete NUMBER|--match TEXT [--yes]\n"
    "                   delete the event of that number (as list shows it),\n"
    "                   or the one whose description holds TEXT\n"
    "  export [--format ics|csv|json|vdir] [--output FILE] [--alarm OFFSET]\n"
    "                   every event for a calendar (iCalendar) or spreadsheet\n"
    "  import FILE|FOLDER... [--dry-run] [--strict]\n"
    "                   add the events of calendars, contacts, CSV or JSON files\n"
    "  sync FOLDER [--contacts DIR]... [--alarm OFFSET] [--dry-run]\n"
    "                   keep the events and a calendar folder in step\n"
    "  notify [--days N] [--date YYYY-MM-DD] [--test]\n"
    "                   a desktop notification of the events of today and the\n"
    "                   next N days (1)\n"
    "  setup [--check|--yes]\n"
    "                   check and mend what reminders need: the data folder,\n"
    "                   the timer and its settings, notifications or cron\n"
    "  help [COMMAND]   show this help, or a command's\n"
    "\n"
    "Options:\n"
    "  -C, --directory DIR   keep the events in DIR (before KALENDRO_DIR)\n"
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the name and version and exit\n"
    "\n"
    "Full-screen menu keys (one key, no Enter): 1 list, 2 add, 3 delete, 4 leave.\n"
    "Scripted use of the screens: \"kalendro < keys.txt\" takes each byte of the\n"
    "file as a key press; the end of the input inside an entry reports \"Input\n"
    "past end of file\".\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error; after a run-time error the\n"
    "full screen exits with the error's number.\n"
    "See kalendro(1) for the editing keys, the files and the messages.\n";

}  // namespace

std::string_view version_text() { return kVersionText; }

// The empty name is answered before the table is searched, so it does not count as unknown. A name
// without a row gives an empty view, which the caller can test for.
std::string_view usage_text(std::string_view command) {
  if (command.empty()) return kProgramUsage;
  const CommandRow* row = find_command(command);
  return row == nullptr ? "" : row->usage;
}

// The name is not looked up: an unknown one such as frob still gives "Try 'kalendro help frob' for
// more information."
std::string usage_hint(std::string_view command) {
  if (command.empty()) return "Try 'kalendro --help' for more information.\n";
  return "Try 'kalendro help " + std::string(command) + "' for more information.\n";
}

}  // namespace commands
