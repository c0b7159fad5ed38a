/*
 * Runs list_events against a fake console and a real or simulated event file, then compares screen
 * rows, cursor, file bytes and open files. A test writes the file, types the keys it needs and
 * runs the screen until it waits for a key that was not typed; what is on the screen at that
 * moment is checked. Every such run starts the listing again from the first record, so keys typed
 * for a second run must also answer the pauses already seen in the first.
 */
#include "screens/list_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "base/runtime_error.h"
#include "screens/screen_test_support.h"
#include "testing/expect_error.h"

namespace screens {
namespace {

// Record 1 followed by the events; at 56 bytes a record, the first event occupies bytes 56 to 111
// and the second starts at byte 112.
const std::string kThreeEvents = testing::three_events();

using testing::first_record;
using testing::numbered_event;
using testing::numbered_events;
using testing::record_bytes;
using testing::screen_literal;
using testing::zero_record;

// Both pause texts repeat the literals in list_events and must change together with them. Their
// lengths, 40 and 37 characters, also fix the cursor columns the tests expect.
constexpr std::string_view kFinalPause = "(End of events, press enter to continue)";
constexpr std::string_view kPagePause = "(more events, press enter to display)";

class ListScreenTest : public testing::ScreenTest {
 protected:
  // Runs the screen up to its final pause (or a page pause, when the test stops typing).
  void list_to_wait() {
    // The run ends inside list_events when the keyboard has nothing left, so code after the pause
    // it stopped at is not reached.
    run_to_key_wait([&] { list_events(con_, files_); });
  }
  // The event line as the list prints it: the date part, the description from column 24.
  static std::string list_line(std::string_view date_part, std::string_view description) {
    // Builds a whole 80-column row. The first resize pads a short date and cuts a long one: "
    // January 5  1990 " has 18 characters and gains 5 blanks, while a 25-character date loses its
    // last 2. The second resize fills the rest of the row, so that leftovers to the right of the
    // description would make the comparison fail.
    std::string line(date_part);
    line.resize(23, ' ');
    line += description;
    line.resize(80, ' ');
    return line;
  }
};

// The March event has day 0 and year 0: a zero day is printed like any other, while a zero year is
// left out. Only a zero month keeps a record off the list.
TEST_F(ListScreenTest, ThreeEventsInFileOrderWithTheFinalPauseOnRow25) {
  write_event_file(kThreeEvents);
  list_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
   Events:                                                                      |
                                                                                |
  January 5  1990      New Year walk                                            |
  March 0              Day zero, no year                                        |
  December 31  1999    Party                                                    |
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
                                                                                |
                                                                                |
                   (End of events, press enter to continue)                     |
)"));
  EXPECT_EQ(fake_.screen.row(), 25);
  // The prompt starts in column 20 and is 40 characters long, so the cursor waits in column 60.
  EXPECT_EQ(fake_.screen.column(), 60);
  EXPECT_TRUE(open_files_.empty()) << "the file is closed before the final pause";
}

// The announcement depends on record 2 alone and takes row 5 for itself, so the events in records
// 3 and 4 follow on rows 6 and 7.
TEST_F(ListScreenTest, EmptyRecordTwoIsAnnouncedAndLaterEventsStillListed) {
  // A month outside 1-12 has no name but is listed all the same.
  write_event_file(first_record() + zero_record() + record_bytes(7, 4, 0, "Picnic") +
                   record_bytes(13, 2, 2000, "Odd month"));
  list_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
   Events:                                                                      |
                                                                                |
                             < No events in file >                              |
  July 4               Picnic                                                   |
    2  2000            Odd month                                                |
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
                                                                                |
                                                                                |
                   (End of events, press enter to continue)                     |
)"));
}

