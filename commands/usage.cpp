#include "commands/usage.h"

#include <string>

#ifndef KALENDRO_VERSION
#error "KALENDRO_VERSION must be defined by the build (the project's version)"
#endif

namespace commands {

namespace {

constexpr std::string_view kVersionText = "kalendro " KALENDRO_VERSION "\n";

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

constexpr std::string_view kUpcomingUsage =
    "Usage: kalendro upcoming [--days N] [--date YYYY-MM-DD] [--format FORMAT]\n"
    "\n"
    "Prints the events whose next yearly date falls from today to N days later,\n"
    "in date order, one a line: the weekday and date, how far away it is, the\n"
    "description and, for an event with a year, how many years ago it was.\n"
    "Prints nothing when nothing is due, so it can stand in a login profile.\n"
    "\n"
    "A day past the month's end counts as the month's last day (February 29 is\n"
    "February 28 in a common year); a day below 1 is never due.\n"
    "\n"
    "  -d, --days N          look N days ahead, 0 to 366 (default 7)\n"
    "      --date YYYY-MM-DD start from that date instead of today\n"
    "  -f, --format FORMAT   text (default), or tsv or json as list writes them\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kListUsage =
    "Usage: kalendro list [--format text|tsv|json] [--date YYYY-MM-DD]\n"
    "\n"
    "Prints every event in file order with the number that delete takes, the\n"
    "date as the list screen writes it and the description. tsv and json add\n"
    "the next date on or after today, the days until it and the age then.\n"
    "\n"
    "  -f, --format FORMAT   text (default), tsv (number, month, day, year, date,\n"
    "                        description, next_date, days_until, age) or json\n"
    "                        (an array of objects with those names)\n"
    "      --date YYYY-MM-DD count from that date instead of today\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kAddUsage =
    "Usage: kalendro add [--year-as-is] DATE DESCRIPTION...\n"
    "\n"
    "Adds an event at its place in month/day order, as the add screen does,\n"
    "and prints it with its number. DATE is MM/DD, MM/DD/YYYY, YYYY-MM-DD, or\n"
    "the day and an English month name in either order with an optional year\n"
    "(24 Dec, Dec 24 1986, 24 December 1986; quote such a date when the\n"
    "description starts with a number). The day must exist in its month. A year\n"
    "of one or two digits is refused: write it in full.\n"
    "The words of the description are joined by blanks: 1 to 50 characters of\n"
    "the event file's character set (code page 437). Put \"--\" before a\n"
    "description that starts with \"-\". A character the set lacks is refused,\n"
    "and the message shows the nearest text the set holds: other scripts in\n"
    "Latin letters (\u674e\u96f7 as Li Lei, \u0410\u043b\u0435\u043a\u0441\u0435\u0439 as "
    "Aleksej), the accents\n"
    "it lacks dropped.\n"
    "\n"
    "      --year-as-is      take a short year as it stands (99 is the year 99)\n"
    "      --nearest         store that nearest text instead, and say so\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kDeleteUsage =
    "Usage: kalendro delete NUMBER|--match TEXT [--yes]\n"
    "\n"
    "Deletes the event of that number (list shows the numbers), then compacts\n"
    "the file as the delete screen would, and prints the event it deleted; the\n"
    "numbers of the events after it go down by one. On a terminal it shows the\n"
    "event and asks first; elsewhere it needs --yes.\n"
    "\n"
    "  -m, --match TEXT      the one event whose description holds TEXT (any\n"
    "                        case); none or several is an error that lists them\n"
    "  -y, --yes             delete without asking\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kExportUsage =
    "Usage: kalendro export [--format ics|csv|json] [--output FILE] [--alarm OFFSET]\n"
    "       kalendro export --format vdir --output FOLDER [--alarm OFFSET]\n"
    "\n"
    "Writes every event to standard output, or into FILE, which is replaced in\n"
    "one step once the export is complete. iCalendar (the default) gives each\n"
    "event as an all-day event repeating every year, for calendar programs; an\n"
    "event without a year starts in 1604, which contact and calendar programs\n"
    "show without an age. An event on a day that its month does not have, or\n"
    "(in iCalendar) in a year below 1 or above 9999, is left out, with a\n"
    "warning on standard error.\n"
    "\n"
    "vdir makes FOLDER a calendar folder for a CalDAV syncer: one UID.ics file\n"
    "per event. Later exports rewrite only the files of changed events and\n"
    "remove those of events that are gone; files that Kalendro did not write\n"
    "are left alone and named in a warning.\n"
    "\n"
    "  -f, --format FORMAT   ics (default), csv (month,day,year,description),\n"
    "                        json (an array of objects) or vdir (a folder)\n"
    "  -o, --output FILE     write FILE (or the vdir FOLDER) instead of\n"
    "                        standard output\n"
    "      --alarm OFFSET    iCalendar: a reminder OFFSET from the start of each\n"
    "                        event's day: 9h (9 in the morning), -15h (9 in the\n"
    "                        morning of the day before), -1d; units m, h, d, w\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kImportUsage =
    "Usage: kalendro import FILE|FOLDER... [--dry-run] [--strict]\n"
    "\n"
    "Adds the yearly events of each FILE (\"-\" for standard input): iCalendar\n"
    "events repeating every year, the birthdays and anniversaries of vCard\n"
    "contacts, or CSV or JSON as export writes it; the format is told by the\n"
    "content. A FOLDER stands for its .vcf and .ics files in name order, as a\n"
    "syncer keeps an address book or a calendar. An event already in the file,\n"
    "or a second copy of one (the same UID), is not added again. Every file is\n"
    "read first: a file that is none of these or whose BEGIN/END lines do not\n"
    "pair up is reported as FILE:LINE and nothing is imported. An event or\n"
    "contact whose date cannot be read is skipped with a FILE:LINE warning, and\n"
    "the rest imported. All events go in as one change of the file. A line for\n"
    "each FILE on standard error tells how many events were added, already there\n"
    "and skipped (and why), and how many descriptions were changed or cut to fit.\n"
    "\n"
    "  -n, --dry-run         print the events that would be added, change nothing\n"
    "      --strict          refuse every file with a fault, importing nothing\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kNotifyUsage =
    "Usage: kalendro notify [--days N] [--date YYYY-MM-DD] [--test]\n"
    "\n"
    "Shows one desktop notification, over the session bus, of the events whose\n"
    "next yearly date falls from today to N days later, listed under each day\n"
    "(the first 20, then how many more), with the age of those with a year;\n"
    "critical when one is today. It replaces the notification of the last run.\n"
    "Sends and prints nothing when nothing is due. Without a session bus or a\n"
    "notification server it fails.\n"
    "\n"
    "  -d, --days N          look N days ahead, 0 to 366 (default 1)\n"
    "      --date YYYY-MM-DD start from that date instead of today\n"
    "      --test            send one even when nothing is due, to see that\n"
    "                        notifications work\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kSetupUsage =
    "Usage: kalendro setup [--check|--yes]\n"
    "\n"
    "Checks, one step a line, what reminders need, and mends each missing piece\n"
    "after asking: the data folder (DIR, KALENDRO_DIR or ~/dates), made readable\n"
    "by you alone; KALENDRO_DIR in ~/.config/environment.d/kalendro.conf for the\n"
    "timer; the notification units where systemd --user reads them; the daily\n"
    "timer enabled, when a user manager runs; a test notification; and, where no\n"
    "desktop shows notifications, a crontab line that mails the day's dates.\n"
    "It changes no file it did not write. Exits with 1 when something would\n"
    "still not work.\n"
    "\n"
    "      --check           only look: change nothing, ask nothing\n"
    "  -y, --yes             make every change without asking\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kHelpUsage =
    "Usage: kalendro help [COMMAND]\n"
    "\n"
    "Shows the program's help, or the usage of COMMAND.\n";

}  // namespace

std::string_view version_text() { return kVersionText; }

std::string_view usage_text(std::string_view command) {
  if (command.empty()) return kProgramUsage;
  if (command == "upcoming") return kUpcomingUsage;
  if (command == "list") return kListUsage;
  if (command == "add") return kAddUsage;
  if (command == "delete") return kDeleteUsage;
  if (command == "export") return kExportUsage;
  if (command == "import") return kImportUsage;
  if (command == "notify") return kNotifyUsage;
  if (command == "setup") return kSetupUsage;
  if (command == "help") return kHelpUsage;
  return "";
}

std::string usage_hint(std::string_view command) {
  if (command.empty()) return "Try 'kalendro --help' for more information.\n";
  return "Try 'kalendro help " + std::string(command) + "' for more information.\n";
}

}  // namespace commands
