/*
 * Runs the export and import commands in a scratch workspace and checks exit status, standard
 * output, standard error and the bytes of the event file. A test writes events or input files,
 * calls run() and then looks at the folder for changed or leftover files. To test failures, it
 * passes run() a file system that fails a chosen call, or one that records the calls so that crash
 * states can be rebuilt from them. Line numbers in the expected messages follow from the CRLF
 * lines that the text-building helpers emit, so adding a line to a helper shifts them.
 */
#include "commands/exchange.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/quote.h"
#include "commands/command_test_support.h"
#include "eventfile/links.h"
#include "eventfile/record_file.h"
#include "interchange/import.h"
#include "testing/crash_states.h"
#include "testing/fault_file_system.h"

namespace commands {
namespace {

using Call = FaultFileSystem::Call;

std::string vcard(const std::string& name, const std::string& birthday) {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nBDAY:" + birthday + "\r\nEND:VCARD\r\n";
}

// Three birthdays (one without a year, one name CP437 lacks a letter of, one too long for a
// description) and a birthday without a month and day.
const std::string kContacts = vcard("Anna Berg", "1990-03-07") + vcard("Łukasz Nowak", "--1130") +
                              vcard("Maximilian Alexander von Hohenberg-Wittelsbach", "19620101") +
                              vcard("Year Only", "1975");

// Adds input files to the base fixture's workspace; ws, run(), file() and the clock come from
// CommandTest.
class ExchangeTest : public CommandTest {
 protected:
  // Returns the full path, because import names an input in its messages just as it was given on
  // the command line. A file of the same name is overwritten, which lets a loop reuse one name for
  // its cases.
  std::string put(const std::string& name, std::string_view bytes) {
    write_file(ws.dir.file(name), bytes);
    return ws.dir.file(name);
  }
};

// Cuts the alarms out of the second export and compares the rest with the first, so an alarm
// option that altered anything else in the calendar would show up. The stamps agree because both
// exports take their time from the fixture's clock.
TEST_F(ExchangeTest, ExportGivesEachEventTheAlarmAskedFor) {
  write_events({event_bytes(3, 7, 1990, "Anna"), event_bytes(5, 1, 0, "May Day")});
  const Result plain = run({"export"});
  EXPECT_EQ(plain.out.find("VALARM"), std::string::npos);

  const Result alarmed = run({"export", "--alarm", "-15h"});
  EXPECT_EQ(alarmed.status, 0) << alarmed.err;
  std::string without = alarmed.out;
  const std::string alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15H\r\n";
  std::size_t alarms = 0;
  // The search starts again from the front each time, which ends because the block found has just
  // been erased. The 12 is the length of "END:VALARM" (10) plus CRLF (2), so the whole block goes,
  // its last line end included.
  for (std::size_t at; (at = without.find(alarm)) != std::string::npos; ++alarms) {
    without.erase(at, without.find("END:VALARM\r\n", at) + 12 - at);
  }
  EXPECT_EQ(alarms, 2u) << alarmed.out;
  EXPECT_EQ(without, plain.out) << "the alarm is all that differs";

  // A number without a unit is a usage error, status 2, and is refused before any calendar text
  // reaches standard output.
  const Result bad = run({"export", "--alarm", "9"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
}

TEST_F(ExchangeTest, ExportWritesEachFormatAndNamesWhatItLeavesOut) {
  // The third record has month 0, so it is no event: it is neither exported nor named in a warning
  // nor counted as left out. That is why the total below is 1 although two of the four records are
  // missing from the output.
  write_events({event_bytes(3, 7, 1990, "Anna, \"Ann\""), event_bytes(4, 31, 0, "Bad day"),
                event_bytes(0, 0, 0, ""), event_bytes(2, 29, 0, "Leap")});
  clock.set_now(1'800'000'000);  // 2027-01-15 08:00:00 UTC
  const std::string warnings =
      "kalendro: reminder.dat: event 2, 4/31 \"Bad day\": April has no day 31; left out\n"
      "kalendro: reminder.dat: 1 event left out of the export\n";

  const Result csv = run({"export", "--format", "csv"});
  EXPECT_EQ(csv.status, 0) << "left out is a warning, not a failure";
  // Quotes within a description are doubled and the field is quoted for its comma. A year of 0 in
  // the record becomes an empty field here and null in the JSON below.
  EXPECT_EQ(csv.out,
            "month,day,year,description\r\n3,7,1990,\"Anna, \"\"Ann\"\"\"\r\n2,29,,Leap\r\n");
  EXPECT_EQ(csv.err, warnings);

  const Result ics = run({"export"});
  EXPECT_EQ(ics.status, 0);
  EXPECT_EQ(ics.err, warnings);
  EXPECT_TRUE(ics.out.starts_with("BEGIN:VCALENDAR\r\n"));
  // Two separate counts, so that an event without a stamp, or with a stamp from another time,
  // makes them differ.
  std::size_t events = 0, stamps = 0;
  for (std::size_t at = 0; (at = ics.out.find("BEGIN:VEVENT", at)) != std::string::npos; ++at) {
    ++events;
  }
  for (std::size_t at = 0;
       (at = ics.out.find("DTSTAMP:20270115T080000Z\r\n", at)) != std::string::npos; ++at) {
    ++stamps;
  }
  EXPECT_EQ(events, 2u);
  EXPECT_EQ(stamps, 2u) << "the export time is the clock's";
  EXPECT_EQ(ics.out.find("Bad day"), std::string::npos);

  const Result json = run({"export", "-f", "json"});
  EXPECT_EQ(json.status, 0);
  const auto parsed = nlohmann::json::parse(json.out);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["description"], "Anna, \"Ann\"");
  EXPECT_EQ(parsed[1]["year"], nullptr);
}

// Kalendro reminds of an event every year from now; a calendar shows it only from its first
// year, so the iCalendar exports say which events start after this year (2026 here).
TEST_F(ExchangeTest, CalendarExportsNameTheEventsThatStartInALaterYear) {
  // The years stand on both sides of the limit: 2026 is this year and gives no warning, 2027 is
  // the first that does. Year 0 means that the event has no year, so there is nothing to warn of.
  write_events({event_bytes(7, 20, 2099, "Moon base"), event_bytes(12, 31, 2026, "this year"),
                event_bytes(1, 1, 2027, "next year"), event_bytes(5, 5, 0, "no year")});
  const std::string warnings =
      "kalendro: reminder.dat: event 1, 7/20/2099 \"Moon base\": calendars show it from 2099\n"
      "kalendro: reminder.dat: event 3, 1/1/2027 \"next year\": calendars show it from 2027\n";
  const Result ics = run({"export"});
  EXPECT_EQ(ics.status, 0);
  EXPECT_EQ(ics.err, warnings);
  EXPECT_NE(ics.out.find("SUMMARY:Moon base\r\n"), std::string::npos) << "written all the same";
  // Only the start of standard error is compared, which leaves room for what the vdir export says
  // about the folder afterwards.
  const Result vdir = run({"export", "--format", "vdir", "--output", ws.dir.file("cal")});
  EXPECT_EQ(vdir.status, 0);
  EXPECT_TRUE(vdir.err.starts_with(warnings)) << vdir.err;
  EXPECT_EQ(run({"export", "--format", "csv"}).err, "") << "CSV carries the year as it is";
}

// A file of more records than one read takes, with events left out in every block and
// month-0 records between them: each format names the same events by their numbers, and
// writes all the others.
TEST_F(ExchangeTest, AnExportOfManyBlocksNamesEveryEventItLeavesOut) {
  // Two full blocks and a part of a third, so that numbering has to carry on over two block
  // boundaries and into a short last read.
  constexpr int kRecords = 2 * eventfile::kDefaultBlockRecords + 100;
  std::vector<Bytes> records;
  std::string warnings;
  int events = 0;
  int left_out = 0;
  for (int i = 0; i < kRecords; ++i) {
    // An event's number is its place in the file counted from 1, with month-0 records counted too.
    // The record at i = 3 is blank and uses up number 4, so the event after it is number 5.
    const int number = i + 1;
    // This case comes first, so an index that also fits the next one becomes a blank record and
    // must not be expected in the warnings. It adds to neither events nor left_out.
    if (i % 1500 == 3) {
      records.push_back(event_bytes(0, 0, 0, ""));
    } else if (i % 1000 == 999 || i == eventfile::kDefaultBlockRecords - 1 ||
               i == eventfile::kDefaultBlockRecords) {
      // The text has quotes of its own, as in bad "1000" for i = 999, so the expected warning has
      // to pass it through base::quoted before putting the outer quotes round it.
      const std::string text = "bad \"" + std::to_string(number) + "\"";
      records.push_back(event_bytes(4, 31, 0, text));
      warnings += "kalendro: reminder.dat: event " + std::to_string(number) + ", 4/31 \"" +
                  base::quoted(text) + "\": April has no day 31; left out\n";
      ++events;
      ++left_out;
    } else {
      // Multiplying before dividing spreads the months evenly and in rising order: i is below
      // kRecords, so the quotient runs from 0 to 11 and the month from 1 to 12. Days stay within 1
      // to 28, which exist in each month, so none of these events is left out.
      records.push_back(event_bytes(1 + i * 12 / kRecords, 1 + i % 28, 0, "ok"));
      ++events;
    }
  }
  write_events(records);
  warnings +=
      "kalendro: reminder.dat: " + std::to_string(left_out) + " events left out of the export\n";
  // Counts matches that do not overlap, since the search goes on behind the one just found. The
  // text looked for must not be empty, or the position would never move on.
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) {
      ++n;
    }
    return n;
  };
  // Month-0 records were never added to events, so this is the number of "ok" events alone.
  const std::size_t written = static_cast<std::size_t>(events - left_out);
  const Result ics = run({"export"});
  EXPECT_EQ(ics.err, warnings);
  EXPECT_EQ(count(ics.out, "BEGIN:VEVENT\r\n"), written);
  const Result csv = run({"export", "--format", "csv"});
  EXPECT_EQ(csv.err, warnings);
  // The description is the last column, so ",ok" followed by CRLF matches once for each row
  // written and never the heading.
  EXPECT_EQ(count(csv.out, ",ok\r\n"), written);
  const Result json = run({"export", "--format", "json"});
  EXPECT_EQ(json.err, warnings);
  EXPECT_EQ(nlohmann::json::parse(json.out).size(), written);
  // The three outputs are joined for one search: the text of an event left out must not turn up in
  // any format.
  EXPECT_EQ(count(ics.out + csv.out + json.out, "bad"), 0u);
}

TEST_F(ExchangeTest, AVdirExportNamesWhatItLeavesOutBeforeWhatBecameOfTheFolder) {
  // The blank record in second place shows that it keeps its number: the event after it is
  // reported as event 3, yet the total says 2 left out.
  write_events({event_bytes(4, 31, 0, "Bad day"), event_bytes(0, 0, 0, ""),
                event_bytes(1, 1, 10000, "five digits"), event_bytes(3, 7, 1990, "Anna")});
  // A plain file stands where the folder should be, so the export fails with status 1 after the
  // events have been looked through. The warnings must still come first and complete.
  write_file(ws.dir.file("cal"), "not a folder");
  const Result got = run({"export", "--format", "vdir", "--output", ws.dir.file("cal")});
  EXPECT_EQ(got.status, 1);
  const std::string warnings =
      "kalendro: reminder.dat: event 1, 4/31 \"Bad day\": April has no day 31; left out\n"
      "kalendro: reminder.dat: event 3, 1/1/10000 \"five digits\": iCalendar has no year 10000; "
      "left out\n"
      "kalendro: reminder.dat: 2 events left out of the export\n";
  EXPECT_TRUE(got.err.starts_with(warnings)) << got.err;
  EXPECT_GT(got.err.size(), warnings.size()) << "and then why the folder would not do";
}

// The output names are relative and end up in the workspace's folder. Three cases are covered: a
// new file, an existing one with a mode of its own, and a symlink whose target lies in another
// folder.
TEST_F(ExchangeTest, ExportIntoAFileReplacesItWholeKeepingModeAndLinks) {
  write_events({event_bytes(12, 25, 0, "Christmas")});
  const std::string expected = "month,day,year,description\r\n12,25,,Christmas\r\n";

  const Result fresh = run({"export", "-f", "csv", "-o", "new.csv"});
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(fresh.out, "") << "nothing on standard output";
  EXPECT_EQ(read_file(ws.dir.file("new.csv")), expected);

  put("old.csv", "old contents");
  ASSERT_EQ(::chmod(ws.dir.file("old.csv").c_str(), 0640), 0);
  std::filesystem::create_directory(ws.dir.file("sub"));
  put("sub/target.csv", "old target");
  // The target is relative to the link's own folder. The new text must end up in sub/target.csv,
  // with the link still a link; a rename onto the link itself would replace it and leave the
  // target old.
  std::filesystem::create_symlink("sub/target.csv", ws.dir.file("link.csv"));
  EXPECT_EQ(run({"export", "-f", "csv", "-o", "old.csv"}).status, 0);
  EXPECT_EQ(run({"export", "-f", "csv", "--output", "link.csv"}).status, 0);

  EXPECT_EQ(read_file(ws.dir.file("old.csv")), expected);
  struct stat st {};
  ASSERT_EQ(::stat(ws.dir.file("old.csv").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission bits,
  // including set-id and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(ws.dir.file("link.csv")));
  EXPECT_EQ(read_file(ws.dir.file("sub/target.csv")), expected);
  // The complete list of names shows that no scratch file stays behind, neither here nor, in the
  // next check, beside the link's target.
  EXPECT_EQ(names_in(ws.dir.path()),
            (std::vector<std::string>{"link.csv", "new.csv", "old.csv", "reminder.dat", "sub"}));
  EXPECT_EQ(names_in(ws.dir.file("sub")), std::vector<std::string>{"target.csv"});
}

TEST_F(ExchangeTest, ExportRefusesToReplaceWhatIsNoPlainFile) {
  write_events({event_bytes(12, 25, 0, "Christmas")});
  // A pipe without a reader: a plain blocking open for writing would wait for ever, so the test
  // could hang if the export opened it before looking at what it is.
  ASSERT_EQ(::mkfifo(ws.dir.file("pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(ws.dir.file("sub"));
  // The link leads to a device, so the kind of its target decides. The message still gives the
  // name that the user typed, not the target's.
  std::filesystem::create_symlink("/dev/stdout", ws.dir.file("out"));
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1", "pipe", "sub", "out"}) {
    SCOPED_TRACE(name);
    const Result got = run({"export", "-o", name});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err,
              std::string("kalendro: ")
                  .append(name)
                  .append(": not a plain file (leave out --output to write to standard output)\n"));
    EXPECT_EQ(got.out, "");
  }
  EXPECT_EQ(names_in(ws.dir.path()),
            (std::vector<std::string>{"out", "pipe", "reminder.dat", "sub"}));
}

TEST_F(ExchangeTest, AFailedExportLeavesTheOldFileAndNoNewOne) {
  write_events({event_bytes(12, 25, 0, "Christmas")});
  struct Case {
    const char* name;
    Call call;
    int error;
    std::string message;
  };
  // The words in brackets tell which step failed: a failed write and a failed sync both count as
  // writing, a failed rename as putting the file in place.
  const Case cases[] = {
      {"disk full", Call::write, ENOSPC, "out.csv: No space left on device (writing)\n"},
      {"sync fails", Call::sync, EIO, "out.csv: Input/output error (writing)\n"},
      {"rename refused", Call::rename, EACCES,
       "out.csv: Permission denied (putting it in place)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("out.csv", "old contents");
    // A new wrapper for each case starts its call counts at zero, so the fault falls on the first
    // call of that kind and the old file is put back by the line above.
    FaultFileSystem fs(ws.fs);
    fs.fail_at(c.call, 1, c.error);
    const Result got = run({"export", "-f", "csv", "-o", "out.csv"}, &fs);
    // Without this check the case would prove nothing if the export stopped making this call, or
    // made it past the wrapper.
    EXPECT_GE(fs.calls_of(c.call), 1) << "the fault was reached";
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kalendro: " + c.message);
    EXPECT_EQ(read_file(ws.dir.file("out.csv")), "old contents");
    EXPECT_EQ(names_in(ws.dir.path()), (std::vector<std::string>{"out.csv", "reminder.dat"}));
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
  FaultFileSystem no_room(ws.fs);
  // Only names that are scratch names of out.csv are refused, so the failure comes at making the
  // new file, before a byte is written, and the old file stays readable.
  no_room.refuse_write_access(
      [](std::string_view name) { return eventfile::is_scratch_name("out.csv", name); }, EDQUOT);
  const Result got = run({"export", "-f", "csv", "-o", "out.csv"}, &no_room);
  EXPECT_EQ(got.err, "kalendro: out.csv: Disk quota exceeded (making a file beside it)\n");
  EXPECT_EQ(read_file(ws.dir.file("out.csv")), "old contents");
}

// The export's text never takes the events' place, under whatever name the event file is
// reached, nor that of a scratch file of it.
TEST_F(ExchangeTest, AnExportIsNeverWrittenOverTheEventFile) {
  struct Case {
    const char* name;
    std::string output;
    // Cases that give two values get true. With false the event file, and so the link's target, is
    // absent during the export.
    bool events_exist = true;
  };
  const Case cases[] = {
      {"its name", "reminder.dat"},
      {"its name in another spelling of the folder", "./sub/../reminder.dat"},
      {"its name while it does not exist", "reminder.dat", false},
      {"a hard link", "other.dat"},
      {"a symlink", "link.dat"},
      {"a symlink to its name while it does not exist", "link.dat", false},
      {"a scratch file's name", ".reminder.dat.kalendro-Ab12Cd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The workspace's folder stays: the file system seam holds it open.
    for (const std::string& name : names_in(ws.dir.path())) {
      std::filesystem::remove_all(ws.dir.file(name));
    }
    // The spelling "./sub/../reminder.dat" can be resolved only if sub exists, and the clearing
    // above has removed it.
    std::filesystem::create_directories(ws.dir.file("sub"));
    if (c.events_exist) {
      write_events({event_bytes(12, 25, 0, "Christmas")});
      // The second name must be made after write_events, so that it belongs to the same file as
      // reminder.dat. Comparing names alone would not show that other.dat is the event file.
      ASSERT_EQ(::link(ws.event_path().c_str(), ws.dir.file("other.dat").c_str()), 0);
    }
    std::filesystem::create_symlink("reminder.dat", ws.dir.file("link.dat"));
    // Taken after the setup, so that the comparisons at the end see only what the export did.
    // While there is no event file, before is empty, and the later check then also shows that none
    // was made.
    const std::vector<std::string> names = names_in(ws.dir.path());
    const std::optional<Bytes> before = file();
    const Result got = run({"export", "-f", "csv", "-o", c.output});
    EXPECT_EQ(got.status, 1);
    if (c.events_exist) {
      EXPECT_EQ(got.err, "kalendro: " + c.output +
                             ": the event file or one of its scratch files; the export needs "
                             "another name\n");
    } else {
      // No events to export: that is said first, and nothing is written either.
      EXPECT_EQ(got.err.rfind("kalendro: no reminder.dat in ", 0), 0u) << got.err;
    }
    EXPECT_EQ(file(), before);
    EXPECT_EQ(names_in(ws.dir.path()), names);
  }
}

// In a folder that others may write, a link that another user planted could lead the export
// into any file the user may write: it is not followed, and nothing is made through it.
TEST_F(ExchangeTest, AnExportDoesNotFollowAnotherUsersLink) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  write_events({event_bytes(12, 25, 0, "Christmas")});
  ASSERT_EQ(::chmod(ws.dir.path().c_str(), 0777), 0);
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "a link to a file of the user's" : "a dangling link");
    // Both are cleared for the next round. Removing out.csv removes the link and not its target,
    // and a name that does not exist is no error.
    std::filesystem::remove(ws.dir.file("precious.txt"));
    std::filesystem::remove(ws.dir.file("out.csv"));
    if (target_exists) put("precious.txt", "keep me");
    std::filesystem::create_symlink("precious.txt", ws.dir.file("out.csv"));
    // lchown changes the link itself. A plain chown would follow it, giving away precious.txt in
    // the first round and failing on the dangling link in the second.
    ASSERT_EQ(::lchown(ws.dir.file("out.csv").c_str(), 65534, 65534), 0);
    const Result got = run({"export", "-f", "csv", "-o", "out.csv"});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kalendro: out.csv: a symlink of another user, not followed\n");
    // In the second round the file must still be missing: an empty precious.txt would mean that
    // the export had been created through the link.
    EXPECT_EQ(read_file(ws.dir.file("precious.txt")),
              target_exists ? std::optional<std::string>("keep me") : std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(ws.dir.file("out.csv")));
  }
}

// Of the four cards the one with only a year is skipped and three are added. The Ł becomes L,
// which counts as one changed description. The longest text would have 57 characters and is cut to
// 50, ending in "'s b".
TEST_F(ExchangeTest, ImportAddsAsTheAddCommandWouldAndTwiceAddsNothing) {
  const std::string contacts = put("contacts.vcf", kContacts);
  const Result first = run({"import", contacts});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "kalendro: " + contacts +
                           ": 3 added, 0 already there, 1 skipped; descriptions: 1 changed, 1 cut\n"
                           "kalendro: created " +
                           ws.event_path() + "\n");

  // The same events added one by one, the last first, give the same bytes.
  Workspace by_hand;
  // These are the texts as import stores them, already converted and cut, so that equal bytes show
  // both commands to build the same records.
  for (const auto& [date, text] : std::vector<std::pair<std::string, std::string>>{
           {"1/1/1962", "Maximilian Alexander von Hohenberg-Wittelsbach's b"},
           {"11/30", "Lukasz Nowak's birthday"},
           {"3/7/1990", "Anna Berg's birthday"}}) {
    // Passing the other workspace's file system makes the command work on that folder instead of
    // the fixture's.
    ASSERT_EQ(run({"add", date, text}, &by_hand.fs).status, 0);
  }
  const std::optional<Bytes> imported = file();
  EXPECT_EQ(imported, read_file_bytes(by_hand.event_path()));

  // Duplicates are recognised after conversion, since even the changed and the cut description
  // match the stored ones. The two are still counted as changed and cut, and no "created" line
  // appears as the file exists.
  const Result second = run({"import", contacts});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err,
            "kalendro: " + contacts +
                ": 0 added, 3 already there, 1 skipped; descriptions: 1 changed, 1 cut\n");
  EXPECT_EQ(file(), imported);
  EXPECT_EQ(names_in(ws.dir.path()), (std::vector<std::string>{"contacts.vcf", "reminder.dat"}));
}

TEST_F(ExchangeTest, DryRunPrintsWhatWouldBeAddedAndChangesNothing) {
  const std::string contacts = put("contacts.vcf", kContacts);
  // A missing event file is no failure for a dry run; it must succeed without making one.
  const Result empty = run({"import", "--dry-run", contacts});
  EXPECT_EQ(empty.status, 0);
  EXPECT_FALSE(file().has_value()) << "no event file made";

  // Stored in the form that import gives it, with "'s birthday" added to the name, so Anna's card
  // counts as already there and is missing from the list printed.
  write_events({event_bytes(3, 7, 1990, "Anna Berg's birthday")});
  const std::optional<Bytes> before = file();
  const Result got = run({"import", "-n", contacts});
  EXPECT_EQ(got.status, 0);
  // The list is in date order, not in the order of the cards, where Maximilian comes third. Its
  // text goes to standard output and the summary to standard error, so the two can be used apart.
  EXPECT_EQ(got.out,
            "January 1  1962    Maximilian Alexander von Hohenberg-Wittelsbach's b\n"
            "November 30        Lukasz Nowak's birthday\n");
  EXPECT_EQ(got.err,
            "kalendro: " + contacts +
                ": 2 to add, 1 already there, 1 skipped; descriptions: 1 changed, 1 cut\n");
  EXPECT_EQ(file(), before);
  EXPECT_EQ(names_in(ws.dir.path()), (std::vector<std::string>{"contacts.vcf", "reminder.dat"}));
}

// Several inputs: each one's additions, date by date, the earlier input's first, and what
// an earlier input adds is already there for the later ones.
TEST_F(ExchangeTest, DryRunListsTheAdditionsOfEveryInputByDate) {
  write_events({event_bytes(5, 5, 0, "Bo's birthday")});
  // Anna is new and Bo is in the event file already: 1 to add, 1 already there.
  const std::string a = put("a.vcf", vcard("Anna", "1990-03-07") + vcard("Bo", "--0505"));
  // Cy and Di are new, while Anna is there through the first input although nothing has been
  // written: 2 to add, 1 already there. In the list Cy follows Anna on March 7, as the earlier
  // input goes first within a date.
  const std::string b = put(
      "b.vcf", vcard("Cy", "2001-03-07") + vcard("Anna", "1990-03-07") + vcard("Di", "1985-01-02"));
  const std::optional<Bytes> before = file();
  const Result got = run({"import", "--dry-run", a, b});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out,
            "January 2  1985    Di's birthday\n"
            "March 7  1990      Anna's birthday\n"
            "March 7  2001      Cy's birthday\n");
  EXPECT_EQ(got.err, "kalendro: " + a + ": 1 to add, 1 already there, 0 skipped\n" +
                         "kalendro: " + b + ": 2 to add, 1 already there, 0 skipped\n");
  EXPECT_EQ(file(), before);
}

TEST_F(ExchangeTest, SeveralInputsAndStandardInputGoInTogether) {
  const std::string none = put("none.vcf", vcard("Year Only", "1975"));
  // A run that finds nothing to add succeeds without creating the event file.
  const Result nothing = run({"import", none});
  EXPECT_EQ(nothing.status, 0);
  EXPECT_EQ(nothing.err, "kalendro: " + none + ": 0 added, 0 already there, 1 skipped\n");
  EXPECT_FALSE(file().has_value()) << "no empty event file left behind";

  const std::string a = put("a.vcf", vcard("Anna", "1990-03-07"));
  const std::string b = put("b.vcf", vcard("Anna", "1990-03-07") + vcard("Bo", "--0505"));
  // The first event repeats yearly and is taken. The second happens once, so it is skipped, and
  // the summary gives no reason in brackets and no warning for it.
  give_input(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:1\r\n"
      "DTSTAMP:20200101T000000Z\r\nDTSTART;VALUE=DATE:20001224\r\nRRULE:FREQ=YEARLY\r\n"
      "SUMMARY:Eve\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:2\r\nDTSTAMP:20200101T000000Z\r\n"
      "DTSTART:20200601T090000Z\r\nSUMMARY:Once\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // The "-" is taken in its place among the arguments, so the line for standard input stands
  // between those of the two files. Anna in b is already there because a brought her.
  const Result got = run({"import", a, "-", b});
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.err, "kalendro: " + a + ": 1 added, 0 already there, 0 skipped\n" +
                         "kalendro: standard input: 1 added, 0 already there, 1 skipped\n" +
                         "kalendro: " + b + ": 1 added, 1 already there, 0 skipped\n" +
                         "kalendro: created " + ws.event_path() + "\n");
  // The last two columns are the days to go and the years since the event's year. Today is
  // 2026-12-21 here, so December 24 is 3 days off and 2026 - 2000 = 26; after that the next March
  // 7 is in 2027, 76 days off, and 2027 - 1990 = 37. Without a year the last column is empty.
  EXPECT_EQ(run({"list", "--format", "tsv"}).out,
            "1\t3\t7\t1990\tMarch 7  1990\tAnna's birthday\t2027-03-07\t76\t37\n"
            "2\t5\t5\t\tMay 5\tBo's birthday\t2027-05-05\t135\t\n"
            "3\t12\t24\t2000\tDecember 24  2000\tEve\t2026-12-24\t3\t26\n");
}

// The lines must end in CRLF themselves, as END:VEVENT is put directly behind them.
std::string ics_event(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

std::string calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

TEST_F(ExchangeTest, ImportSkipsWhatItCannotKeepAndCountsEveryReason) {
  // Has no line end, so that a case can go on with more rule parts (";COUNT=3") or begin a new
  // property with CRLF.
  const std::string yearly = "DTSTART;VALUE=DATE:19900310\r\nRRULE:FREQ=YEARLY";
  const std::string cal = put(
      "cal.ics", calendar(ics_event("kept", yearly + "\r\nEXDATE;VALUE=DATE:20200310,20210310\r\n"
                                                     "SUMMARY:kept\r\n") +
                          ics_event("kept", yearly + "\r\nSUMMARY:a copy\r\n") +
                          ics_event("lunar", yearly + ";RSCALE=CHINESE\r\nSUMMARY:lunar\r\n") +
                          ics_event("off", yearly + "\r\nSTATUS:CANCELLED\r\nSUMMARY:off\r\n") +
                          ics_event("over", yearly + ";COUNT=3\r\nSUMMARY:over\r\n") +
                          ics_event("later", yearly + ";UNTIL=20300101\r\nSUMMARY:later\r\n") +
                          ics_event("bad", "DTSTART;VALUE=DATE:10310\r\nRRULE:FREQ=YEARLY\r\n")));
  const std::string cards =
      put("cards.vcf", vcard("Jo", "1980-01-02") + vcard("Max", "1980-02-30"));
  const Result got = run({"import", cal, cards});
  EXPECT_EQ(got.status, 0);
  std::string expected;
  // Warnings come in line order before their input's summary, and one input is finished before the
  // next. The lunar, ended and cancelled events are only counted, so there are 3 warnings: the
  // copy, the rule and the bad date.
  for (const std::string& line :
       {cal + ":11: \"a copy\" left out: its UID is that of line 4",
        cal + ":39: a rule that ends later; Kalendro repeats it every year for ever",
        cal + ":44: Can't parse as DATE value in DTSTART property",
        cal + ": 2 added, 0 already there, 4 skipped (1 unreadable, 1 in another calendar, "
              "1 ended, 1 cancelled), 2 exceptions dropped, 1 repeat left out; 3 warnings",
        cards + ":9: February has no day 30",
        cards + ": 1 added, 0 already there, 1 skipped (1 unreadable); 1 warning",
        "created " + ws.event_path()}) {
    expected += "kalendro: " + line + "\n";
  }
  EXPECT_EQ(got.err, expected);
  EXPECT_EQ(run({"list", "--format", "tsv"}).out,
            "1\t1\t2\t1980\tJanuary 2  1980\tJo's birthday\t2027-01-02\t12\t47\n"
            "2\t3\t10\t1990\tMarch 10  1990\tkept\t2027-03-10\t79\t37\n"
            "3\t3\t10\t1990\tMarch 10  1990\tlater\t2027-03-10\t79\t37\n");

  // The event file is removed so that its absence afterwards shows that Jo's good card was not
  // imported either. Under --strict the first warning becomes the error and no summary follows.
  std::filesystem::remove(ws.event_path());
  const Result strict = run({"import", "--strict", cards});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err, "kalendro: " + cards + ":9: February has no day 30\n");
  EXPECT_FALSE(file());
}

TEST_F(ExchangeTest, CopiesOfAnEventInOneFileOrInSeveralGiveOneEvent) {
  const std::string one = calendar(
      ics_event("u1", "DTSTART;VALUE=DATE:19850412\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Ann\r\n"));
  // The same UID with another summary: the UID alone makes it a copy, and the first text met is
  // the one kept.
  const std::string changed = calendar(ics_event(
      "u1", "DTSTART;VALUE=DATE:19850412\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Ann, renamed\r\n"));
  const std::string whole = put("whole.ics", one + changed + one);
  const Result concatenated = run({"import", whole});
  EXPECT_EQ(concatenated.err,
            "kalendro: " + whole + ":14: \"Ann, renamed\" left out: its UID is that of line 4\n" +
                "kalendro: " + whole + ":24: \"Ann\" left out: its UID is that of line 4\n" +
                "kalendro: " + whole +
                ": 1 added, 0 already there, 0 skipped, 2 repeats left out; 2 warnings\n" +
                "kalendro: created " + ws.event_path() + "\n");
  const std::optional<Bytes> from_one_file = file();

  std::filesystem::remove(ws.event_path());
  const Result separate =
      run({"import", put("a.ics", one), put("b.ics", changed), put("c.ics", one)});
  EXPECT_EQ(separate.status, 0);
  EXPECT_EQ(file(), from_one_file);
}

TEST_F(ExchangeTest, StrictBadInputIsOneLineNamingFileAndLineAndImportsNothing) {
  write_events({event_bytes(1, 1, 0, "New year")});
  const std::optional<Bytes> before = file();
  // Given before the bad input on the command line, so it has been parsed without error by the
  // time the bad one fails.
  const std::string good = put("good.vcf", vcard("Anna", "1990-03-07"));
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // after "kalendro: FILE"
  };
  const Case cases[] = {
      {"no format at all", "hello\n", ":1: not an iCalendar, vCard or Kalendro CSV or JSON file"},
      {"empty", "", ":1: not an iCalendar, vCard or Kalendro CSV or JSON file"},
      {"a date that does not exist", vcard("A", "1985-02-30"), ":4: February has no day 30"},
      {"a broken line", "BEGIN:VCARD\r\nVERSION:3.0\r\nno colon\r\nEND:VCARD\r\n",
       ":3: a line without a colon"},
      {"a card never closed", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\n",
       ":1: BEGIN:VCARD without END:VCARD"},
      {"invalid UTF-8", vcard("A\xff", "--0101"), ":3: invalid UTF-8"},
      {"a NUL byte", vcard(std::string("A\0B", 3), "--0101"), ":3: NUL byte; not a text file"},
      {"a month that does not exist", "month,day,year,description\r\n13,1,,x\r\n",
       ":2: there is no month 13"},
      {"a line one byte too long",
       "BEGIN:VCARD\r\nNOTE:" + std::string(interchange::kMaxLineBytes - 4, 'a') +
           "\r\nEND:VCARD\r\n",
       ":2: a content line longer than 16 MiB (the most one line may hold); its card is left "
       "out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bad = put("bad", c.bytes);
    const Result got = run({"import", "--strict", good, bad});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kalendro: " + bad + c.message + "\n");
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(file(), before) << "not even the good file's event";
  }
  // Run without --strict: an input that cannot be opened fails the whole import in either mode.
  const Result missing = run({"import", good, ws.dir.file("missing.vcf")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "kalendro: " + ws.dir.file("missing.vcf") + ": No such file or directory\n");
  give_input("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2020");
  const Result cut_short = run({"import", "-"});
  EXPECT_EQ(cut_short.status, 1);
  EXPECT_EQ(cut_short.err, "kalendro: standard input:2: BEGIN:VEVENT without END:VEVENT\n");
  EXPECT_EQ(file(), before);
}

// An input that fails while it is read is named with the system's reason, and nothing is
// imported from any input.
TEST_F(ExchangeTest, AnInputThatCannotBeReadIsReportedAndNothingIsImported) {
  const std::string a = put("a.vcf", vcard("Anna", "1990-03-07"));
  const std::string b = put("b.vcf", vcard("Cy", "2001-12-01"));
  write_events({event_bytes(1, 1, 0, "New year")});
  const std::optional<Bytes> before = file();
  // Each input takes two reads: its bytes, then the end.
  for (const int k : {1, 3}) {
    SCOPED_TRACE(k == 1 ? "the first input" : "the second input");
    FaultFileSystem fs(ws.fs);
    // Read 1 is the first of a, reads 1 and 2 finish it, and read 3 is the first of b.
    fs.fail_at(Call::read, k, EIO);
    const Result got = run({"import", a, b}, &fs);
    // The exact count shows that no read follows the failed one, so the run stops there.
    EXPECT_EQ(fs.calls_of(Call::read), k) << "the inputs are read through the seam";
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, "kalendro: " + (k == 1 ? a : b) + ": Input/output error\n");
    EXPECT_EQ(file(), before);
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
  }
}

// An input is read in pieces as it is parsed: a read that fails after the first pieces names
// the input, and nothing of what was read before is imported. Every piece is read from where
// the last one ended, so the events come in whole and in order.
TEST_F(ExchangeTest, AnInputIsReadInPiecesAndAFailureAfterTheFirstIsReported) {
  // More than three pieces long, so that the third read still falls inside the cards and not at
  // the end of the input. The names differ by number, so no card is a duplicate of another, and
  // cards is the total expected below.
  std::string many;
  int cards = 0;
  for (; many.size() < 3 * interchange::kChunkBytes; ++cards) {
    many += vcard("P" + std::to_string(cards), "--0101");
  }
  const std::string big = put("big.vcf", many);
  write_events({event_bytes(1, 1, 0, "New year")});
  const std::optional<Bytes> before = file();
  FaultFileSystem fs(ws.fs);
  fs.fail_at(Call::read, 3, EIO);
  const Result failed = run({"import", big}, &fs);
  EXPECT_EQ(fs.calls_of(Call::read), 3) << "two pieces read before the failure";
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "kalendro: " + big + ": Input/output error\n");
  EXPECT_EQ(file(), before);
  EXPECT_EQ(fs.open_descriptors(), 0);

