/*
 * Runs the delete screen on queued keys and compares what it drew, and the bytes it left in the
 * event file, with what is expected. A test writes the event file and queues its keys first,
 * because the fake keyboard cannot wait for more; the visit then runs to its end or is stopped
 * where it asks for a key that was not queued. Number n on the screen names record n + 1 of the
 * file, a shift on which the typed numbers and expected files rest. Two tests put another file
 * system beneath the screen, one to pose as a very long file and one to let a second process
 * change the file in mid-visit.
 */
#include "screens/delete_screen.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "eventfile/deletion.h"
#include "eventfile/file_system.h"
#include "eventfile/insertion.h"
#include "screens/screen_test_support.h"

namespace screens {
namespace {

// The second of these events has day 0 and no year, so this one file serves both layouts of the
// confirmation form.
const std::string kThreeEvents = testing::three_events();

using testing::first_record;
using testing::numbered_event;
using testing::numbered_events;
using testing::record_bytes;
using testing::screen_literal;
using testing::zero_record;

constexpr std::string_view kTypeNumber =
    "Type the record number of an event to delete, then hit enter";
// The two blanks at the end count: with them the prompt is 57 characters long, and the cursor
// tests depend on that length.
constexpr std::string_view kNumberPrompt =
    "(If you do not wish to delete an event, just hit enter)  ";

// Arguments are month, day, year and description. Year 0 means no year, and the screen then shows
// the month and day alone.
const std::string kEventA = record_bytes(2, 14, 0, "Event A");
const std::string kEventB = record_bytes(5, 1, 1970, "Event B");
// Two events and the month-0 record that ends them: compaction leaves this as it is.
const std::string kTwoEventsEnded = first_record() + kEventA + kEventB + zero_record();

// A record with only its month cleared, as removing an event leaves the last one.
std::string month_cleared(std::string record) {
  // The month takes the first two bytes, so clearing both gives 0 in either byte order. Day, year
  // and description stay as they were, which tells such a record from a wholly zero one. The
  // string is a copy, so the caller's record is unchanged.
  record[0] = record[1] = '\0';
  return record;
}

class DeleteScreenTest : public testing::ScreenTest {
 protected:
  // Stops the visit at the first key request that finds the queue empty, leaving the screen as the
  // user would see it then. A later call starts a new visit from the first page; it does not
  // resume the stopped one.
  void delete_to_wait() {
    run_to_key_wait([&] { delete_events(con_, files_); });
  }
  // Builds a whole 80-column list row: the number from column 1, the date from column 7 and the
  // description from column 28.
  static std::string numbered_line(std::string_view number, std::string_view date,
                                   std::string_view description) {
    std::string line(number);
    // Here resize cuts as well as pads, just as the screen lets the next column overwrite a wide
    // one: a number longer than six characters loses its end.
    line.resize(6, ' ');
    line += date;
    line.resize(27, ' ');
    line += description;
    line.resize(80, ' ');
    return line;
  }
};

// Three events do not fill a page, so the prompt comes without the line that announces more
// events.
TEST_F(DeleteScreenTest, ThreeEventsNumberedFromOneThenThePauseAtOnce) {
  write_event_file(kThreeEvents);
  delete_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
Record #     Date             Event comment                                     |
                                                                                |
 1    January 5  1990      New Year walk                                        |
 2    March 0              Day zero, no year                                    |
 3    December 31  1999    Party                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
         Type the record number of an event to delete, then hit enter           |
            (If you do not wish to delete an event, just hit enter)             |
                                                                                |
)"));
  EXPECT_EQ(fake_.screen.row(), 24);
  // The prompt starts in column 13 and is 57 characters long, so the answer is typed from column
  // 13 + 57 = 70.
  EXPECT_EQ(fake_.screen.column(), 70);
}

// Fifteen events fill rows 5 to 19. The sixteenth is what makes the line in row 21 appear, so the
// screen must know of it before the pause.
TEST_F(DeleteScreenTest, SixteenEventsAnnounceMoreAfterTheFifteenth) {
  write_event_file(numbered_events(16));
  delete_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
Record #     Date             Event comment                                     |
                                                                                |
 1    January 1  1991      Event 1                                              |
 2    January 2  1992      Event 2                                              |
 3    January 3  1993      Event 3                                              |
 4    January 4  1994      Event 4                                              |
 5    January 5  1995      Event 5                                              |
 6    January 6  1996      Event 6                                              |
 7    January 7  1997      Event 7                                              |
 8    January 8  1998      Event 8                                              |
 9    January 9  1999      Event 9                                              |
 10   January 10  2000     Event 10                                             |
 11   January 11  2001     Event 11                                             |
 12   January 12  2002     Event 12                                             |
 13   January 13  2003     Event 13                                             |
 14   January 14  2004     Event 14                                             |
 15   January 15  2005     Event 15                                             |
                                                                                |
                       (more events, hit enter to view)                         |
                                                                                |
         Type the record number of an event to delete, then hit enter           |
            (If you do not wish to delete an event, just hit enter)             |
                                                                                |
)"));

