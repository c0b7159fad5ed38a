/*
 * Describes the program's commands as rows of one table and checks what the user typed for them. A
 * row ties a command's name to its options, a check of its operands, its usage text and the
 * function that runs it. Option handlers and operand checks write into one shared Invocation and
 * return an error text, empty when all is well. Options have to be taken before the operands are
 * checked, since several operand checks read what the options stored. Callers reach the rows
 * through a span or a lookup by name, which the check of help's topic uses too.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/quote.h"
#include "commands/event_commands.h"
#include "commands/exchange.h"
#include "commands/notify.h"
#include "commands/setup.h"
#include "commands/sync.h"
#include "dates/calendar.h"

namespace commands {

namespace {

// The upper limit of --days, inclusive. The error text in take_days and the usage texts of
// upcoming and notify spell the number out, so they have to change with it.
constexpr int kMaxDays = 366;

// Takes the whole text or nothing: from_chars stops at the first character that is no digit, so
// "12x" leaves end short of the text's end and is refused. A leading "-" is accepted, a leading
// "+" or blank is not, and a number too big for 64 bits comes back through ec. Callers that want
// no negative number must check for it themselves.
std::optional<std::int64_t> whole_number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// To be called once the count is known to be wrong: equal counts would be told as "too many". For
// import and delete, wanted is 1; for add it depends on how many words the date has.
std::string operand_count_error(std::size_t given, std::size_t wanted) {
  if (given < wanted) return "too few arguments";
  return "too many arguments";
}

std::string no_operands(Invocation&, const std::vector<std::string>& operands) {
  return operands.empty() ? "" : operand_count_error(operands.size(), 0);
}

// A refused value leaves the format as it was. The value must match exactly, in lower case.
std::string take_list_format(Invocation& invocation, std::string_view value) {
  if (value == "text") {
    invocation.format = ListFormat::text;
  } else if (value == "tsv") {
    invocation.format = ListFormat::tsv;
  } else if (value == "json") {
    invocation.format = ListFormat::json;
  } else {
    return "--format takes text, tsv or json, not '" + base::quoted(value) + "'";
  }
  return "";
}

std::string take_date(Invocation& invocation, std::string_view value) {
  const dates::TypedDate date = dates::parse_event_date(value);
  // The date parser alone does not decide: a value without a "-" is refused even when it parses,
  // which keeps a form such as 12/24/1986 out of --date.
  if (!date.error.empty() || value.find('-') == std::string_view::npos) {
    return "--date takes a date as YYYY-MM-DD, not '" + base::quoted(value) + "'";
  }
  invocation.from = base::Date{date.year, date.month, date.day};
  return "";
}

std::string take_days(Invocation& invocation, std::string_view value) {
  const auto number = whole_number(value);
  // The range is checked on the 64-bit number, before the cast to int below, so a huge value is
  // refused rather than cut to something that looks valid. Both 0 and 366 pass.
  if (!number || *number < 0 || *number > kMaxDays) {
    return "--days takes a whole number from 0 to 366, not '" + base::quoted(value) + "'";
  }
  invocation.days = static_cast<int>(*number);
  return "";
}

// An alarm's offset from the start of the event's day: a sign, a whole number and a unit of
// minutes, hours, days or weeks ("9h", "-15h", "-1d"), at most a year either way.
std::optional<long> alarm_offset(std::string_view text) {
  // The sign is taken off here and put back on the result, so that the rest works on a plain count
  // and unit.
  const bool before = text.starts_with('-');
  if (before || text.starts_with('+')) text.remove_prefix(1);
  // Two characters are the least that can hold a digit and a unit, so "-h" and "9" both fail. A
  // second sign has to be refused here because whole_number would accept a "-": "--9h" would
  // otherwise turn into plus nine hours.
  if (text.size() < 2 || text.front() == '+' || text.front() == '-') return std::nullopt;
  // Seconds in one of each unit; the letters are lower case, so "9H" finds no unit.
  static constexpr std::pair<char, long> kUnits[] = {
      {'m', 60}, {'h', 3600}, {'d', 86400}, {'w', 7 * 86400}};
  const auto unit = std::find_if(std::begin(kUnits), std::end(kUnits),
                                 [&](const auto& u) { return u.first == text.back(); });
  if (unit == std::end(kUnits)) return std::nullopt;
  const auto count = whole_number(text.substr(0, text.size() - 1));
  // Dividing the limit instead of multiplying the count rules out overflow before the product is
  // made. The limit is 31622400 seconds, and the division rounds down: 8784 hours or 366 days
  // pass, and for weeks 31622400 / 604800 gives 52, so 52w passes and 53w does not.
  if (!count || *count > 366L * 86400 / unit->second) return std::nullopt;
  // "9h" gives 9 * 3600 = 32400; "-15h" gives 54000 here and is returned as -54000, which is 9 in
  // the morning of the day before.
  const long seconds = static_cast<long>(*count) * unit->second;
  return before ? -seconds : seconds;
}

std::string take_alarm(Invocation& invocation, std::string_view value) {
  invocation.alarm_seconds = alarm_offset(value);
  // Tests that there is an offset, not that it differs from zero: "0h" is a valid alarm at the
  // very start of the day. A refused value also clears an offset that an earlier --alarm had set.
  if (invocation.alarm_seconds) return "";
  return std::string("--alarm takes an offset such as 9h, -15h or -1d, not '")
      .append(base::quoted(value))
      .append("'");
}

// Apart from take_list_format although both serve an option named --format: the two commands know
// different formats and keep them in different members.
std::string take_export_format(Invocation& invocation, std::string_view value) {
  static constexpr std::pair<std::string_view, ExportFormat> kFormats[] = {
      {"ics", ExportFormat::ics},
      {"csv", ExportFormat::csv},
      {"json", ExportFormat::json},
      {"vdir", ExportFormat::vdir}};
  for (const auto& [name, format] : kFormats) {
    if (value == name) {
      invocation.export_format = format;
      return "";
    }
  }
  return std::string("--format takes ics, csv, json or vdir, not '")
      .append(base::quoted(value))
      .append("'");
}

std::string take_output(Invocation& invocation, std::string_view value) {
  // An empty name must not get through, because export_operands reads an empty output as "no
  // --output given".
  if (value.empty()) return "--output takes a file name";
  invocation.output = value;
  return "";
}

std::string take_match(Invocation& invocation, std::string_view value) {
  // Refused for the same reason as an empty file name: delete_operands takes an empty match to
  // mean that --match was not used, and would then ask for a number.
  if (value.empty()) return "--match takes a text to look for";
  invocation.match = value;
  return "";
}

// A flag: the option's presence sets the member.
template <bool Invocation::*flag>
std::string set(Invocation& invocation, std::string_view) {
  // The member is a template argument, so each flag gets a plain function of its own with the same
  // signature as the handlers that take a value. The value is ignored.
  invocation.*flag = true;
  return "";
}

std::string add_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  // The date may be spread over several operands, so its length in words has to be known before
  // the description can be told from it. At least one more word must follow; with a two-word date,
  // fewer than three operands are too few. There is no upper limit, as the remaining words all
  // belong to the description.
  const std::size_t date_words = dates::date_word_count(operands);
  if (operands.size() < date_words + 1) {
    return operand_count_error(operands.size(), date_words + 1);
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    std::string& part = i < date_words ? invocation.date : invocation.description;
    // A blank goes before a word unless it opens the date (i is 0) or the description (i is
    // date_words). With two date words, "24 Dec Christmas Eve" becomes the date "24 Dec" and the
    // description "Christmas Eve". The words are appended, so both members must be empty when this
    // starts.
    if (i != 0 && i != date_words) part += ' ';
    part += operands[i];
  }
  return "";
}

std::string delete_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  // Depends on --match having been taken already, wherever it stood on the command line. With it,
  // no number may be given, and number is left untouched.
  if (!invocation.match.empty()) {
    return operands.empty() ? "" : "give an event number or --match TEXT, not both";
  }
  if (operands.size() != 1) return operand_count_error(operands.size(), 1);
  const auto number = whole_number(operands[0]);
  if (!number) {
    // Told before the folder is looked at, as a mistyped command is.
    invocation.directory.clear();
    return "'" + base::quoted(operands[0]) + "' is not an event number";
  }
  // Just the form has been checked: how many events there are is not known here, so 0 or a number
  // past the last event is stored as it stands.
  invocation.number = *number;
  return "";
}

std::string export_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  if (!operands.empty()) return operand_count_error(operands.size(), 0);
  // Rules that join two options are checked here rather than in their handlers, because --alarm or
  // --output may come before --format on the command line. By now the final format is known.
  const ExportFormat format = invocation.export_format;
  // A vdir export is a folder of files, which standard output cannot stand in for.
  if (format == ExportFormat::vdir && invocation.output.empty()) {
    return "--format vdir needs --output DIR";
  }
  // Goes by whether an alarm was given, so even "--alarm 0h" is refused with csv or json.
  if (invocation.alarm_seconds && format != ExportFormat::ics && format != ExportFormat::vdir) {
    return "--alarm is for the iCalendar exports (--format ics or vdir)";
  }
  return "";
}

std::string import_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  // One operand is the least and there is no most. The names are stored unchecked, in the order
  // given.
  if (operands.empty()) return operand_count_error(0, 1);
  invocation.files = operands;
  return "";
}

std::string take_contacts(Invocation& invocation, std::string_view value) {
  if (value.empty()) return "--contacts takes a folder";
  // Adds to a list where the other value handlers overwrite, which is what lets --contacts be
  // given more than once.
  invocation.contacts.emplace_back(value);
  return "";
}

std::string sync_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  if (operands.size() != 1) return operand_count_error(operands.size(), 1);
  if (operands[0].empty()) return "FOLDER must not be empty";
  // The folder shares the member that export fills from --output, so sync has no separate one for
  // it.
  invocation.output = operands[0];
  return "";
}

std::string setup_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  if (!operands.empty()) return operand_count_error(operands.size(), 0);
  // Either flag alone is fine, and so is neither; the pair contradicts itself, since one forbids
  // the changes that the other agrees to.
  if (invocation.yes && invocation.check) {
    return "--check changes nothing: give --yes or --check, not both";
  }
  return "";
}

std::string help_operands(Invocation& invocation, const std::vector<std::string>& operands) {
  if (operands.size() > 1) return operand_count_error(operands.size(), 1);
  // Set before the topic is looked up, so the command is help even when the topic turns out to be
  // unknown.
  invocation.command = Command::help;
  invocation.topic = operands.empty() ? "" : operands[0];
  // No topic, or an empty one, asks for the program's own help. The lookup searches the table that
  // holds this very function, so "help help" is accepted as well.
  if (invocation.topic.empty() || find_command(invocation.topic) != nullptr) return "";
  // Built before the topic is cleared, because the message quotes it.
  const std::string error = "unknown command '" + base::quoted(invocation.topic) + "'";
  invocation.topic.clear();  // the mistake is in the program's words, not help's
  invocation.directory.clear();
  return error;
}

// The option letters and limits are written by hand in the usage texts: a change to an option in
// the table, such as its letter, has to be made here too.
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

// The --format option is the same object as upcoming's, so a format added for one command is
// offered by both.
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

// The choice in the first line, a number or --match but not both, is enforced by delete_operands.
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

// The two forms in the first lines mirror export_operands: --output may be left out except with
// vdir. The optional --alarm shown in both applies to iCalendar output, so with csv or json it is
// an error.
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

// The dots after --contacts promise that it can be repeated; take_contacts keeps that promise by
// adding to a list.
constexpr std::string_view kSyncUsage =
    "Usage: kalendro sync FOLDER [--contacts DIR]... [--alarm OFFSET] [--dry-run]\n"
    "\n"
    "Keeps the events and a calendar FOLDER (one UID.ics per event, as a\n"
    "calendar syncer keeps it) in step both ways: a file edited, removed or\n"
    "added there changes, deletes or adds its event; an event added or deleted\n"
    "here gets or loses its file. An edit there of an event changed or deleted\n"
    "here is kept as an event of its own. A file that holds no yearly event is\n"
    "left as it is and named. Each DIR, an address book's folder of .vcf\n"
    "files, is followed one way: birthdays and anniversaries added, moved and\n"
    "removed as its contacts are. A line on standard error says what changed.\n"
    "\n"
    "  -n, --dry-run         print what would change, change nothing\n"
    "      --contacts DIR    follow the contacts of DIR (more than once)\n"
    "      --alarm OFFSET    a reminder OFFSET from the start of each new file's\n"
    "                        day, as for export\n"
    "  -h, --help            show this help\n";

// The default of 1 day comes from the small function in notify's row, so the number here and the
// one there must agree.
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
    "      --test            send one even when nothing is due (or there is no\n"
    "                        event file yet), to see that notifications work\n"
    "  -h, --help            show this help\n";

constexpr std::string_view kSetupUsage =
    "Usage: kalendro setup [--check|--yes]\n"
    "\n"
    "Checks, one step a line, what reminders need, and mends each missing piece\n"
    "after asking: the data folder (DIR, KALENDRO_DIR or ~/dates), made readable\n"
    "by you alone; KALENDRO_DIR in ~/.config/environment.d/kalendro.conf for the\n"
    "timer; the notification units where the user's systemd reads them; the\n"
    "daily timer enabled, when a user manager runs; a test notification; and,\n"
    "where no desktop shows notifications, a crontab line that mails the day's\n"
    "dates.\n"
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

// An option is its long name, its letter (0 for none), whether it takes a value, and its handler.
// These three stand apart from the table because more than one row uses them or, for the format,
// because list and upcoming must agree.
const CommandOption kDays = {"days", 'd', true, take_days};
const CommandOption kDate = {"date", 0, true, take_date};
const CommandOption kListFormat = {"format", 'f', true, take_list_format};

// Made on first use, so that the full screen, which reads no row, does not build them at
// start-up.
const std::vector<CommandRow>& rows() {
  // Built once and never changed, so pointers into it stay good. The function after the command's
  // own, which notify alone has, sets defaults: it must run before the options are taken, or it
  // would overwrite the user's --days. help has no function to run, so a caller must deal with
  // that null before calling through a row.
  static const std::vector<CommandRow> table = {
      {"upcoming", {kDays, kDate, kListFormat}, no_operands, true, kUpcomingUsage, upcoming},
      {"list", {kListFormat, kDate}, no_operands, true, kListUsage, list},
      {"add",
       {{"year-as-is", 0, false, set<&Invocation::year_as_is>},
        {"nearest", 0, false, set<&Invocation::nearest>}},
       add_operands,
       false,
       kAddUsage,
       add,
       nullptr,
       true},
      {"delete",
       {{"yes", 'y', false, set<&Invocation::yes>}, {"match", 'm', true, take_match}},
       delete_operands,
       true,
       kDeleteUsage,
       remove},
      {"export",
       {{"format", 'f', true, take_export_format},
        {"output", 'o', true, take_output},
        {"alarm", 0, true, take_alarm}},
       export_operands,
       true,
       kExportUsage,
       export_events},
      {"import",
       {{"dry-run", 'n', false, set<&Invocation::dry_run>},
        {"strict", 0, false, set<&Invocation::strict>}},
       import_operands,
       false,
       kImportUsage,
       import_events,
       nullptr,
       true},
      {"sync",
       {{"contacts", 0, true, take_contacts},
        {"alarm", 0, true, take_alarm},
        {"dry-run", 'n', false, set<&Invocation::dry_run>}},
       sync_operands,
       false,
       kSyncUsage,
       sync_events},
      // notify looks for the event file itself: --test runs without one.
      {"notify",
       {kDays, kDate, {"test", 0, false, set<&Invocation::test>}},
       no_operands,
       false,
       kNotifyUsage,
       notify,
       [](Invocation& invocation) { invocation.days = 1; }},
      {"setup",
       {{"check", 0, false, set<&Invocation::check>}, {"yes", 'y', false, set<&Invocation::yes>}},
       setup_operands,
       false,
       kSetupUsage,
       setup},
      {"help", {}, help_operands, false, kHelpUsage, nullptr},
  };
  return table;
}

}  // namespace

// The span looks straight into the static table and copies nothing; the rows come in the order
// written above.
std::span<const CommandRow> command_table() { return rows(); }

// The name must match in full and in case: "Add" or "exp" finds nothing. An unknown name gives
// null, which help_operands turns into its error; a found row belongs to the table and must not be
// freed.
const CommandRow* find_command(std::string_view name) {
  const std::vector<CommandRow>& table = rows();
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const CommandRow& r) { return r.name == name; });
  return row == table.end() ? nullptr : &*row;
}

}  // namespace commands