  // The same input without the fault. The full count shows that no card was lost or read twice
  // where one piece ends and the next begins.
  const Result read = run({"import", "--dry-run", big});
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.err, "kalendro: " + big + ": " + std::to_string(cards) +
                          " to add, 0 already there, 0 skipped\n");
}

// A machine stopped anywhere in an import of two inputs leaves the old file or the whole
// import, never one input's events alone, and the inputs and the user's temp.dat as they were.
TEST_F(ExchangeTest, AnImportOfSeveralInputsIsOneReplacementInEveryCrashState) {
  put("a.vcf", vcard("Anna", "1990-03-07") + vcard("Bo", "--0505"));
  put("b.vcf", vcard("Cy", "2001-12-01"));
  put("temp.dat", "notes\n");
  write_events({event_bytes(1, 1, 0, "New year"), event_bytes(6, 1, 0, "June")});
  const std::string before = *read_file(ws.event_path());
  // A first run, without recording, gives the bytes expected of a whole import. The old contents
  // are then put back, and only after that is the starting image taken, since the recorded calls
  // have to apply to it.
  ASSERT_EQ(run({"import", "a.vcf", "b.vcf"}).status, 0);
  const std::string after = *read_file(ws.event_path());
  write_file(ws.event_path(), before);
  const DirectoryImage initial = image_of_directory(ws.dir.path());
  CrashRecorder recorder(ws.fs, initial);
  ASSERT_EQ(run({"import", "a.vcf", "b.vcf"}, &recorder).status, 0);
  std::int64_t points = 0, states = 0, other = 0, touched = 0, not_durable = 0;
  const int last = recorder.recorded();
  // Both ends are included: point 0 is before the first recorded operation, the last one after the
  // whole import.
  for (int point = 0; point <= last; ++point) {
    ++points;
    states += recorder.for_each_crash_state(point, [&](const DirectoryImage& state) {
      const auto events = state.find("reminder.dat");
      // A state without the event file counts as empty text, which matches neither the old nor the
      // new bytes and so is reported as a fault by the next check.
      const std::string image = events == state.end() ? "" : events->second;
      if (image != before && image != after) ++other;
      // Once the command has returned, the old file is no longer an accepted outcome: success
      // means that the import survives a crash.
      if (point == last && image != after) ++not_durable;
      for (const char* name : {"a.vcf", "b.vcf", "temp.dat"}) {
        const auto kept = state.find(name);
        if (kept == state.end() || kept->second != initial.at(name)) ++touched;
      }
    });
  }
  // Guards against a recorder that saw next to nothing, in which case the zero counts below would
  // prove little.
  EXPECT_GT(points, 2);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(not_durable, 0);
  std::cout << "import of two inputs: " << points << " crash points, " << states
            << " crash states\n";
}