  // The next call begins a new visit: this Enter answers its first pause, and the run stops at the
  // second one.
  type("\r");
  delete_to_wait();
  EXPECT_EQ(row(3).substr(0, 43), "Record #     Date             Event comment");
  // Numbering goes on across pages, while the rows start again at 5.
  EXPECT_EQ(row(5), numbered_line(" 16 ", "January 16  2006 ", "Event 16"));
  // Blank rows here show that the first page was cleared and not just written over.
  for (int n = 6; n <= 22; ++n) EXPECT_EQ(row(n), std::string(80, ' ')) << "row " << n;
  EXPECT_EQ(at(23, 10, kTypeNumber), kTypeNumber);
  EXPECT_EQ(at(24, 13, kNumberPrompt), kNumberPrompt);
}

// The boundary case: the page is exactly full but nothing follows, so row 21 must stay empty.
TEST_F(DeleteScreenTest, FifteenEventsPauseWithoutAnnouncingMore) {
  write_event_file(numbered_events(15));
  delete_to_wait();
  EXPECT_EQ(row(19), numbered_line(" 15 ", "January 15  2005 ", "Event 15"));
  EXPECT_EQ(row(20), std::string(80, ' '));
  EXPECT_EQ(row(21), std::string(80, ' '));
  EXPECT_EQ(at(23, 10, kTypeNumber), kTypeNumber);

  type("\r");
  delete_events(con_, files_);  // nothing more to list: back to the menu at once
  // A visit that deletes nothing can still write: the list had no month-0 record at its end, and
  // the compaction added one.
  EXPECT_EQ(event_file(), numbered_events(15) + zero_record());
}

TEST_F(DeleteScreenTest, DescriptionStartsInColumn28EvenAfterAWideDate) {
  write_event_file(first_record() + record_bytes(9, -32768, -32768, "Widest date"));
  delete_to_wait();
  // Both fields hold the least 16-bit value. Number and date would take 6 + 23 = 29 columns, so
  // the cut at 27 drops the last blank and the final 8 of the year, and the description still
  // starts in column 28.
  EXPECT_EQ(row(5), numbered_line(" 1 ", "September-32768 -32768 ", "Widest date"));
}

TEST_F(DeleteScreenTest, AfterAFullPageEndedByAnEmptyRecordTheListGoesOnBelowThePause) {
  // No new page: the event after the empty record (number 17) follows the first pause's
  // lines, and the second pause is drawn over it.
  write_event_file(numbered_events(15) + zero_record() + numbered_event(16));
  // Answers the first pause; the second finds no key, and the run stops there.
  type("\r");
  delete_to_wait();
  // A full page has its prompt in rows 23 and 24. Finding it in rows 21 and 22 shows that the
  // screen scrolled up by two rows.
  EXPECT_EQ(at(21, 10, kTypeNumber), kTypeNumber);
  EXPECT_EQ(at(22, 13, kNumberPrompt), kNumberPrompt);
  // The empty record is not shown but uses up number 16. Of the row for 17 just nine characters
  // are left, six for the number and three of the month, because the second prompt starts in
  // column 10.
  EXPECT_EQ(row(23).substr(0, 9), " 17   Jan");
  EXPECT_EQ(at(23, 10, kTypeNumber), kTypeNumber);
  EXPECT_EQ(at(24, 13, kNumberPrompt), kNumberPrompt);
}

