/*
 * Runs whole commands on an event file in a workspace folder and checks the exit status, both
 * output streams and the bytes left in the file. A test writes the records it needs, passes a
 * command line to the fixture's run and compares exact text, with 2026-12-21 as today unless it
 * sets the clock or gives --date. Deletion is compared with what the delete screen does to the
 * same file. The tests of output that cannot be written call run_command directly, as they need
 * descriptors that fail.
 */
#include "commands/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "commands/command_test_support.h"
#include "screens/delete_screen.h"
#include "testing/fault_file_system.h"

namespace commands {

using namespace test_support;
namespace {

const Bytes kEmpty(eventfile::kRecordSize, 0);

// A record with month 0 names no event but keeps its place: the records after it are numbered as
// if it were one.
Bytes month0(int day, std::string_view text) { return event_bytes(0, day, 0, text); }

// The window holds both its ends: today and the day --days later, 7 when the option is absent.
// Lines come in date order, whatever the order in the file.
TEST_F(CommandTest, UpcomingShowsTheWindowInDateOrder) {
  struct Case {
    const char* name;
    base::Date today;
    std::vector<std::string> options;
    std::vector<Bytes> events;
    std::string expected;
  };
  // The expected text is the whole output, so an event missing from it is one that must not
  // appear. The years in brackets are the shown date's year minus the event's, 2026 - 1986 = 40,
  // and are left out when that is 0 or less or the event has no year.
  const std::vector<Case> cases = {
      {"today, the 7th day and not the 8th",
       {2026, 12, 21},
       {},
       {event_bytes(12, 20, 0, "yesterday"), event_bytes(12, 21, 0, "today"),
        event_bytes(12, 22, 0, "tomorrow"), event_bytes(12, 28, 0, "seventh"),
        event_bytes(12, 29, 0, "eighth")},
       "Mon 2026-12-21  today        today\n"
       "Tue 2026-12-22  tomorrow     tomorrow\n"
       "Mon 2026-12-28  in 7 days    seventh\n"},
      {"--days sets the last day",
       {2026, 12, 21},
       {"--days", "1"},
       {event_bytes(12, 21, 0, "today"), event_bytes(12, 22, 0, "tomorrow"),
        event_bytes(12, 23, 0, "later")},
       "Mon 2026-12-21  today        today\n"
       "Tue 2026-12-22  tomorrow     tomorrow\n"},
      {"--days 0 is today only",
       {2026, 12, 21},
       {"--days", "0"},
       {event_bytes(12, 21, 0, "today"), event_bytes(12, 22, 0, "tomorrow")},
       "Mon 2026-12-21  today        today\n"},
      {"the turn of the year: January after December",
       {2026, 12, 28},
       {},
       {event_bytes(1, 1, 0, "New Year"), event_bytes(1, 4, 0, "eighth day"),
        event_bytes(1, 5, 0, "too late"), event_bytes(12, 30, 1986, "Wedding")},
       "Wed 2026-12-30  in 2 days    Wedding (40 years)\n"
       "Fri 2027-01-01  in 4 days    New Year\n"
       "Mon 2027-01-04  in 7 days    eighth day\n"},
      {"years count to the year of the date, one year singular",
       {2026, 12, 28},
       {},
       {event_bytes(1, 2, 2026, "last year"), event_bytes(12, 29, 2026, "this year"),
        event_bytes(12, 30, 2030, "not yet")},
       "Tue 2026-12-29  tomorrow     this year\n"
       "Wed 2026-12-30  in 2 days    not yet\n"
       "Sat 2027-01-02  in 5 days    last year (1 year)\n"},
      {"February 29 on the 28th in a common year",
       {2026, 2, 25},
       {},
       {event_bytes(2, 29, 2000, "leap day")},
       "Sat 2026-02-28  in 3 days    leap day (26 years)\n"},
      {"February 29 on the 29th in a leap year",
       {2028, 2, 25},
       {},
       {event_bytes(2, 29, 2000, "leap day")},
       "Tue 2028-02-29  in 4 days    leap day (28 years)\n"},
      {"impossible days: past the end on the last day, below 1 never",
       {2026, 4, 28},
       {},
       {event_bytes(4, 0, 0, "day 0"), event_bytes(4, -2, 0, "negative"),
        event_bytes(4, 31, 0, "April 31"), event_bytes(4, 45, 0, "day 45"),
        event_bytes(13, 1, 0, "month 13")},
       "Thu 2026-04-30  in 2 days    April 31\n"
       "Thu 2026-04-30  in 2 days    day 45\n"},
      {"a month-0 record in the middle: the events after it are still due",
       {2026, 12, 21},
       {},
       {event_bytes(12, 22, 0, "before"), month0(23, "removed"), event_bytes(12, 21, 0, "after")},
       "Mon 2026-12-21  today        after\n"
       "Tue 2026-12-22  tomorrow     before\n"},
      {"--date instead of today",
       {2026, 12, 21},
       {"--date", "2027-07-03"},
       {event_bytes(7, 4, 1776, "Independence Day")},
       "Sun 2027-07-04  tomorrow     Independence Day (251 years)\n"},
      {"nothing due prints nothing", {2026, 12, 21}, {}, {event_bytes(6, 1, 0, "June")}, ""},
      {"an empty file prints nothing", {2026, 12, 21}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_events(c.events);
    // Without --date the command takes today from this clock; the case with --date keeps the clock
    // on another day to show which one counts.
    clock.set(c.today);
    std::vector<std::string> args = {"upcoming"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Result got = run(args);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, c.expected);
    // Having nothing to show is no mistake: the status stays 0 and no message appears.
    EXPECT_EQ(got.err, "");
  }
}

// The next date is the first one on or after --date, and the age is counted to that date, not to
// --date: from 2026-12-30 an event of 2000-01-02 is due on 2027-01-02, in 3 days, at 27.
TEST_F(CommandTest, ScriptFormatsGiveTheNextDateTheDaysUntilItAndTheAge) {
  struct Case {
    const char* name;
    std::string from;  // --date
    Bytes event;
    std::string next_date, days_until, age;  // as the tsv columns: empty for none
  };
  // An age of 0 is written, while a first year still to come, like no year at all, leaves the
  // column empty. February 29 gives 2027-02-28 up to that very day; from 2027-03-01 it gives the
  // real leap day, 365 days on.
  const std::vector<Case> cases = {
      {"today", "2026-12-21", event_bytes(12, 21, 1986, "e"), "2026-12-21", "0", "40"},
      {"over the turn of the year", "2026-12-30", event_bytes(1, 2, 2000, "e"), "2027-01-02", "3",
       "27"},
      {"passed this year: next year's", "2026-12-21", event_bytes(12, 20, 0, "e"), "2027-12-20",
       "364", ""},
      {"February 29 on the 28th in a common year", "2027-02-01", event_bytes(2, 29, 2000, "e"),
       "2027-02-28", "27", "27"},
      {"February 29 on the 28th itself", "2027-02-28", event_bytes(2, 29, 2000, "e"), "2027-02-28",
       "0", "27"},
      {"February 29 in a leap year", "2028-02-01", event_bytes(2, 29, 2000, "e"), "2028-02-29",
       "28", "28"},
      {"February 29 after a common year's 28th: the leap day", "2027-03-01",
       event_bytes(2, 29, 2000, "e"), "2028-02-29", "365", "28"},
      {"first year still in the future", "2026-12-21", event_bytes(6, 1, 2030, "e"), "2027-06-01",
       "162", ""},
      {"first year is the next date's", "2026-12-21", event_bytes(12, 25, 2026, "e"), "2026-12-25",
       "4", "0"},
      {"no year", "2026-12-21", event_bytes(7, 4, 0, "e"), "2027-07-04", "195", ""},
      {"never due", "2026-12-21", event_bytes(13, 1, 1990, "e"), "", "", ""},
  };
  // Gives the JSON value that belongs to a tsv column: null for an empty one, else a number or a
  // string. One expectation so serves both formats.
  const auto json_of = [](const std::string& tsv_value, bool number) {
    if (tsv_value.empty()) return nlohmann::json();
    return number ? nlohmann::json(std::stoi(tsv_value)) : nlohmann::json(tsv_value);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_events({c.event});
    const Result tsv = run({"list", "--format", "tsv", "--date", c.from});
    // Only the last three columns are compared; those before them repeat the event itself.
    const std::string tail = "\t" + c.next_date + "\t" + c.days_until + "\t" + c.age + "\n";
    EXPECT_TRUE(tsv.out.ends_with(tail)) << tsv.out;
    const nlohmann::json list =
        nlohmann::json::parse(run({"list", "--format", "json", "--date", c.from}).out);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["next_date"], json_of(c.next_date, false));
    EXPECT_EQ(list[0]["days_until"], json_of(c.days_until, true));
    EXPECT_EQ(list[0]["age"], json_of(c.age, true));
    // upcoming carries the same object for what is due within its window.
    const nlohmann::json due = nlohmann::json::parse(
        run({"upcoming", "--format", "json", "--days", "366", "--date", c.from}).out);
    // No yearly date is farther off than 366 days, so with this window upcoming shows each event
    // that has a next date. Only the one in month 13 gives an empty array.
    EXPECT_EQ(due, c.next_date.empty() ? nlohmann::json::array() : list);
    EXPECT_EQ(run({"upcoming", "--format", "tsv", "--days", "366", "--date", c.from}).out,
              c.next_date.empty() ? "" : tsv.out);
  }
}

// The file holds December 22 before December 21. The output is in date order, so number 2 comes
// first: a number is the place in the file, which delete takes, and not the line in the output.
TEST_F(CommandTest, ScriptFormatsKeepTheirColumnsAndNamesInOrder) {
  write_events({event_bytes(12, 22, 0, "B & \"b\""), event_bytes(12, 21, 1986, "Anna")});
  // An event without a year still has its year and age columns, empty, so that both lines have
  // nine columns for a script to count on.
  EXPECT_EQ(run({"upcoming", "--format", "tsv"}).out,
            "2\t12\t21\t1986\tDecember 21  1986\tAnna\t2026-12-21\t0\t40\n"
            "1\t12\t22\t\tDecember 22\tB & \"b\"\t2026-12-22\t1\t\n");
  // ordered_json keeps the members as they stand in the text; the plain json type sorts them by
  // name and could not show their order.
  const auto objects = nlohmann::ordered_json::parse(run({"upcoming", "--format", "json"}).out);
  ASSERT_EQ(objects.size(), 2u);
  std::vector<std::string> names;
  for (const auto& [name, value] : objects[1].items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"number", "month", "day", "year", "date",
                                             "description", "next_date", "days_until", "age"}));
  EXPECT_EQ(objects[1]["description"], "B & \"b\"");
  EXPECT_EQ(run({"upcoming", "--format", "text"}).out,
            "Mon 2026-12-21  today        Anna (40 years)\n"
            "Tue 2026-12-22  tomorrow     B & \"b\"\n");
  // From June 1 nothing is due within 7 days, and a script must still get an array it can parse,
  // not an empty output.
  EXPECT_EQ(run({"upcoming", "--format", "json", "--date", "2026-06-01"}).out, "[\n]\n");
}