// None of these files holds a whole record 2, so the walk delivers nothing and even the "no
// events" text is not printed; that text needs a record 2 that is present and has month 0.
TEST_F(ListScreenTest, FilesWithoutEventRecordsShowOnlyTheHeaderAndFinalPause) {
  // The exists flag tells a missing file from one of 0 bytes, since both have empty contents.
  // After the run both must be present and empty.
  struct Case {
    const char* name;
    bool exists;
    std::string bytes;
  };
  // The last case is 56 + 55 = 111 bytes, one byte short of a complete record 2.
  const Case cases[] = {
      {"missing", false, ""},
      {"0 bytes", true, ""},
      {"56 bytes", true, first_record()},
      {"111 bytes", true, first_record() + std::string(55, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) write_event_file(c.bytes);
    list_to_wait();
    // Row 5 is where the first event or the announcement would stand, and row 24 is the last row
    // above the pause.
    for (int n = 5; n <= 24; ++n) EXPECT_EQ(row(n), std::string(80, ' ')) << "row " << n;
    EXPECT_EQ(row(3).substr(0, 10), "   Events:");
    EXPECT_EQ(at(25, 20, kFinalPause), kFinalPause);
    ASSERT_TRUE(event_file_exists());
    EXPECT_EQ(event_file(), c.bytes) << "listing writes nothing";
    // Each case must start without a file; otherwise a case that writes none would find the one
    // left by the case before it.
    std::filesystem::remove(event_path());
  }
}

// A trailing part of a record is ignored and is no error, even when it already contains the start
// of a real event.
TEST_F(ListScreenTest, OnlyWholeRecordsAreListed) {
  // 150 bytes: record 2 whole, record 3 only 38 bytes of an event.
  write_event_file((kThreeEvents.substr(0, 112) + kThreeEvents.substr(112, 38)));
  list_to_wait();
  EXPECT_EQ(row(5), list_line("  January 5  1990 ", "New Year walk"));
  EXPECT_EQ(row(6), std::string(80, ' '));
}

// The longest month name and two six-character numbers make a date part of 2 + 9 + 7 + 7 = 25
// characters, which runs past column 23. The description overwrites it from column 24 on, so the
// last digit of the year disappears. Row 6 stays blank because the line has not wrapped.
TEST_F(ListScreenTest, DescriptionStartsInColumn24EvenAfterAWideDate) {
  write_event_file(first_record() + record_bytes(9, -32768, -32768, "Widest date"));
  list_to_wait();
  EXPECT_EQ(row(5), list_line("  September-32768 -32768 ", "Widest date"));
  EXPECT_EQ(row(6), std::string(80, ' '));
}

// The header takes rows 1 to 4, so 19 events end on row 5 + 18 = 23. A full page alone is not
// enough for a page pause: with no record after the 19th, the listing goes straight to the final
// pause. Numbered events carry the year 1990 + n, so event 19 falls in 2009.
TEST_F(ListScreenTest, NineteenEventsFillRows5To23WithoutAPagePause) {
  write_event_file(numbered_events(19));
  list_to_wait();
  EXPECT_EQ(row(5), list_line("  January 1  1991 ", "Event 1"));
  EXPECT_EQ(row(23), list_line("  January 19  2009 ", "Event 19"));
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(at(25, 20, kFinalPause), kFinalPause);
}

TEST_F(ListScreenTest, TwentyEventsPauseAfterTheNineteenthThenStartANewPage) {
  write_event_file(numbered_events(20));
  list_to_wait();
  EXPECT_EQ(row(23), list_line("  January 19  2009 ", "Event 19"));
  EXPECT_EQ(at(25, 22, kPagePause), kPagePause);
  // 22 + 37 = 59: the cursor stays right behind the prompt.
  EXPECT_EQ(fake_.screen.column(), 22 + static_cast<int>(kPagePause.size()));
  // This run stopped at the page pause, before the close_record_file call in list_events.
  EXPECT_TRUE(open_files_.empty()) << "leaving the screen at a pause still closes the file";

  // This does not resume the first run. The listing begins again at event 1, the Enter answers its
  // page pause, and the run stops at the final pause with event 20 alone on a cleared page.
  type("\r");
  list_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
   Events:                                                                      |
                                                                                |
  January 20  2010     Event 20                                                 |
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
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                   (End of events, press enter to continue)                     |
)"));
}

// 39 events make pages of 19, 19 and 1, so there are two page pauses before the final one. With
// one Enter the run stops at the second of them, showing events 20 to 38. Event 38 is February 10,
// 2028: 38 - 28 for the day and 1990 + 38 for the year.
TEST_F(ListScreenTest, EveryFullPageWithMoreToComePauses) {
  write_event_file(numbered_events(39));
  type("\r");
  list_to_wait();
  EXPECT_EQ(row(5), list_line("  January 20  2010 ", "Event 20"));
  EXPECT_EQ(row(23), list_line("  February 10  2028 ", "Event 38"));
  EXPECT_EQ(at(25, 22, kPagePause), kPagePause);

  // Two Enters this time, because the new run meets both page pauses again.
  type("\r\r");
  list_to_wait();
  EXPECT_EQ(row(5), list_line("  February 11  2029 ", "Event 39"));
  EXPECT_EQ(at(25, 20, kFinalPause), kFinalPause);
}

