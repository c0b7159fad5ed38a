/*
 * Checks how a command line becomes an Invocation, without running any command. Each test hands
 * plain words to the parse helper, which builds an argv as main gets it, and compares the fields
 * of the result. Tables of cases carry the alarm offsets, the help forms and the mistakes, and the
 * last test walks the command table itself, so that a row added there is covered without a new
 * case.
 */
#include "commands/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"

namespace commands {
namespace {

// Puts the program's name in front, because getopt_long starts reading at argv[1], and ends the
// array with the null pointer a real argv has. The count leaves the null out: for "list" it is 2
// and the array holds 3 pointers. `args` is a copy, so the pointers lead to writable strings that
// live until the parse is done.
Invocation parse(std::vector<std::string> args) {
  // Inserted before the pointers are taken: the insertion moves the strings, and a pointer from
  // before it would no longer lead to its word.
  args.insert(args.begin(), "kalendro");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_arguments(static_cast<int>(args.size()), argv.data());
}

TEST(ParseArguments, ReadsTheCommandsAndTheirOptions) {
  EXPECT_EQ(parse({}).command, Command::screen);

  const Invocation in_dir = parse({"-C", "/tmp/dates"});
  EXPECT_EQ(in_dir.command, Command::screen) << "-C alone still starts the screen";
  EXPECT_EQ(in_dir.directory, "/tmp/dates");

  const Invocation upcoming =
      parse({"--directory=d", "upcoming", "--days", "30", "--date", "2026-12-28"});
  EXPECT_EQ(upcoming.command, Command::run);
  EXPECT_EQ(upcoming.topic, "upcoming");
  EXPECT_EQ(upcoming.directory, "d");
  EXPECT_EQ(upcoming.days, 30);
  ASSERT_TRUE(upcoming.from.has_value());
  // Folds the date into one number so that one comparison covers all three parts: 2026 * 10000 +
  // 12 * 100 + 28 = 20261228.
  EXPECT_EQ(upcoming.from->year * 10000 + upcoming.from->month * 100 + upcoming.from->day,
            20261228);
  // An option left out keeps the initial value of its field, and a date left out stays distinct
  // from one that was given.
  EXPECT_EQ(parse({"upcoming"}).days, 7);
  EXPECT_FALSE(parse({"upcoming"}).from.has_value());

  EXPECT_EQ(parse({"list", "--format=json"}).format, ListFormat::json);
  EXPECT_EQ(parse({"list", "-f", "tsv"}).format, ListFormat::tsv);
  EXPECT_EQ(parse({"list"}).format, ListFormat::text);

  // The empty word counts as a word: joining "Christmas", "" and "dinner" gives two blanks in a
  // row.
  const Invocation add = parse({"add", "12/25", "Christmas", "", "dinner"});
  EXPECT_EQ(add.command, Command::run);
  EXPECT_EQ(add.topic, "add");
  EXPECT_EQ(add.date, "12/25");
  EXPECT_EQ(add.description, "Christmas  dinner") << "the words joined by one blank each";
  // After "--" a word with a leading dash is an operand; without it getopt_long would take "-5
  // degrees" for options.
  EXPECT_EQ(parse({"add", "1/1", "--", "-5 degrees"}).description, "-5 degrees");

  const Invocation del = parse({"delete", "3", "--yes"});
  EXPECT_EQ(del.command, Command::run);
  EXPECT_EQ(del.topic, "delete");
  EXPECT_EQ(del.number, 3);
  EXPECT_TRUE(del.yes);
  // The option may stand before the operand as well as after it.
  EXPECT_TRUE(parse({"delete", "-y", "3"}).yes);
  EXPECT_FALSE(parse({"delete", "3"}).yes);

  const Invocation out = parse({"export", "-f", "csv", "--output=dates.csv"});
  EXPECT_EQ(out.command, Command::run);
  EXPECT_EQ(out.topic, "export");
  EXPECT_EQ(out.export_format, ExportFormat::csv);
  EXPECT_EQ(out.output, "dates.csv");
  EXPECT_EQ(parse({"export"}).export_format, ExportFormat::ics);
  EXPECT_EQ(parse({"export"}).output, "") << "standard output";

  // A lone "-" is an operand for getopt_long, not an option. The files keep the order they were
  // typed in, although --dry-run stands between them.
  const Invocation in = parse({"import", "a.vcf", "-", "--dry-run", "b.ics"});
  EXPECT_EQ(in.command, Command::run);
  EXPECT_EQ(in.topic, "import");
  EXPECT_EQ(in.files, (std::vector<std::string>{"a.vcf", "-", "b.ics"}));
  EXPECT_TRUE(in.dry_run);
  EXPECT_FALSE(parse({"import", "a.vcf"}).dry_run);
  EXPECT_EQ(parse({"import", "--", "--odd.vcf"}).files, std::vector<std::string>{"--odd.vcf"});
}

// Offsets are signed seconds from midnight: "-15h" is -54000, nine in the morning of the day
// before.
TEST(ParseArguments, AnAlarmIsAnOffsetFromTheStartOfTheDay) {
  struct Case {
    std::string offset;
    long seconds;
  };
  // The last two reach the limit in both directions: 8784 hours are 366 days of 24 hours, 31622400
  // seconds. The table of mistakes has 367d, one day more, as refused.
  const Case cases[] = {
      {"9h", 9 * 3600}, {"-15h", -15 * 3600}, {"-1d", -86400},          {"+30m", 1800},
      {"0m", 0},        {"-2w", -14 * 86400}, {"-366d", -366L * 86400}, {"8784h", 8784L * 3600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const Invocation got = parse({"export", "--alarm", c.offset});
    // A refused offset ends the test here and shows the parser's own message, since alarm_seconds
    // would say nothing after it.
    ASSERT_EQ(got.command, Command::run) << got.error;
    EXPECT_EQ(got.alarm_seconds, c.seconds);
  }
  // No alarm differs from "0m", which is an alarm at the very start of the day.
  EXPECT_EQ(parse({"export"}).alarm_seconds, std::nullopt);
}

// Help goes before the check of the operands: "add --help" has no date and "import --help" no
// file, yet neither is a usage error.
TEST(ParseArguments, HelpAndVersionInEveryForm) {
  struct Case {
    std::vector<std::string> args;
    Command command;
    std::string topic;
  };
  const Case cases[] = {
      {{"-h"}, Command::help, ""},
      {{"--help"}, Command::help, ""},
      {{"-V"}, Command::version, ""},
      {{"--version"}, Command::version, ""},
      {{"help"}, Command::help, ""},
      {{"help", "add"}, Command::help, "add"},
      {{"add", "--help"}, Command::help, "add"},
      {{"delete", "-h"}, Command::help, "delete"},
      {{"upcoming", "--days", "3", "--help"}, Command::help, "upcoming"},
      {{"import", "--help"}, Command::help, "import"},
      {{"help", "export"}, Command::help, "export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Invocation got = parse(c.args);
    EXPECT_EQ(got.command, c.command);
    EXPECT_EQ(got.topic, c.topic);
  }
}

// A mistake in the program's own options, or an unknown command, leaves the topic empty. A mistake
// after a known command carries that command's name, which the message and its hint are then built
// from.
TEST(ParseArguments, MistakesAreUsageErrorsThatNameWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string topic;
    std::string error;
  };
  // The bounds are probed from just outside: 367 and -1 for --days, 367d for --alarm. The offset
  // of twenty nines is too large for 64 bits and must be refused, not wrapped into range.
  // "--output=" gives a value that is empty, which is another mistake than giving none.
  const Case cases[] = {
      {{"--verison"}, "", "unknown option '--verison'"},
      {{"--list"}, "", "unknown option '--list'"},
      {{"-x"}, "", "unknown option '-x'"},
      {{"--help=all"}, "", "option '--help' takes no value"},
      {{"-C"}, "", "option '-C' needs a value"},
      {{"--directory"}, "", "option '--directory' needs a value"},
      {{"frob"}, "", "unknown command 'frob'"},
      {{"help", "frob"}, "", "unknown command 'frob'"},
      {{"upcoming", "--weeks", "2"}, "upcoming", "unknown option '--weeks'"},
      {{"upcoming", "--days", "x"},
       "upcoming",
       "--days takes a whole number from 0 to 366, not 'x'"},
      {{"upcoming", "--days", "367"},
       "upcoming",
       "--days takes a whole number from 0 to 366, not '367'"},
      {{"upcoming", "--days", "-1"},
       "upcoming",
       "--days takes a whole number from 0 to 366, not '-1'"},
      {{"upcoming", "--date", "12/28/2026"},
       "upcoming",
       "--date takes a date as YYYY-MM-DD, not '12/28/2026'"},
      {{"upcoming", "--date", "2026-02-30"},
       "upcoming",
       "--date takes a date as YYYY-MM-DD, not '2026-02-30'"},
      {{"upcoming", "soon"}, "upcoming", "too many arguments"},
      {{"list", "--format", "xml"}, "list", "--format takes text, tsv or json, not 'xml'"},
      {{"list", "--format"}, "list", "option '--format' needs a value"},
      {{"add", "12/25"}, "add", "too few arguments"},
      {{"add"}, "add", "too few arguments"},
      {{"delete"}, "delete", "too few arguments"},
      {{"delete", "1", "2"}, "delete", "too many arguments"},
      {{"delete", "two"}, "delete", "'two' is not an event number"},
      {{"delete", "--yes=no", "1"}, "delete", "option '--yes' takes no value"},
      {{"export", "--format", "ical"},
       "export",
       "--format takes ics, csv, json or vdir, not 'ical'"},
      {{"export", "--format", "vdir"}, "export", "--format vdir needs --output DIR"},
      {{"export", "dates.ics"}, "export", "too many arguments"},
      {{"export", "--output"}, "export", "option '--output' needs a value"},
      {{"export", "--output="}, "export", "--output takes a file name"},
      {{"export", "--alarm", "9"},
       "export",
       "--alarm takes an offset such as 9h, -15h or -1d, not '9'"},
      {{"export", "--alarm=h"},
       "export",
       "--alarm takes an offset such as 9h, -15h or -1d, not 'h'"},
      {{"export", "--alarm=--1d"},
       "export",
       "--alarm takes an offset such as 9h, -15h or -1d, not '--1d'"},
      {{"export", "--alarm=1y"},
       "export",
       "--alarm takes an offset such as 9h, -15h or -1d, not '1y'"},
      {{"export", "--alarm=367d"},
       "export",
       "--alarm takes an offset such as 9h, -15h or -1d, not '367d'"},
      {{"export", "--alarm=99999999999999999999m"},
       "export",
       "--alarm takes an offset such as 9h, -15h or -1d, not '99999999999999999999m'"},
      {{"export", "--alarm", "9h", "--format", "csv"},
       "export",
       "--alarm is for the iCalendar exports (--format ics or vdir)"},
      {{"import"}, "import", "too few arguments"},
      {{"import", "--dry-run"}, "import", "too few arguments"},
      {{"import", "--force", "a.vcf"}, "import", "unknown option '--force'"},
  };
  for (const Case& c : cases) {
    std::string name;
    // The whole command line names the case, as several cases share their first words.
    for (const std::string& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    const Invocation got = parse(c.args);
    EXPECT_EQ(got.command, Command::usage_error);
    EXPECT_EQ(got.topic, c.topic);
    EXPECT_EQ(got.error, c.error);
  }
}

// Keeps the parser and the command table in step: each option of a row is passed after its
// command, in its long form and, where it has a letter, in its short one.
TEST(ParseArguments, TakesEveryOptionOfEveryRowInBothForms) {
  for (const CommandRow& row : command_table()) {
    for (const CommandOption& o : row.options) {
      std::vector<std::vector<std::string>> forms = {{std::string("--") + o.name}};
      if (o.letter != 0) forms.push_back({std::string("-") + o.letter});
      // Each form is copied, because the command and a value are added to it below.
      for (std::vector<std::string> args : forms) {
        SCOPED_TRACE(std::string(row.name) + " " + args.front());
        // Put in front only after the trace is made, which takes the option from front().
        args.insert(args.begin(), std::string(row.name));
        if (o.takes_value) args.emplace_back("x");
        const Invocation got = parse(args);
        // The value may be refused, and the operands missing; the option itself is known.
        EXPECT_EQ(got.error.find("unknown option"), std::string::npos) << got.error;
        EXPECT_EQ(got.error.find("needs a value"), std::string::npos) << got.error;
        EXPECT_EQ(got.error.find("takes no value"), std::string::npos) << got.error;
      }
    }
  }
}

}  // namespace
}  // namespace commands