TEST_F(DeleteScreenTest, ConfirmationWithAYearAndTheEventDeleted) {
  write_event_file(kThreeEvents);
  // The first Enter ends the number and the second ends the answer. No key is left for the closing
  // wait, so the form is still on the screen.
  type("1\ry\r");
  delete_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
                                                                                |
                                                                                |
                          |   Deleting event   |                                |
                                                                                |
                                                                                |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                             January  5  1990                                   |
                                                                                |
                                                                                |
              New Year walk                                                     |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                                                                                |
                                                                                |
                           Delete this event (y/n)? y                           |
                                                                                |
                                EVENT DELETED                                   |
                                                                                |
                            Hit enter to continue                               |
                                                                                |
)"));
  // The closing line starts in column 29 and has 21 characters, which puts the cursor in column
  // 50.
  EXPECT_EQ(fake_.screen.column(), 50);
}

// Without a year the description stands in row 13 instead of 14, and what follows it moves up too,
// so the closing wait is in row 23 instead of 24.
TEST_F(DeleteScreenTest, ConfirmationWithoutAYearIsOneRowHigher) {
  write_event_file(kThreeEvents);
  type("2\rn\r");
  delete_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
                                                                                |
                                                                                |
                          |   Deleting event   |                                |
                                                                                |
                                                                                |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                             March  0                                           |
                                                                                |
              Day zero, no year                                                 |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                                                                                |
                                                                                |
                           Delete this event (y/n)? n                           |
                                                                                |
                              EVENT NOT DELETED                                 |
                                                                                |
                            Hit enter to continue                               |
                                                                                |
                                                                                |
)"));
  EXPECT_EQ(fake_.screen.row(), 23);
  EXPECT_EQ(fake_.screen.column(), 50);
}

TEST_F(DeleteScreenTest, ANumberThatNamesNoRecordIsRefusedAndAskedAgain) {
  write_event_file(kTwoEventsEnded);
  // The file has four records, so the numbers run from 1 to 3; 4 would name a fifth record. Number
  // 3 would be accepted although its record has month 0.
  type("4\r");
  delete_to_wait();
  // The first prompt has scrolled from row 24 to row 22 with the typed 4 still in column 70: 12 +
  // 57 + 1 + 10 makes the full 80 columns.
  EXPECT_EQ(row(22),
            std::string(12, ' ') + std::string(kNumberPrompt) + "4" + std::string(10, ' '));
  EXPECT_EQ(at(23, 1, kNoSuchEvent), kNoSuchEvent);
  EXPECT_EQ(row(24), std::string(kNumberPrompt) + std::string(23, ' '));
  EXPECT_EQ(fake_.screen.row(), 24);
  // The repeated prompt starts in column 1 and not in column 13, so the answer begins in column 1
  // + 57 = 58.
  EXPECT_EQ(fake_.screen.column(), 58);
}

TEST_F(DeleteScreenTest, AFileLongerThanAFloatCountsEndsAndRefusesNumbersPastTheCount) {
  // 2^24 + 4 records: past 2^24 a float record number no longer grows by 1.
  constexpr std::int64_t kRecords = 16777220;
  // A record takes 56 bytes, hence the length. The records put in below are the ones this test
  // needs to hold events.
  testing::LongEventFile long_file(file_system_, kRecords * 56, 2 * kRecords);
  long_file.put_record(2, kEventA);
  // This record has number 16777214, the last one the listing shows. The record after it would be
  // 16777215, the number typed below.
  long_file.put_record(16777215, record_bytes(12, 30, 0, "Last one counted"));
  long_file.put_record(16777216, record_bytes(12, 31, 0, "Beyond the count"));
  eventfile::Files files(long_file, open_files_);
  // Number 16777215 would name record 16777216, which the listing never reaches.
  type("16777215\r\r");
  // That this call returns is part of the test: 16777216 + 1 rounds back to 16777216 in a float,
  // so a loop that counted on in floats until the end of the file would not finish.
  delete_events(con_, files);
  // The number was refused and the second Enter declined the repeated prompt. An empty queue shows
  // that both were read, and no further key was asked for.
  EXPECT_EQ(fake_.keyboard.waiting(), 0u);
  EXPECT_EQ(at(21, 1, kNoSuchEvent), kNoSuchEvent);
  EXPECT_EQ(at(22, 1, kNumberPrompt), kNumberPrompt);
  // Eight digits take the exponent form, cut short where the date begins.
  EXPECT_EQ(row(23), numbered_line(" 1.677", "December 30 ", "Last one counted"));
  EXPECT_EQ(row(24), std::string(80, ' ')) << "the record past the count is not listed";
  // Neither the refused number nor the end of the listing changed the file.
  EXPECT_EQ(long_file.writes(), 0);
  EXPECT_TRUE(open_files_.empty());
}