// The commands in the first list refuse with one and the same message, whatever their options. add
// and import make the file and say so on standard error, which leaves standard output to their
// results.
TEST_F(CommandTest, AMissingFileIsNamedWithWhereToLookAndCreatedOnlyByAddAndImport) {
  const std::string missing = "kalendro: no reminder.dat in " + ws.dir.path() +
                              " (name the folder of the events with -C DIR or KALENDRO_DIR)\n";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"upcoming"},
                                             {"list"},
                                             {"list", "--format", "json"},
                                             {"export", "-f", "csv"},
                                             {"export", "-o", ws.dir.file("out.ics")},
                                             {"delete", "1", "--yes"},
                                             {"delete", "--match", "Anna", "--yes"}}) {
    SCOPED_TRACE(args.front() + " " + (args.size() > 1 ? args[1] : ""));
    const Result got = run(args);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, missing);
    // The folder must stay empty, so out.ics is not there either: the refusal comes before export
    // runs and could open its output.
    EXPECT_EQ(names_in(ws.dir.path()), std::vector<std::string>{}) << "nothing created";
  }

  const std::string created = "kalendro: created " + ws.event_path() + "\n";
  const Result added = run({"add", "3/7", "Anna"});
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.err, created);
  // The file now exists before the command starts, so there is nothing to announce.
  const Result again = run({"add", "3/8", "Bo"});
  EXPECT_EQ(again.err, "") << "said once, when made";

  // Removes the file that add made, so that import starts from a folder without one.
  ASSERT_EQ(::unlink(ws.event_path().c_str()), 0);
  write_file(ws.dir.file("in.csv"), "month,day,year,description\r\n5,5,,May\r\n");
  const Result dry = run({"import", "--dry-run", ws.dir.file("in.csv")});
  // The trial run leaves no file behind, and the message depends on finding one afterwards.
  EXPECT_EQ(dry.err.find("created"), std::string::npos) << dry.err;
  EXPECT_FALSE(file().has_value());
  const Result imported = run({"import", ws.dir.file("in.csv")});
  EXPECT_EQ(imported.status, 0);
  // Only the end is compared, as import may report on its own work before this line.
  EXPECT_TRUE(imported.err.ends_with(created)) << imported.err;
}