// Guards the page count against an empty record that comes just where the page is full.
TEST_F(ListScreenTest, PageCountRestartsOnlyAtAPause) {
  // The 19th event is followed by an empty record, so no pause comes then, nor later:
  // events 20 and 21 go on below, and each line ended on row 24 scrolls the screen.
  write_event_file(numbered_events(19) + zero_record() + numbered_event(20) + numbered_event(21));
  list_to_wait();
  // Event 20 is printed on row 24 and scrolls the screen by one row; event 21 then does the same.
  // Everything ends up two rows higher: "Events:" moves from row 3 to row 1, event 1 from row 5 to
  // row 3 and event 19 from row 23 to row 21, while the title has scrolled away.
  EXPECT_EQ(row(1).substr(0, 10), "   Events:");
  EXPECT_EQ(row(3), list_line("  January 1  1991 ", "Event 1"));
  EXPECT_EQ(row(21), list_line("  January 19  2009 ", "Event 19"));
  EXPECT_EQ(row(22), list_line("  January 20  2010 ", "Event 20"));
  EXPECT_EQ(row(23), list_line("  January 21  2011 ", "Event 21"));
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(at(25, 20, kFinalPause), kFinalPause);
}

// The empty record lies between events 10 and 11. It prints nothing, so event 11 stands directly
// below event 10, and the page is full only after 10 + 9 = 19 real events, with event 20 still to
// come.
TEST_F(ListScreenTest, AMonthZeroRecordInsideAPageDoesNotCountTowardsIt) {
  std::string bytes = numbered_events(10) + zero_record();
  for (int i = 11; i <= 20; ++i) bytes += numbered_event(i);
  write_event_file(bytes);
  list_to_wait();
  EXPECT_EQ(row(14), list_line("  January 10  2000 ", "Event 10"));
  EXPECT_EQ(row(15), list_line("  January 11  2001 ", "Event 11"));
  EXPECT_EQ(row(23), list_line("  January 19  2009 ", "Event 19"));
  EXPECT_EQ(at(25, 22, kPagePause), kPagePause);
}

// Calls list_events directly, since here it has to return by itself. The first Enter answers the
// page pause after event 19 and the second the final pause; an empty keyboard afterwards proves
// that exactly two were read.
TEST_F(ListScreenTest, EnterAtTheFinalPauseReturnsWithTheFileUnchanged) {
  write_event_file(numbered_events(20));
  type(
      "\r"
      "\r");
  list_events(con_, files_);
  EXPECT_EQ(fake_.keyboard.waiting(), 0u);
  EXPECT_EQ(event_file(), numbered_events(20));
  EXPECT_TRUE(open_files_.empty());
}

// A float represents 16777216 exactly, but adding 1 gives 16777216 again, so a walk counting in
// float would stay on that record for good. The listing therefore has to stop after record
// 16777215, although the file goes on.
TEST_F(ListScreenTest, AFileLongerThanAFloatCountsEndsAfterTheLastCountableRecord) {
  // 2^24 + 4 records: past 2^24 a float record number no longer grows by 1.
  constexpr std::int64_t kRecords = 16777220;
  testing::LongEventFile long_file(file_system_, kRecords * 56, 2 * kRecords);
  long_file.put_record(2, record_bytes(1, 5, 0, "First"));
  // These two records sit on either side of the limit: the first must be listed and the second
  // must not.
  long_file.put_record(16777215, record_bytes(12, 30, 0, "Last one counted"));
  long_file.put_record(16777216, record_bytes(12, 31, 0, "Beyond the count"));
  // The simulated file needs its own Files object, which is why list_to_wait, tied to files_, is
  // not used here. It shares open_files_, so the last check still covers it.
  eventfile::Files files(long_file, open_files_);
  run_to_key_wait([&] { list_events(con_, files); });
  EXPECT_EQ(row(5), list_line("  January 5 ", "First"));
  // The millions of records between the two events print no line, so the second event comes
  // directly below the first.
  EXPECT_EQ(row(6), list_line("  December 30 ", "Last one counted"));
  EXPECT_EQ(row(7), std::string(80, ' '));
  EXPECT_EQ(at(25, 20, kFinalPause), kFinalPause);
  EXPECT_TRUE(open_files_.empty());
}

// A directory with the event file's name makes opening fail even though the path exists.
TEST_F(ListScreenTest, AnEventFileThatCannotBeOpenedIsARunTimeError) {
  std::filesystem::create_directory(event_path());
  EXPECT_EQ(test_support::error_number_of([&] { list_events(con_, files_); }),
            base::error::kPathFileAccessError);
  // The header was drawn before the file was opened.
  EXPECT_EQ(row(3).substr(0, 10), "   Events:");
  EXPECT_TRUE(open_files_.empty());
}

}  // namespace
}  // namespace screens