TEST_F(DeleteScreenTest, FileAfterEachAction) {
  // The keys must be exactly those the visit reads. With one too few the fake keyboard refuses to
  // wait, and one too many is still queued at the end.
  struct Case {
    const char* name;
    std::string before;
    std::string keys;
    std::string after;
  };
  // The events after the third each move up one record. The file keeps its length of 21 records,
  // so the last place still holds event 20, with its month cleared.
  std::string third_removed = first_record() + numbered_event(1) + numbered_event(2);
  for (int i = 4; i <= 20; ++i) third_removed += numbered_event(i);
  third_removed += month_cleared(numbered_event(20));
  // Here the compaction does run, and it leaves a wholly zero record where the one above keeps the
  // old day, year and text.
  const std::string sixteenth_removed = numbered_events(15) + zero_record();

  // The keys also tell a refusal from a plain exit. After 4, 1.5 or 1e30 the prompt comes again
  // and needs another Enter, while -2 ends the visit just as an empty answer does. An accepted
  // number takes two more Enters, one after the answer and one at the closing wait. The 38-byte
  // tails are shorter than a record, so no number can name them.
  const Case cases[] = {
      // The record after event 3 holds an event, so the file is not compacted.
      {"event 3 of 20", numbered_events(20), "3\ry\r\r", third_removed},
      {"the only event", first_record() + kEventA, "1\ry\r\r", first_record() + zero_record()},
      {"Y deletes too", kTwoEventsEnded, "1\rY\r\r", first_record() + kEventB + zero_record()},
      {"n keeps it", kTwoEventsEnded, "2\rn\r\r", kTwoEventsEnded},
      {"Enter keeps it", kTwoEventsEnded, "2\r\r\r", kTwoEventsEnded},
      {"yes keeps it", kTwoEventsEnded, "2\ryes\r\r", kTwoEventsEnded},
      {"nothing typed", kTwoEventsEnded, "\r", kTwoEventsEnded},
      {"negative number", kTwoEventsEnded, "-2\r", kTwoEventsEnded},
      {"past the last record", kTwoEventsEnded, "4\r\r", kTwoEventsEnded},
      {"not a whole number", kTwoEventsEnded, "1.5\r\r", kTwoEventsEnded},
      {"far too large", kTwoEventsEnded, "1e30\r\r", kTwoEventsEnded},
      {"a part record has no number", first_record() + kEventA + std::string(38, '\0'), "2\r\r",
       first_record() + kEventA + zero_record()},
      // The part record's month is not 0: no pause, and no compaction either.
      {"a trailing part of an event", first_record() + kEventA + kEventB.substr(0, 38), "",
       first_record() + kEventA + kEventB.substr(0, 38)},
      {"refused, then a good one", kTwoEventsEnded, "9\r2\ry\r\r",
       first_record() + kEventA + zero_record()},
      {"an empty file is compacted", "", "", std::string(112, '\0')},
      {"an end record is added", first_record() + kEventA + kEventB, "\r", kTwoEventsEnded},
      // Event 16 is on the next page, yet its number is good on the first.
      {"a full page answered n", numbered_events(16), "3\rn\r\r", numbered_events(16)},
      {"event 16 from the first page", numbered_events(16), "16\ry\r\r", sixteenth_removed},
      // Removing a month-0 record loses no event; the later event moves up.
      {"a month-0 record", first_record() + kEventA + zero_record() + kEventB, "2\ry\r\r",
       first_record() + kEventA + kEventB + month_cleared(kEventB)},
      // The record after A has month 0, so the file is compacted after the removal, and the
      // month-0 record that moved into record 2 now ends the list: B goes with it.
      {"compacted after a removal", first_record() + kEventA + zero_record() + kEventB, "1\ry\r\r",
       first_record() + zero_record()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_event_file(c.before);
    type(c.keys);
    // Runs to its end and not to a key wait, because the compaction comes after the event file is
    // closed.
    delete_events(con_, files_);
    EXPECT_EQ(fake_.keyboard.waiting(), 0u);
    // Compared byte for byte, so leftover text in a cleared record counts as well.
    EXPECT_EQ(event_file(), c.after);
    EXPECT_TRUE(open_files_.empty());
  }
}

// Another Kalendro changes the file between the confirmation and the answer: a second
// process runs its change at the moment this one's removal asks for the lock.
class OtherKalendroAtTheLock : public eventfile::FileSystemWrapper {
 public:
  OtherKalendroAtTheLock(eventfile::FileSystem& real, std::string directory,
                         std::function<void(eventfile::Files&)> change)
      : FileSystemWrapper(real), directory_(std::move(directory)), change_(std::move(change)) {}
  // The change runs before this process gets the lock, so the other process can take it in its own
  // turn. Waiting for the child makes the change complete before the removal reads the file again,
  // and the outcome does not depend on timing.
  eventfile::SysResult lock(int descriptor, std::chrono::milliseconds patience) override {
    if (!done_) {
      // Set before the fork, so later lock calls go straight through and the change is made once.
      done_ = true;
      const pid_t child = ::fork();
      if (child == 0) {
        // The child opens the folder through a file system of its own, so its lock calls do not
        // come back to this override.
        eventfile::PosixFileSystem fs(directory_);
        base::OpenFiles open_files;
        eventfile::Files files(fs, open_files);
        // The child must end right after this with _exit: a return would carry on the test in a
        // second process, and a plain exit would run the handlers and flush the output buffers
        // copied from the parent.
        change_(files);
        ::_exit(0);
      }
      ::waitpid(child, nullptr, 0);
    }
    return FileSystemWrapper::lock(descriptor, patience);
  }

 private:
  // The path is kept because the child builds its own file system from it.
  std::string directory_;
  std::function<void(eventfile::Files&)> change_;
  bool done_ = false;
};

TEST_F(DeleteScreenTest, OnlyTheConfirmedEventIsDeletedWhenAnotherKalendroChangedTheFile) {
  // The dates differ in month, so the file order is A, B, C, D, and B goes between A and C when it
  // is inserted.
  const std::string c = record_bytes(3, 3, 0, "EVENT-C");
  const std::string d = record_bytes(4, 4, 0, "EVENT-D");
  const std::string a = record_bytes(1, 1, 0, "EVENT-A");
  // The file as the other process leaves it. Number 2 now means B and no longer the confirmed C,
  // so nothing may be removed.
  const std::string two_then_c = first_record() + a + record_bytes(2, 2, 0, "EVENT-B") + c + d;
  struct Case {
    const char* name;
    std::function<void(eventfile::Files&)> other;
    std::string message_row;
    std::string after;
  };
  const Case cases[] = {
      {"an event that sorts before it was added",
       [](eventfile::Files& f) { eventfile::insert_sorted(f, 2, 2, 0, "EVENT-B"); },
       "                     EVENTS CHANGED MEANWHILE, NOT DELETED", two_then_c},
      {"a later event was deleted and the file compacted",
       [=](eventfile::Files& f) {
         // D is record 4, after the first record, A and C. The removal is given the decoded event
         // as well as the record number.
         eventfile::remove_record(f, 4,
                                  eventfile::decode(std::span<const std::uint8_t, 56>(
                                      reinterpret_cast<const std::uint8_t*>(d.data()), 56)));
         eventfile::compact_file(f);
       },
       "                                EVENT DELETED",
       first_record() + a + zero_record() + zero_record()},
  };
  // In the second case the other process leaves the first record, A, C and a zero record. C is
  // still record 3, so it is removed: the zero record moves up into its place, and the last record
  // stays zero. That gives the two zero records expected.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    write_event_file(first_record() + a + c + d);
    // A new wrapper for each case, since one object makes its change once.
    OtherKalendroAtTheLock fs(file_system_, directory_.path(), k.other);
    eventfile::Files files(fs, open_files_);
    // Number 2 is C in record 3, as listed before the other process steps in. With no key for the
    // closing wait the visit stops there, ahead of any compaction of its own.
    type("2\ry\r");
    run_to_key_wait([&] { delete_events(con_, files); });
    EXPECT_EQ(at(13, 15, "EVENT-C"), "EVENT-C");  // no year: one row higher
    std::string expected = k.message_row;
    // The table gives the message without the blanks after it, and row returns the full 80
    // columns.
    expected.resize(80, ' ');
    EXPECT_EQ(row(21), expected);
    EXPECT_EQ(at(23, 29, "Hit enter to continue"), "Hit enter to continue");
    EXPECT_EQ(event_file(), k.after);
  }
}

}  // namespace
}  // namespace screens