// add prints the number the event has after the insertion, delete the number it had before the
// removal. Either way it is the number that list shows while the event is there.
TEST_F(CommandTest, AddAndDeleteSayWhichEventTheyChanged) {
  write_events({event_bytes(1, 5, 0, "Jan"), event_bytes(12, 25, 0, "Christmas")});
  const Result added = run({"add", "12/22", "Tom", "birthday"});
  EXPECT_EQ(added.status, 0);
  EXPECT_EQ(added.out, "added 2: December 22  Tom birthday\n");
  // March 7 goes between January 5 and December 22, so it takes number 2 and the event added
  // before moves to 3. The accented letter comes back as it was typed.
  EXPECT_EQ(run({"add", "1990-03-07", "Caf\u00e9"}).out, "added 2: March 7  1990  Caf\u00e9\n");
  EXPECT_EQ(run({"list"}).out,
            "   1  January 5           Jan\n"
            "   2  March 7  1990       Caf\u00e9\n"
            "   3  December 22         Tom birthday\n"
            "   4  December 25         Christmas\n");
  const Result deleted = run({"delete", "2", "--yes"});
  EXPECT_EQ(deleted.status, 0);
  EXPECT_EQ(deleted.out, "deleted 2: March 7  1990  Caf\u00e9\n");
  EXPECT_EQ(deleted.err, "");
  // The numbers after it moved up: the same command names the next event now, and says so.
  EXPECT_EQ(run({"delete", "2", "--yes"}).out, "deleted 2: December 22  Tom birthday\n");
}

