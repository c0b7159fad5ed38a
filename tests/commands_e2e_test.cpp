// The real program with arguments: the commands against the screens they stand in for
// (the same bytes in reminder.dat), the exit statuses a script sees, and the terminal left
// alone by everything that is not the full screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/temp_directory.h"
#include "tests/e2e_support.h"

namespace {

using namespace test_support;

// Drives the program by two routes: run_screen feeds a whole script of menu keys as standard input
// and waits for the exit, while run_command passes arguments and yields the status, the text on
// the terminal and the separate output. Tests that compare the routes put the same starting file
// in place before each one and save the first result in between, since both change the same event
// file. Expected files are otherwise built from 56-byte records: record 1 is reserved, so event
// number n starts at byte 56 * n and a check of the first event skips 56 bytes.
const std::string kZeroRecord(56, '\0');

// Adds the keystroke route to the end-to-end fixture. Both helpers work on session_, so
// screen_shows reports on the program started last and belongs after the run it checks.
class CommandRun : public e2e::ProgramTest {
 protected:
  // The full screen on scripted keys, to its end; its exit status.
  int run_screen(const std::string& keys, long file_size_limit = -1) {
    // The keys are the program's entire standard input, so a script has to lead back to the menu
    // and end with its "4". One that stops earlier leaves the program reading at end of file,
    // which the run-time error test does on purpose.
    RunOptions options;
    options.stdin_mode = Stdin::file;
    options.stdin_bytes = keys;
    options.file_size_limit = file_size_limit;
    start_program(options);
    const auto status = session_.wait_exit(e2e::kTimeout);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns int. The screen dump shows where a script got stuck.
    EXPECT_TRUE(status.has_value() && status->exited) << session_.screen_dump();
    session_.settle();
    // With no exit status in time the result is -1, which equals none of the statuses the callers
    // expect (0, 61 and 62), so their own checks fail too.
    return status ? status->code : -1;
  }
  bool screen_shows(std::string_view text) const {
    // The emulator counts rows from 1. Each row is searched by itself, so a text that wraps onto
    // the next row is not found.
    for (int row = 1; row <= 25; ++row) {
      if (session_.row_text(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// The menu keys and entries of one visit of the add screen.
std::string add_keys(const std::string& month, const std::string& day, const std::string& year,
                     const std::string& description) {
  // The menu digit takes no Enter, each answer does, then "y" confirms and a last Enter leaves the
  // screen. December 25 without a year becomes "212\r25\r\rChristmas\ry\r\r"; the empty year is
  // stored as 0. The result ends at the menu, so calls can be strung together and closed with "4".
  return "2" + month + "\r" + day + "\r" + year + "\r" + description + "\ry\r\r";
}

// No expected bytes are written down here: the file the add screen leaves is the expectation for
// the command. Each case therefore runs twice from the same starting state.
TEST_F(CommandRun, AddGivesTheBytesOfTheAddScreen) {
  struct Event {
    std::string date;                     // for the command
    std::string utf8;                     // the description as typed in a shell
    // The same event split into the screen's separate questions. The description is in the file's
    // own character set, one byte a character, where `utf8` may need several: é is \xc3\xa9 in a
    // shell and \x82 here.
    std::string month, day, year, cp437;  // as typed on the add screen
  };
  struct Case {
    const char* name;
    // An empty string stands for no file at all, not for a file of length zero: the loop then
    // removes the file and writes none.
    std::string before;  // the file's bytes before, the same for both paths
    std::vector<Event> events;
  };
  // Exactly fills the description: 56 bytes less three 2-byte integers leaves 50, so nothing is
  // cut and no blank is added.
  const std::string fifty(50, 'z');
  const std::vector<Case> cases = {
      {"into a missing file", "", {{"12/25", "Christmas", "12", "25", "", "Christmas"}}},
      {"same date: the one added last first",
       "",
       {{"7/4", "first", "7", "4", "", "first"},
        {"07/04/1990", "second", "7", "4", "1990", "second"},
        {"1990-07-04", "third", "7", "4", "1990", "third"}}},
      {"order across months, February 29, a full description",
       "",
       {{"3/1", "March", "3", "1", "", "March"},
        {"2/29/2024", "leap", "2", "29", "2024", "leap"},
        {"1/31", fifty, "1", "31", "", fifty}}},
      {"code page 437 letters",
       "",
       {{"5/5", "Caf\u00e9 \u00bd \u00a3", "5", "5", "", "Caf\x82 \xab \x9c"}}},
      {"nothing goes after the first month-0 record",
       std::string(56, 'R') + record_bytes(1, 5, 0, "Jan") + record_bytes(0, 0, 0, "") +
           record_bytes(2, 1, 0, "after the end"),
       {{"12/1", "December", "12", "1", "", "December"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(event_path());
    if (!c.before.empty()) write_event_file(c.before);
    // The screen takes all of a case's events in one run, while the command is started once for
    // each. The order is the same, which matters for events on the same date.
    std::string keys;
    for (const Event& e : c.events) keys += add_keys(e.month, e.day, e.year, e.cp437);
    // Stops the test here on failure, because the bytes read next would be no valid expectation
    // for the command.
    ASSERT_EQ(run_screen(keys + "4"), 0);
    const std::string by_screen = event_file();

    std::filesystem::remove(event_path());
    if (!c.before.empty()) write_event_file(c.before);
    for (const Event& e : c.events) {
      const Outcome added = run_command({"add", e.date, e.utf8});
      EXPECT_EQ(added.status, 0) << added.screen;
    }
    EXPECT_EQ(event_file(), by_screen);
    // Equality alone would also hold if neither route had stored anything. The file must have
    // grown too, for example beyond the 224 bytes of the case with four records.
    EXPECT_GT(by_screen.size(), c.before.size());
  }
}

TEST_F(CommandRun, DeleteGivesTheBytesOfTheDeleteScreen) {
  // Every event has its own day and text, so removing a neighbour of the chosen event would show
  // in the bytes.
  std::string twenty;
  for (int day = 1; day <= 20; ++day)
    twenty += record_bytes(5, day, 0, "May " + std::to_string(day));
  const std::string reserved(56, 'R');
  struct Case {
    const char* name;
    std::string before;
    int number;
    // "32\ry\r\r" is menu choice 3, event 2 with Enter, "y" with Enter, and an Enter to leave. In
    // the last case a bare Enter comes before the number, to turn to the page that holds event 17.
    std::string screen_keys;  // from the menu's 3 to the screen's end
  };
  const std::vector<Case> cases = {
      {"one of three",
       reserved + record_bytes(1, 1, 0, "A") + record_bytes(2, 2, 0, "B") +
           record_bytes(3, 3, 0, "C") + kZeroRecord + kZeroRecord,
       2, "32\ry\r\r"},
      {"on a full first page", reserved + twenty + kZeroRecord, 3, "33\ry\r\r"},
      {"on the second page", reserved + twenty + kZeroRecord, 17, "3\r17\ry\r\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_event_file(c.before);
    ASSERT_EQ(run_screen(c.screen_keys + "4"), 0);
    const std::string by_screen = event_file();
    // Had the screen deleted nothing, a command that also did nothing would pass the comparison
    // below.
    ASSERT_NE(by_screen, c.before);

    write_event_file(c.before);
    // The number is the one typed on the screen, so both routes must count events alike, from 1
    // after the reserved record. --yes takes the place of the confirming "y".
    const Outcome deleted = run_command({"delete", std::to_string(c.number), "--yes"});
    EXPECT_EQ(deleted.status, 0) << deleted.screen;
    EXPECT_EQ(event_file(), by_screen);
  }
}

TEST_F(CommandRun, TheFullScreenExitsWithTheNumberOfItsRunTimeError) {
  {
    SCOPED_TRACE("normal end");
    EXPECT_EQ(run_screen("4"), 0);
  }
  {
    SCOPED_TRACE("Input past end of file");
    // The 2 opens the add screen and 12 answers the month; the input ends where the day would be
    // read. The status is the number of the BASIC error, 62 for this one and 61 for a full disk.
    EXPECT_EQ(run_screen("212\r"), 62);
    // The text searched for stops before the address itself, so the check does not depend on its
    // value.
    EXPECT_TRUE(screen_shows("Input past end of file in module KALENDRO at address "))
        << session_.screen_dump();
  }
  {
    SCOPED_TRACE("Disk full");
    const std::string before = std::string(56, 'R') + record_bytes(1, 1, 0, "one");
    write_event_file(before);
    // The limit is the file's present size, two records or 112 bytes, so there is no room for a
    // third. The old bytes must survive the failed addition.
    EXPECT_EQ(run_screen(add_keys("2", "2", "", "two") + "4", static_cast<long>(before.size())),
              61);
    EXPECT_TRUE(screen_shows("Disk full in module KALENDRO at address ")) << session_.screen_dump();
    EXPECT_EQ(event_file(), before);
  }
}

TEST_F(CommandRun, MistakesAndCommandsLeaveTheTerminalAlone) {
  // Written once for all cases: none of them changes it, and the delete without --yes is refused.
  write_event_file(std::string(56, 'R') + record_bytes(12, 25, 0, "Christmas"));
  struct Case {
    std::vector<std::string> args;
    int status;
    // Compared whole, so even one control sequence to clear the screen or move the cursor would
    // fail the case. Lines end in \r\n here but in a plain \n in `out`, which is collected apart
    // from the terminal.
    std::string terminal;  // all the bytes that reached the terminal
    std::string out;
  };
  // The upcoming cases pass --date so that the result does not depend on the day of the run. From
  // December 20 Christmas is 5 days off and is listed; from June 1 it is 207 days off, and an
  // empty answer still exits with 0.
  const std::vector<Case> cases = {
      {{"--verison"},
       2,
       "kalendro: unknown option '--verison'\r\nTry 'kalendro --help' for more information.\r\n",
       ""},
      {{"-x"},
       2,
       "kalendro: unknown option '-x'\r\nTry 'kalendro --help' for more information.\r\n",
       ""},
      {{"--list"},
       2,
       "kalendro: unknown option '--list'\r\nTry 'kalendro --help' for more information.\r\n",
       ""},
      {{"lsit"},
       2,
       "kalendro: unknown command 'lsit'\r\nTry 'kalendro --help' for more information.\r\n",
       ""},
      {{"list"}, 0, "", "   1  December 25         Christmas\n"},
      {{"upcoming", "--date", "2026-12-20"}, 0, "", "Fri 2026-12-25  in 5 days    Christmas\n"},
      {{"upcoming", "--date", "2026-06-01"}, 0, "", ""},
      {{"delete", "1"},
       2,
       "kalendro: delete: not deleting without --yes when not asked on a terminal\r\n"
       "Try 'kalendro help delete' for more information.\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Outcome got = run_command(c.args);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.screen, c.terminal);
    EXPECT_EQ(got.out, c.out);
  }
  const Outcome help = run_command({"-h"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix and leaves the
  // rest of the help text free to change.
  EXPECT_EQ(help.out.rfind("Usage: kalendro [-C DIR] [COMMAND [ARGUMENTS]]\n", 0), 0u);
  EXPECT_EQ(run_command({"help", "upcoming"}).out.rfind("Usage: kalendro upcoming", 0), 0u);
  EXPECT_EQ(run_command({"add", "--help"}).out.rfind("Usage: kalendro add", 0), 0u);
}

// The glyphs of the codes the screen acts on (bell, line feed, carriage return) are refused as
// characters the file cannot hold: stored, they would beep and break the list's rows.
TEST_F(CommandRun, AddRefusesTheGlyphsOfTheScreensControlCodes) {
  // Three characters are refused but the message names only the first. The suggestion covers the
  // whole text: the bullet has a near likeness in U+2219, while the note and the inverse circle
  // become question marks.
  const Outcome refused = run_command({"add", "12/25", "Bell\u2022Note\u266aLF\u25d9x"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.screen,
            "kalendro: add: the description holds '\u2022' (U+2022), which the event file's "
            "character set lacks; --nearest stores it as 'Bell\u2219Note?LF?x'\r\n");
  EXPECT_FALSE(std::filesystem::exists(event_path()));
  // Each glyph is tried alone, so that none is refused merely on account of another. In code page
  // 437 they stand for 13, 10, 9 and 31.
  for (const char* glyph : {"\u266a", "\u25d9", "\u25cb", "\u25bc"}) {
    SCOPED_TRACE(glyph);
    EXPECT_EQ(run_command({"add", "12/25", glyph}).status, 1);
    EXPECT_FALSE(std::filesystem::exists(event_path()));
  }
  // Their neighbours in the character set are text like any other.
  EXPECT_EQ(run_command({"add", "12/25", "\u25d8\u266b\u2190"}).status, 0);
  // The three glyphs are stored as codes 8, 14 and 27. They are control codes in ASCII as well, so
  // a filter that refused everything below 32 would fail here.
  EXPECT_EQ(event_file().substr(56), record_bytes(12, 25, 0, "\x08\x0e\x1b"));
}

// A name in another script is refused with the Latin text that would be stored; --nearest
// stores exactly that and says so. Text the file holds is stored as typed either way.
TEST_F(CommandRun, AddNearestStoresTheTransliterationTheRefusalShowed) {
  const Outcome refused = run_command({"add", "5/4", "\u674e\u96f7's birthday"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.screen,
            "kalendro: add: the description holds '\u674e' (U+674E), which the event file's "
            "character set lacks; --nearest stores it as 'Li Lei's birthday'\r\n");
  EXPECT_FALSE(std::filesystem::exists(event_path()));

  const Outcome stored = run_command({"add", "--nearest", "5/4", "\u674e\u96f7's birthday"});
  EXPECT_EQ(stored.status, 0) << stored.screen;
  EXPECT_EQ(stored.out, "added 1: May 4  Li Lei's birthday\n");
  EXPECT_NE(stored.screen.find("kalendro: add: stored the description as 'Li Lei's birthday'"),
            std::string::npos)
      << stored.screen;
  // The é exists in code page 437 as \x82, so --nearest has nothing to replace and must not claim
  // that it did.
  const Outcome held = run_command({"add", "--nearest", "5/4", "Jos\u00e9"});
  EXPECT_EQ(held.status, 0);
  EXPECT_EQ(held.screen.find("stored the description as"), std::string::npos) << held.screen;
  // Both events are on May 4 and the one added last comes first, so José precedes Li Lei. Record 1
  // is zeros because the program created this file itself.
  EXPECT_EQ(event_file(), std::string(56, '\0') + record_bytes(5, 4, 0, "Jos\x82") +
                              record_bytes(5, 4, 0, "Li Lei's birthday"));
}

// A name in another script is stored in Latin letters; --match finds it by the name as typed,
// in any case, and text that has no likeness in the file still matches nothing.
TEST_F(CommandRun, DeleteMatchFindsTheNameAsItWasStored) {
  struct Case {
    const char* name;
    const char* match;
    int status;
    const char* out;
  };
  // With March 7 before May 4, Aleksej is event 1 and Li Lei event 2, and the output shows which
  // one was hit. The last name matches neither event, which gives status 1 and no output.
  const Case cases[] = {
      {"Cyrillic as typed", "Алексей", 0, "deleted 1: March 7  Aleksej's birthday\n"},
      {"Cyrillic in capitals", "АЛЕКСЕЙ", 0, "deleted 1: March 7  Aleksej's birthday\n"},
      {"Chinese", "李雷", 0, "deleted 2: May 4  Li Lei's birthday\n"},
      {"the stored letters themselves", "aleksej", 0, "deleted 1: March 7  Aleksej's birthday\n"},
      {"another name", "Борис", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful case deletes an event, so both are stored afresh for each case to keep the
    // numbers in the table true.
    std::filesystem::remove(event_path());
    ASSERT_EQ(run_command({"add", "--nearest", "3/7", "Алексей's birthday"}).status, 0);
    ASSERT_EQ(run_command({"add", "--nearest", "5/4", "李雷's birthday"}).status, 0);
    const Outcome got = run_command({"delete", "--match", c.match, "--yes"});
    EXPECT_EQ(got.status, c.status) << got.screen;
    EXPECT_EQ(got.out, c.out);
  }
}

TEST_F(CommandRun, DirectoryOptionWorksForCommandsAndTheFullScreen) {
  std::filesystem::create_directory(directory_ / "dates");
  const Outcome added = run_command({"-C", "dates", "add", "3/7/1993", "Kalendro day"});
  EXPECT_EQ(added.status, 0) << added.screen;
  EXPECT_FALSE(std::filesystem::exists(event_path()));
  std::ifstream in(directory_ / "dates" / "reminder.dat", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Taken to the end of the file, this also shows that no second event follows.
  EXPECT_EQ(bytes.substr(56), record_bytes(3, 7, 1993, "Kalendro day"));

  RunOptions options;
  options.args = {"--directory", "dates"};
  options.stdin_mode = Stdin::file;
  options.stdin_bytes = add_keys("1", "2", "", "by the screen") + "4";
  start_program(options);
  expect_exit_zero();
  EXPECT_FALSE(std::filesystem::exists(event_path()));
  std::ifstream again(directory_ / "dates" / "reminder.dat", std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()};
  // The file now holds two events. January 2 sorts before March 7, so the screen's event is the
  // first and the comparison is limited to its 56 bytes.
  EXPECT_EQ(after.substr(56, 56), record_bytes(1, 2, 0, "by the screen"));

  const Outcome missing = run_command({"-C", "nowhere", "list"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.screen, "kalendro: nowhere: No such file or directory\r\n");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "nowhere")) << "a reader makes nothing";

  // Unlike list above, add creates the folders it needs and reports each one, the outer first.
  // Position 0 requires these notices to open the output but allows more text after them.
  const Outcome made = run_command({"-C", "new/dates", "add", "3/7/1993", "Kalendro day"});
  EXPECT_EQ(made.status, 0) << made.screen;
  EXPECT_EQ(made.screen.find("kalendro: created new\r\nkalendro: created new/dates\r\n"), 0u)
      << made.screen;
  EXPECT_TRUE(std::filesystem::exists(directory_ / "new" / "dates" / "reminder.dat"));
}

// Which folder's reminder.dat a command and the full screen change: -C, then KALENDRO_DIR
// (as given, or relative to where the program starts), then the current directory.
TEST_F(CommandRun, TheDataHomeIsTheOptionThenTheVariableThenTheCurrentDirectory) {
  struct Case {
    const char* name;
    std::vector<std::string> options;  // before the command
    std::vector<std::string> env;
    std::string folder;  // relative to the scratch directory, "" for itself
  };
  // Built at run time as an absolute path, since it contains the test's own scratch directory; the
  // next case gives the same folder by a relative name.
  const std::string variable = "KALENDRO_DIR=" + (directory_ / "variable").string();
  const std::vector<Case> cases = {
      {"neither: the current directory", {}, {}, ""},
      {"the variable", {}, {variable}, "variable"},
      {"the variable, relative", {}, {"KALENDRO_DIR=variable"}, "variable"},
      {"an empty variable counts as none", {}, {"KALENDRO_DIR="}, ""},
      {"the option before the variable", {"-C", "option"}, {variable}, "option"},
      {"the option alone", {"--directory=option"}, {}, "option"},
  };
  const auto file_in = [&](const std::string& folder) {
    return read_file((directory_ / folder / "reminder.dat").string());
  };
  for (const bool screen : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(screen ? "full screen, " : "command, ") + c.name);
      // Both folders exist and are empty before each run. If the one not chosen were missing,
      // finding no file in it would prove little.
      for (const char* folder : {"variable", "option"}) {
        std::filesystem::remove_all(directory_ / folder);
        std::filesystem::create_directory(directory_ / folder);
      }
      std::filesystem::remove(event_path());
      RunOptions options;
      options.env = c.env;
      options.args = c.options;
      if (screen) {
        options.stdin_mode = Stdin::file;
        options.stdin_bytes = add_keys("1", "2", "", "here") + "4";
        start_program(options);
        expect_exit_zero();
      } else {
        // The option belongs before the command name, so the arguments become, for example, -C
        // option add 1/2 here.
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"add", "1/2", "here"});
        const Outcome added = run_command(args, options);
        EXPECT_EQ(added.status, 0) << added.screen;
        EXPECT_EQ(added.out, "added 1: January 2  here\n");
      }
      // All three places are checked, not just the expected one, so a file written to two folders
      // would be noticed. The empty name appended to directory_ still means the scratch directory
      // itself.
      for (const std::string folder : {"", "variable", "option"}) {
        const std::optional<std::string> bytes = file_in(folder);
        if (folder == c.folder) {
          // Must stop the test when there is no file, because the next line dereferences the
          // optional.
          ASSERT_TRUE(bytes.has_value()) << "no file in '" << folder << "'";
          EXPECT_EQ(bytes->substr(56, 56), record_bytes(1, 2, 0, "here"));
        } else {
          EXPECT_FALSE(bytes.has_value()) << "a file in '" << folder << "'";
        }
      }
    }
  }
  // A folder that is not there is never created, nor the current directory used instead.
  RunOptions nowhere;
  nowhere.env = {"KALENDRO_DIR=nowhere"};
  nowhere.stdin_mode = Stdin::file;
  // The keys would add an event if the program went on regardless, which gives meaning to the
  // checks that neither the folder nor a file in the current directory appeared.
  nowhere.stdin_bytes = add_keys("1", "2", "", "here") + "4";
  const Outcome screen = run_command({}, nowhere);
  EXPECT_EQ(screen.status, 1);
  EXPECT_EQ(screen.screen, "kalendro: nowhere: No such file or directory\r\n");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "nowhere"));
  EXPECT_FALSE(std::filesystem::exists(event_path()));
}

// The README's recipes, run where the contacts are while the events are elsewhere.
TEST_F(CommandRun, NamesTypedAfterACommandAreTakenWhereTheShellStands) {
  // Uses the header and the \r\n line ends that export writes, so the file that comes back out can
  // be compared with this text byte for byte.
  const std::string csv = "month,day,year,description\r\n3,7,1990,Anna\r\n";
  // The temporary stream is closed at the end of this statement, so the contents are on file
  // before the program is started.
  std::ofstream(directory_ / "contacts.csv", std::ios::binary) << csv;
  for (const bool by_option : {true, false}) {
    SCOPED_TRACE(by_option ? "-C dates" : "KALENDRO_DIR=dates");
    std::filesystem::remove_all(directory_ / "dates");
    std::filesystem::create_directory(directory_ / "dates");
    std::filesystem::remove(directory_ / "out.csv");
    RunOptions options;
    if (!by_option) options.env = {"KALENDRO_DIR=dates"};
    // Sends the same arguments by either way of naming the folder: -C dates is put in front of the
    // command, or the environment in `options` carries it.
    const auto run = [&](std::vector<std::string> args) {
      if (by_option) args.insert(args.begin(), {"-C", "dates"});
      return run_command(std::move(args), options);
    };
    const Outcome dry = run({"import", "--dry-run", "contacts.csv"});
    EXPECT_EQ(dry.status, 0) << dry.screen;
    EXPECT_NE(dry.out.find("Anna"), std::string::npos) << dry.out;
    const Outcome imported = run({"import", "contacts.csv"});
    EXPECT_EQ(imported.status, 0) << imported.screen;
    // The notice that the file was created also shows that the dry run before it left no event
    // file behind.
    EXPECT_NE(imported.screen.find("kalendro: created dates/reminder.dat\r\n"), std::string::npos)
        << imported.screen;
    const Outcome exported = run({"export", "--format", "csv", "--output", "out.csv"});
    EXPECT_EQ(exported.status, 0) << exported.screen;
    EXPECT_EQ(read_file((directory_ / "out.csv").string()), csv);
    EXPECT_FALSE(std::filesystem::exists(directory_ / "dates" / "out.csv"));
    EXPECT_FALSE(std::filesystem::exists(event_path()));
    // The event file reached from the shell's side is still the event file.
    const std::string events = read_file((directory_ / "dates" / "reminder.dat").string()).value();
    // Taken from the starting directory, this path leads to the very file being exported. The
    // export must refuse it, or the events would be replaced by their own CSV text.
    const Outcome over = run({"export", "--format", "csv", "--output", "dates/reminder.dat"});
    EXPECT_EQ(over.status, 1) << over.screen;
    EXPECT_EQ(read_file((directory_ / "dates" / "reminder.dat").string()), events);
  }
}

TEST_F(CommandRun, AMissingEventFileIsAFailureThatSaysWhereItLooked) {
  std::filesystem::create_directory(directory_ / "empty");
  for (const char* command : {"upcoming", "list", "export"}) {
    SCOPED_TRACE(command);
    const Outcome got = run_command({"-C", "empty", command});
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.screen,
              "kalendro: no reminder.dat in empty (name the folder of the events with -C DIR or "
              "KALENDRO_DIR)\r\n");
  }
  // With no folder named, the message gives the full path of the current directory, where the
  // cases above repeat the name as typed.
  const Outcome here = run_command({"delete", "1", "--yes"});
  EXPECT_EQ(here.status, 1);
  EXPECT_EQ(here.screen, "kalendro: no reminder.dat in " + directory_.string() +
                             " (name the folder of the events with -C DIR or KALENDRO_DIR)\r\n");
  EXPECT_FALSE(std::filesystem::exists(event_path()));
}

TEST_F(CommandRun, DeleteOnATerminalShowsTheEventAndAsks) {
  const std::string before = std::string(56, 'R') + record_bytes(3, 7, 1990, "Anna");
  write_event_file(before);
  RunOptions options;
  options.args = {"delete", "1"};
  start_program(options);
  // The answer is sent only once the question is on the screen. The event's line is checked after
  // this wait, as it stands in the row above the question.
  wait_for(2, 1, "Delete this event (y/N)? ");
  // The text is exactly 30 characters long; the cut drops the blanks that fill the rest of the
  // row.
  EXPECT_EQ(session_.row_text(1).substr(0, 30), "   1  March 7  1990       Anna");
  session_.send("n\r");
  expect_exit_zero();
  EXPECT_EQ(event_file(), before);

  // The refusal left the file as it was, so the second run starts from the same event and needs no
  // new file.
  start_program(options);
  wait_for(2, 1, "Delete this event (y/N)? ");
  session_.send("y\r");
  expect_exit_zero();
  // The deleted record is overwritten with zeros and the file keeps its length of 112 bytes.
  EXPECT_EQ(event_file(), std::string(56, 'R') + kZeroRecord);
}

TEST_F(CommandRun, AReadOnlyFileIsRefusedWithItsReasonAndKept) {
  // Root is needed to give the file to another user and to start the program as that user. Run as
  // root, the program would not be stopped by the permission bits at all.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an ordinary user";
  const std::string why = run_as(65534);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string before = std::string(56, 'R') + record_bytes(1, 1, 0, "one");
  write_event_file(before);
  // The folder is open to everyone, so creating or renaming files in it is allowed and the refusal
  // can come only from the file's own mode. The user even owns the file, but 0444 takes away the
  // right to write.
  ASSERT_EQ(::chmod(directory_.c_str(), 0777), 0);
  ASSERT_EQ(::chown(event_path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(event_path().c_str(), 0444), 0);
  RunOptions options;
  options.user = 65534;
  const Outcome added = run_command({"add", "2/2", "two"}, options);
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(added.screen,
            "kalendro: reminder.dat: Path/File access error: Permission denied (the file is "
            "read-only)\r\n");
  EXPECT_EQ(event_file(), before);
  // Reading needs no write permission, so the same user can still list the events.
  const Outcome listed = run_command({"list"}, options);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "   1  January 1           one\n");
}

}  // namespace