// Every file operation of an import of two inputs made to fail in turn: the file is the old
// one or the whole import, never the first input alone.
TEST_F(ExchangeTest, AFailureAnywhereLeavesTheFileAsItWas) {
  const std::string a = put("a.vcf", vcard("Anna", "1990-03-07") + vcard("Bo", "--0505"));
  const std::string b = put("b.vcf", vcard("Cy", "2001-12-01"));
  write_events({event_bytes(1, 1, 0, "New year"), event_bytes(6, 1, 0, "June")});
  const std::optional<Bytes> before = file();
  ASSERT_EQ(run({"import", a, b}).status, 0);
  const std::optional<Bytes> after = file();
  // If both were equal, the comparisons below could not tell a failed import from a finished one.
  ASSERT_NE(after, before);

  for (const Call call :
       {Call::open, Call::status, Call::link_status, Call::lock, Call::read, Call::write,
        Call::sync, Call::set_owner_and_mode, Call::rename, Call::sync_directory, Call::close}) {
    SCOPED_TRACE(call_name(call));
    int reached = 0;
    // Has no fixed end: k rises until the import makes fewer than k calls of this kind. That run
    // met no fault, so it must succeed with the whole import, and the loop stops.
    for (int k = 1;; ++k) {
      SCOPED_TRACE("call " + std::to_string(k) + " of its kind");
      // Each run starts from the old bytes, as an earlier one may have left the new file in place.
      write_file(ws.event_path(), *before);
      FaultFileSystem fs(ws.fs);
      fs.fail_at(call, k, EIO);
      const Result got = run({"import", a, b}, &fs);
      if (fs.calls_of(call) < k) {
        EXPECT_EQ(got.status, 0);
        EXPECT_EQ(file(), after);
        break;
      }
      ++reached;
      // When a call fails after the rename, the new file is already in place, though the command
      // still reports failure with status 1. A failed rename is counted as a call too, so for that
      // kind a count of 1 does not mean that the file was replaced.
      const bool renamed = fs.calls_of(Call::rename) == 1 && call != Call::rename;
      EXPECT_EQ(file(), renamed ? after : before);
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(fs.open_descriptors(), 0);
      EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
    }
    // A kind of call that the import never makes would leave the loop at k = 1 without testing a
    // failure.
    EXPECT_GT(reached, 0) << "the import makes this call";
  }
}

}  // namespace
}  // namespace commands