// The text may stand anywhere in the description, in capitals or small letters, accented ones
// included. Exactly one event must match; none or several end with status 1 and an unchanged file.
TEST_F(CommandTest, DeleteByMatchTakesTheOneEventWhoseDescriptionHoldsTheText) {
  const std::vector<Bytes> events = {event_bytes(3, 7, 1990, "Anna's birthday"),
                                     event_bytes(5, 1, 0, "Wedding of Joanna"),
                                     event_bytes(6, 2, 0, "\x90mile's party")};
  struct Case {
    const char* name;
    std::string match;
    int status;
    std::string out, err;
    std::string left;  // the list afterwards
  };
  // The list of the untouched file, expected after each case that deletes nothing.
  const std::string all =
      "   1  March 7  1990       Anna's birthday\n"
      "   2  May 1               Wedding of Joanna\n"
      "   3  June 2              \u00c9mile's party\n";
  // "anna" is found in "Anna's" and inside "Joanna", so nothing is deleted and both events are
  // listed with the numbers to choose from. The euro sign has no place in the file's character
  // set, yet it is reported as a text without a match and not as a mistake of its own.
  const Case cases[] = {
      {"one, another case", "WEDDING", 0, "deleted 2: May 1  Wedding of Joanna\n", "",
       "   1  March 7  1990       Anna's birthday\n"
       "   2  June 2              \u00c9mile's party\n"},
      {"an accented capital for a small letter", "\u00e9mile", 0,
       "deleted 3: June 2  \u00c9mile's party\n", "",
       "   1  March 7  1990       Anna's birthday\n"
       "   2  May 1               Wedding of Joanna\n"},
      {"none", "Bo", 1, "", "kalendro: delete: no event's description contains 'Bo'\n", all},
      {"a character the file cannot hold matches none", "\u20ac", 1, "",
       "kalendro: delete: no event's description contains '\u20ac'\n", all},
      {"several", "anna", 1, "",
       "kalendro: delete: 2 events' descriptions contain 'anna'; nothing was deleted. Give the "
       "number of one:\n"
       "   1  March 7  1990       Anna's birthday\n"
       "   2  May 1               Wedding of Joanna\n",
       all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, since a deletion in one would shift the numbers in the next.
    write_events(events);
    const Result got = run({"delete", "--match", c.match, "--yes"});
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(run({"list"}).out, c.left);
  }
}

// Month and day may come in either order, in one word or several, and the comma of "7," is
// dropped. A short year is refused, with two full years offered in its place, unless --year-as-is
// is given.
TEST_F(CommandTest, AddTakesMonthNamesAndRefusesShortYears) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // In the separate words "24", "Dec", "99" the 99 is the year. After "24 Dec" in one word the 3
  // goes to the description instead. A date the command refuses ends with status 1, missing words
  // with status 2.
  const Case cases[] = {
      {{"24", "Dec", "Eve"}, 0, "added 1: December 24  Eve\n", ""},
      {{"Dec", "24", "1986", "Party", "time"}, 0, "added 1: December 24  1986  Party time\n", ""},
      {{"24", "December", "1986", "Party"}, 0, "added 1: December 24  1986  Party\n", ""},
      {{"mar", "7,", "1990", "Anna"}, 0, "added 1: March 7  1990  Anna\n", ""},
      {{"24 Dec", "3", "kings"}, 0, "added 1: December 24  3 kings\n", ""},
      {{"12/23/99", "Tom"},
       1,
       "",
       "kalendro: add: the date '12/23/99' has a two-digit year: write the year in full: 1999 or "
       "2099 (--year-as-is takes it as the year 99)\n"},
      {{"24", "Dec", "99", "Tom"},
       1,
       "",
       "kalendro: add: the date '24 Dec 99' has a two-digit year: write the year in full: 1999 or "
       "2099 (--year-as-is takes it as the year 99)\n"},
      {{"--year-as-is", "12/23/99", "Tom"}, 0, "added 1: December 23  99  Tom\n", ""},
      {{"Dec", "24"},
       2,
       "",
       "kalendro: add: too few arguments\nTry 'kalendro help add' for more information.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"add"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    // An existing file without events: the added event has number 1 in each case, and no line
    // about a created file gets into the messages.
    write_events({});
    const Result got = run(args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
  }
}

// The month-0 record is not listed, but the event after it keeps number 3. The blanks at the end
// of the first description are dropped, and its bytes 0x82 and 0xE9 come out as the letters of the
// file's character set, in UTF-8.
TEST_F(CommandTest, ListGivesTheDeleteScreensNumbersInEveryFormat) {
  write_events({event_bytes(1, 5, 1990, "Anna \x82t\xe9  "), month0(3, "gone"),
                event_bytes(12, 25, 0, "Say \"hi\"\\ now")});
  const Result text = run({"list"});
  EXPECT_EQ(text.out,
            "   1  January 5  1990     Anna \u00e9t\u0398\n"
            "   3  December 25         Say \"hi\"\\ now\n");
  const Result tsv = run({"list", "--format", "tsv"});
  // Quotes and the backslash stand unchanged in this format; only JSON escapes them.
  EXPECT_EQ(tsv.out,
            "1\t1\t5\t1990\tJanuary 5  1990\tAnna \u00e9t\u0398\t2027-01-05\t15\t37\n"
            "3\t12\t25\t\tDecember 25\tSay \"hi\"\\ now\t2026-12-25\t4\t\n");
  const Result json = run({"list", "--format", "json"});
  EXPECT_EQ(json.status, 0);
  // Parsed and not compared as text, so the test also shows that the output is valid JSON with the
  // quotes and the backslash escaped.
  const nlohmann::json parsed = nlohmann::json::parse(json.out);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["number"], 1);
  EXPECT_EQ(parsed[0]["year"], 1990);
  EXPECT_EQ(parsed[0]["description"], "Anna \u00e9t\u0398");
  EXPECT_EQ(parsed[1]["number"], 3);
  // A missing year is null and not 0, so that a script cannot take it for a year.
  EXPECT_TRUE(parsed[1]["year"].is_null());
  EXPECT_EQ(parsed[1]["date"], "December 25");
  EXPECT_EQ(parsed[1]["description"], "Say \"hi\"\\ now");

  // A file without events must give an empty array, too.
  write_events({});
  EXPECT_EQ(nlohmann::json::parse(run({"list", "--format", "json"}).out), nlohmann::json::array());
}

// The new event goes where its month and day belong: February 10 between January 5 and March 2. On
// a day that is already taken it goes before the event that is there.
TEST_F(CommandTest, AddPutsTheEventAtItsPlaceAndConvertsTheDescription) {
  write_events({event_bytes(1, 5, 0, "Jan"), event_bytes(3, 2, 0, "Mar")});
  EXPECT_EQ(run({"add", "2/10/1999", "Caf\u00e9", "day"}).status, 0);
  EXPECT_EQ(run({"add", "1999-03-02", "same date, added last"}).status, 0);
  // The first record of the file is reserved and holds no event; the additions must leave it as it
  // was.
  EXPECT_EQ(file(),
            join({reserved_record_bytes(), event_bytes(1, 5, 0, "Jan"),
                  event_bytes(2, 10, 1999, "Caf\x82 day"),
                  event_bytes(3, 2, 1999, "same date, added last"), event_bytes(3, 2, 0, "Mar")}));
}

// The file the delete screen leaves when, over `image`, Enter passes `pages` pauses and then
// `number` is typed and confirmed.
Bytes after_the_delete_screen(const Bytes& image, int pages, int number) {
  // A workspace of its own, so that the screen works on a copy and leaves the fixture's file to
  // the command.
  Workspace ws;
  write_file(ws.event_path(), image);
  // All keys are queued before the screen starts, because nobody can type while it runs. For one
  // pause and number 16 they are Enter, 1, 6, Enter, y and two more Enters.
  console::FakeConsole fake;
  fake.keyboard.push_bytes(std::string(static_cast<std::size_t>(pages), '\r') +
                           std::to_string(number) + "\ry\r\r");
  screens::delete_events(fake.console, ws.files);
  // A key left over means that the screen went another way than the case intended, and its file
  // would prove nothing.
  EXPECT_EQ(fake.keyboard.waiting(), 0u) << "the screen did not take every key";
  return read_file_bytes(ws.event_path()).value_or(Bytes{});
}

// The command must leave byte for byte what the screen leaves. What the screen does to the file
// depends on the page the event is on and on what follows it, so the cases sit at the edges of
// pages of 15 events and around a month-0 record.
TEST_F(CommandTest, DeleteLeavesTheFileTheDeleteScreenLeaves) {
  std::vector<Bytes> twenty;
  for (int day = 1; day <= 20; ++day) {
    twenty.push_back(event_bytes(5, day, 0, "May " + std::to_string(day)));
  }
  // Exactly one full page, with nothing after it.
  std::vector<Bytes> fifteen(twenty.begin(), twenty.begin() + 15);
  std::vector<Bytes> ended = twenty;
  ended.push_back(kEmpty);  // as a compaction leaves it
  // The event after the month-0 record has number 4. It is still there to be deleted, but a
  // compaction stops at the record before it.
  const std::vector<Bytes> gap = {event_bytes(1, 1, 0, "A"), event_bytes(1, 2, 0, "B"),
                                  month0(0, "old"), event_bytes(2, 2, 0, "after")};
  // With A as 1 and the month-0 record as 2, May 1 has number 3.
  std::vector<Bytes> gap_then_twenty = {event_bytes(1, 1, 0, "A"), month0(0, "old")};
  gap_then_twenty.insert(gap_then_twenty.end(), twenty.begin(), twenty.end());
  struct Case {
    const char* name;
    std::vector<Bytes> events;
    int pages;  // pauses passed before the one that shows the event
    int number;
  };
  const std::vector<Case> cases = {
      {"on the first page, more events follow: not compacted", ended, 0, 3},
      {"the last of a full page with more to come", ended, 0, 15},
      {"the first of the last page", ended, 1, 16},
      {"on the last page: compacted", ended, 1, 17},
      {"the last event", ended, 1, 20},
      {"a full page that ends the file", fifteen, 0, 15},
      {"before a month-0 record: the compaction drops what follows it", gap, 0, 1},
      {"just before the month-0 record", gap, 0, 2},
      {"after the month-0 record", gap, 1, 4},
      {"after a month-0 record, on a full page with more to come", gap_then_twenty, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_events(c.events);
    // The screen gets the bytes before the command changes them, so both start from the same file.
    const Bytes expected = after_the_delete_screen(*file(), c.pages, c.number);
    // Without this check the comparison would also hold when neither of them had deleted anything.
    ASSERT_NE(expected, *file()) << "the screen deleted nothing";
    EXPECT_EQ(run({"delete", std::to_string(c.number), "--yes"}).status, 0);
    EXPECT_EQ(file(), expected);
  }
}

// Only "y" deletes. "n", an empty line and the end of the input keep the event, and the status is
// 0 all the same, since the command did what it was told.
TEST_F(CommandTest, DeleteOnATerminalAsksFirst) {
  interactive_ = true;
  for (const auto& [answer, deleted] : std::vector<std::pair<std::string, bool>>{
           {"y\n", true}, {"n\n", false}, {"\n", false}, {"", false}}) {
    SCOPED_TRACE("answer '" + answer + "'");
    write_events({event_bytes(3, 7, 1990, "Anna")});
    Capture typed;
    // The answer is written to a capture and the position set back to its start, so that the
    // command reads it as typed input.
    ASSERT_EQ(::write(typed.descriptor(), answer.data(), answer.size()),
              static_cast<ssize_t>(answer.size()));
    ::lseek(typed.descriptor(), 0, SEEK_SET);
    input_ = typed.descriptor();
    const Result got = run({"delete", "1"});
    EXPECT_EQ(got.status, 0);
    // The event and the question go to standard error, which leaves only the result on standard
    // output.
    EXPECT_EQ(got.err, "   1  March 7  1990       Anna\nDelete this event (y/N)? ");
    EXPECT_EQ(got.out, deleted ? "deleted 1: March 7  1990  Anna\n" : "not deleted\n");
    const Bytes kept = join({reserved_record_bytes(), event_bytes(3, 7, 1990, "Anna")});
    // One comparison covers both outcomes: the file is unchanged exactly when nothing was deleted.
    EXPECT_EQ(file() == kept, !deleted);
  }
}

// Status 2 is for what is wrong with the arguments and comes with the hint to the help; status 1
// is for what the command itself refuses and comes without it. In both cases the file keeps each
// byte.
TEST_F(CommandTest, FailuresSayWhatWentWrongAndLeaveTheFileAlone) {
  // One character more than a description may have.
  const std::string fifty_one(51, 'x');
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  // The year 0 is refused in two ways: as a one-digit year at first, and with --year-as-is as a
  // year outside 1 to 32767. "02/30" names 29 as the last day, because without a year February
  // counts as in a leap year.
  const std::vector<Case> cases = {
      {{"--verison"},
       2,
       "kalendro: unknown option '--verison'\nTry 'kalendro --help' for more information.\n"},
      {{"add", "--when", "1/1", "x"},
       2,
       "kalendro: add: unknown option '--when'\nTry 'kalendro help add' for more information.\n"},
      {{"add", "13/01", "x"},
       1,
       "kalendro: add: the date '13/01' has no month 13 (the months are 1 to 12)\n"},
      {{"add", "02/30", "x"},
       1,
       "kalendro: add: the date '02/30' has no day 30 (its month has days 1 to 29)\n"},
      {{"add", "00/10", "x"},
       1,
       "kalendro: add: the date '00/10' has no month 0 (the months are 1 to 12)\n"},
      {{"add", "--year-as-is", "1/1/0", "x"},
       1,
       "kalendro: add: the date '1/1/0' has the year 0 (the years are 1 to 32767)\n"},
      {{"add", "1/1/0", "x"},
       1,
       "kalendro: add: the date '1/1/0' has a one-digit year: write the year in full: 1900 or "
       "2000 (--year-as-is takes it as the year 0)\n"},
      {{"delete", "1", "--match", "one"},
       2,
       "kalendro: delete: give an event number or --match TEXT, not both\n"
       "Try 'kalendro help delete' for more information.\n"},
      {{"delete", "--match", "nothing", "--yes"},
       1,
       "kalendro: delete: no event's description contains 'nothing'\n"},
      {{"add", "1/1/40000", "x"},
       1,
       "kalendro: add: the date '1/1/40000' has the year 40000 (the years are 1 to 32767)\n"},
      {{"add", "1/1", fifty_one},
       1,
       "kalendro: add: the description has 51 characters (1 to 50 fit)\n"},
      {{"add", "1/1", ""}, 1, "kalendro: add: the description has 0 characters (1 to 50 fit)\n"},
      {{"add", "1/1", "5 \u20ac"},
       1,
       "kalendro: add: the description holds '\u20ac' (U+20AC), which the event file's "
       "character set lacks; --nearest stores it as '5 ?'\n"},
      {{"delete", "3", "--yes"}, 1, "kalendro: reminder.dat: no event has the number 3\n"},
      {{"delete", "2", "--yes"}, 1, "kalendro: reminder.dat: no event has the number 2\n"},
      {{"delete", "0", "--yes"}, 1, "kalendro: reminder.dat: no event has the number 0\n"},
      {{"delete", "1"},
       2,
       "kalendro: delete: not deleting without --yes when not asked on a terminal\n"
       "Try 'kalendro help delete' for more information.\n"},
      {{"list", "--format", "xml"},
       2,
       "kalendro: list: --format takes text, tsv or json, not 'xml'\n"
       "Try 'kalendro help list' for more information.\n"},
      {{"upcoming", "--format", "csv"},
       2,
       "kalendro: upcoming: --format takes text, tsv or json, not 'csv'\n"
       "Try 'kalendro help upcoming' for more information.\n"},
      {{"list", "--date", "12/25"},
       2,
       "kalendro: list: --date takes a date as YYYY-MM-DD, not '12/25'\n"
       "Try 'kalendro help list' for more information.\n"},
      {{"notify", "--format", "json"},
       2,
       "kalendro: notify: unknown option '--format'\n"
       "Try 'kalendro help notify' for more information.\n"},
      {{"notify", "--days", "367"},
       2,
       "kalendro: notify: --days takes a whole number from 0 to 366, not '367'\n"
       "Try 'kalendro help notify' for more information.\n"},
      {{"setup", "--check", "--yes"},
       2,
       "kalendro: setup: --check changes nothing: give --yes or --check, not both\n"
       "Try 'kalendro help setup' for more information.\n"},
      {{"setup", "now"},
       2,
       "kalendro: setup: too many arguments\n"
       "Try 'kalendro help setup' for more information.\n"},
  };
  // Event 2 is a month-0 record: it names no event.
  write_events({event_bytes(1, 1, 0, "one"), month0(2, "gone")});
  // Taken once, before the first case, so that a change made by any of them shows in the
  // comparison.
  const std::optional<Bytes> before = file();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Result got = run(c.args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.err, c.message);
    // A script that reads standard output must not take a message for a result.
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(file(), before);
  }
}

// The missing file is refused before the number is looked for, and looking for the file must not
// make it.
TEST_F(CommandTest, AMissingFileIsNotCreatedByADeleteThatFindsNothing) {
  const Result got = run({"delete", "1", "--yes"});
  EXPECT_EQ(got.status, 1);
  EXPECT_FALSE(file().has_value());
}

TEST_F(CommandTest, AReadOnlyFileIsReportedWithTheSystemsReason) {
  write_events({event_bytes(1, 1, 0, "one")});
  const std::optional<Bytes> before = file();
  FaultFileSystem read_only(ws.fs);
  // The refusal comes from the wrapper and not from the file's mode, as a mode would not stop a
  // test run by root.
  read_only.refuse_write_access(std::string(eventfile::kEventFileName), EACCES);
  const std::string message =
      "kalendro: reminder.dat: Path/File access error: Permission denied (the file is "
      "read-only)\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "1/2", "two"}, {"delete", "1", "--yes"}}) {
    SCOPED_TRACE(args.front());
    const Result got = run(args, &read_only);
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, message);
    EXPECT_EQ(file(), before);
  }
  EXPECT_EQ(run({"list"}, &read_only).status, 0) << "reading needs no write access";
}

// February 2 belongs between the two events, so the insertion is in the middle of the file. The
// failed write must leave the old bytes and not a half-made change.
TEST_F(CommandTest, AFullDiskIsReportedAndNoEventIsLost) {
  write_events({event_bytes(1, 1, 0, "one"), event_bytes(3, 3, 0, "three")});
  const std::optional<Bytes> before = file();
  FaultFileSystem full(ws.fs);
  full.fail_at(FaultFileSystem::Call::write, 1, ENOSPC);
  const Result got = run({"add", "2/2", "two"}, &full);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err, "kalendro: reminder.dat: Disk full: No space left on device\n");
  // Shows that the command did try to write, so the unchanged file is not due to an earlier
  // refusal.
  EXPECT_GE(full.calls_of(FaultFileSystem::Call::write), 1);
  EXPECT_EQ(file(), before);
}

// A full disk behind standard output is said; a reader that closed its pipe (head -1) is
// not, as it has what it wanted. Both end with status 1.
TEST_F(CommandTest, OutputThatCannotBeWrittenIsAFailure) {
  write_events({event_bytes(12, 21, 0, "today")});
  ::signal(SIGPIPE, SIG_IGN);  // a closed pipe is then EPIPE, as the program sees it too
  // Each command meets both failures, and the help text is among them because it goes to standard
  // output like the results do.
  for (const bool pipe_closed : {false, true}) {
    for (const char* command : {"list", "upcoming", "export", "--help"}) {
      SCOPED_TRACE(std::string(command) + (pipe_closed ? ", closed pipe" : ", full disk"));
      int output = -1;
      if (pipe_closed) {
        int ends[2];
        // With the reading end closed before anything is written, the first write fails at once,
        // and the test does not depend on timing.
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        output = ends[1];
      } else {
        // Opening this device succeeds and each write to it fails with ENOSPC, which gives a full
        // disk without filling one.
        output = ::open("/dev/full", O_WRONLY);
      }
      ASSERT_GE(output, 0);
      // Built by hand so that the descriptor above can be passed as standard output. The strings
      // must be writable and outlive the call, as argv points into them.
      std::string arg0 = "kalendro", arg1 = command;
      char* argv[] = {arg0.data(), arg1.data(), nullptr};
      Capture err;
      Environment env{ws.fs, clock, -1, output, err.descriptor(), false, {}, nullptr};
      EXPECT_EQ(run_command(parse_arguments(2, argv), env), 1);
      EXPECT_EQ(err.text(),
                pipe_closed ? "" : "kalendro: standard output: No space left on device\n");
      ::close(output);
    }
  }
  ::signal(SIGPIPE, SIG_DFL);
}

// add has done its work when the event is in the file: a status of 1 would have a script that
// retries add it twice, so only standard error hears that it could not be printed.
TEST_F(CommandTest, AddThatCannotPrintStillSucceeds) {
  ::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* name;
    const char* output;  // "pipe" for a pipe closed at its reading end, "" for no descriptor
    std::string err;
  };
  // Appears in all three cases, so the user learns that the event was stored. A closed pipe adds
  // no reason before it.
  const std::string said = "kalendro: add: added, but it could not be printed\n";
  const Case cases[] = {
      {"a full disk", "/dev/full", "kalendro: standard output: No space left on device\n" + said},
      {"a closed pipe", "pipe", said},
      {"a closed standard output", "", "kalendro: standard output: Bad file descriptor\n" + said},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_events({event_bytes(1, 1, 0, "one")});
    int output = -1;
    // Turns the case into a descriptor. The empty name leaves -1, on which a write fails with
    // EBADF, as it does when the program is started with its standard output closed.
    if (std::string(c.output) == "pipe") {
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ::close(ends[0]);
      output = ends[1];
    } else if (*c.output != '\0') {
      output = ::open(c.output, O_WRONLY);
      ASSERT_GE(output, 0);
    }
    std::string arg0 = "kalendro", arg1 = "add", arg2 = "2/2", arg3 = "two";
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), arg3.data(), nullptr};
    Capture err;
    Environment env{ws.fs, clock, -1, output, err.descriptor(), false, {}, nullptr};
    // The status is 0 although nothing could be printed.
    EXPECT_EQ(run_command(parse_arguments(4, argv), env), 0);
    EXPECT_EQ(err.text(), c.err);
    // The event is in the file once, at its place, and the one before it is untouched.
    EXPECT_EQ(file(), join({reserved_record_bytes(), event_bytes(1, 1, 0, "one"),
                            event_bytes(2, 2, 0, "two")}));
    if (output >= 0) ::close(output);
  }
  ::signal(SIGPIPE, SIG_DFL);
}

}  // namespace
}  // namespace commands
