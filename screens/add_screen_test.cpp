/*
 * Types keys into the add-event screen and checks the screen text, the cursor, the bytes of the
 * event file and the error raised for a year that does not fit. Tests of the forms stop where the
 * screen waits for a key that was not typed, so a half-filled form can be read; the file test
 * types everything and lets the screen finish. In the key strings \r is Enter, and fields come in
 * the order month, day, year, description, answer. With a year given, everything below the date is
 * one row lower, which shifts the expected rows.
 */
#include "screens/add_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "screens/screen_test_support.h"
#include "testing/expect_error.h"

namespace screens {
namespace {

using testing::first_record;
using testing::record_bytes;
using testing::screen_literal;

// The stored event is dated March 2, so an added January event has to land between it and the
// first record, and a December one after it.
const std::string kStored = first_record() + record_bytes(3, 2, 0, "Stored event");

class AddScreenTest : public testing::ScreenTest {
 protected:
  // Leaves the screen as it stands when the typed keys have run out, which is what the dumps below
  // compare.
  void add_to_wait() {
    run_to_key_wait([&] { add_event(con_, files_); });
  }
};

TEST_F(AddScreenTest, EntryForm) {
  // No Enter follows Birthday, since it would clear the entry form and bring up the confirmation.
  type("12\r31\r1990\rBirthday");
  add_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
                                                                                |
                                                                                |
                           |   Adding event   |                                 |
                                                                                |
                                                                                |
                                                                                |
               Type the month of the event (1-12) and hit enter                 |
                                     12                                         |
                                                                                |
                Type the day of the event (1-31) and hit enter                  |
                                     31                                         |
                                                                                |
                                                                                |
       Type the year the event first occurred (1800-2099) and hit enter         |
                                                                                |
            (If you do not wish to enter the year, just hit enter)              |
                                    1990                                        |
                                                                                |
                                                                                |
   Type a description of the event (Brindleton's Birthday, etc.) and hit enter  |
                                                                                |
              Birthday                                                          |
                                                                                |
)"));
  EXPECT_EQ(fake_.screen.row(), 24);
  // The description starts at column 15 and has 8 letters, so the cursor waits at 23.
  EXPECT_EQ(fake_.screen.column(), 23);
}

TEST_F(AddScreenTest, ARefusedEntryMovesTheRestOfTheFormDown) {
  // abc is no number, so the month is asked for again; 5 answers that second try and is not the
  // day.
  type("abc\r5\r");
  add_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
                                                                                |
                                                                                |
                           |   Adding event   |                                 |
                                                                                |
                                                                                |
                                                                                |
               Type the month of the event (1-12) and hit enter                 |
                                     abc                                        |
                                                                                |
Redo from start                                                                 |
 5                                                                              |
                                                                                |
                Type the day of the event (1-31) and hit enter                  |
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
)"));
  // The day is normally typed on row 13. The refusal and the second try push it to row 16, while
  // the column stays 38: tab stop 37 and the one-blank prompt.
  EXPECT_EQ(fake_.screen.row(), 16);
  EXPECT_EQ(fake_.screen.column(), 38);
}

TEST_F(AddScreenTest, ConfirmationFormWithAYearPutsTheDescriptionOnRow14) {
  // The last Enter ends the description, and with no answer typed the confirmation stays on the
  // screen.
  type("12\r31\r1990\rBirthday\r");
  add_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
                                                                                |
                                                                                |
                           |   Adding event   |                                 |
                                                                                |
                                                                                |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                             December  31  1990                                 |
                                                                                |
                                                                                |
              Birthday                                                          |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                                                                                |
                                                                                |
                            Add this event (y/N)?                               |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
                                                                                |
)"));
  EXPECT_EQ(fake_.screen.row(), 20);
  // The question starts at column 29 and takes 20 characters, a question mark and a blank follow,
  // and 29 + 22 is 51.
  EXPECT_EQ(fake_.screen.column(), 51);
}

TEST_F(AddScreenTest, WithoutAYearEverythingBelowTheDateIsOneRowHigher) {
  // Of the two Enters after 4, the first ends the day and the second leaves the year empty. The
  // final Enter is not typed, so the closing prompt can still be read.
  type("7\r4\r\rPicnic\rn\r");
  add_to_wait();
  EXPECT_EQ(dump(), screen_literal(
                        R"(
                    Kalendro   --    Add and delete events           03-07-1993 |
                                                                                |
                                                                                |
                                                                                |
                           |   Adding event   |                                 |
                                                                                |
                                                                                |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                             July  4                                            |
                                                                                |
              Picnic                                                            |
                                                                                |
   -----------------------------------------------------------------------      |
                                                                                |
                                                                                |
                                                                                |
                            Add this event (y/N)? n                             |
                                                                                |
                               EVENT NOT ADDED                                  |
                                                                                |
                            Hit enter to continue                               |
                                                                                |
                                                                                |
)"));
  EXPECT_EQ(fake_.screen.row(), 23);
  // 29 plus the 21 characters of the prompt is 50; this prompt is asked without a question mark.
  EXPECT_EQ(fake_.screen.column(), 50);
}

TEST_F(AddScreenTest, DateLineShowsTheNumbersAsTyped) {
  struct Case {
    const char* name;
    std::string keys;
    std::string date_line;  // from column 30 of row 11
  };
  // A number is shown with a place for its sign in front and a blank behind, after the blank that
  // follows the month name. So 7 stands two blanks after March, while -1 uses the sign place and
  // stands one blank after February. A missing day or year prints nothing at all, not a 0.
  const Case cases[] = {
      {"day and year", "3\r7\r1993\r", "March  7  1993 "},
      {"no day, no year", "3\r\r\r", "March "},
      {"fractions stay", "3\r4.5\r1993.25\r", "March  4.5  1993.25 "},
      {"no name for month 13", "13\r1\r\r", "   1 "},
      {"negative day", "2\r-1\r\r", "February -1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The date line appears only on the confirmation form, so a description has to be typed to get
    // there.
    type(c.keys + "Note\r");
    add_to_wait();
    // 29 blanks bring the date to column 30. Filling up to 80 makes the comparison cover the whole
    // row, so leftovers behind the date would fail too.
    std::string expected = std::string(29, ' ') + c.date_line;
    expected.resize(80, ' ');
    EXPECT_EQ(row(11), expected);
  }
}

TEST_F(AddScreenTest, FileAfterEachAnswer) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no event file
    std::string keys;                   // month, day, year, description, answer
    // The whole file is compared, except when there was none before: then only its length and what
    // follows the first 56 bytes.
    std::string after;
    std::string message;
    // 21 without a year and 22 with one; the closing prompt is expected two rows further down.
    int message_row;
    int message_column;
  };
  const std::string description60(60, 'd');
  // A new event goes ahead of a stored one with the same month and day. Blanks typed round y are
  // dropped and the answer counts, but inside quotes they stay and it does not. A refused month
  // leaves the file as it was, whatever the answer, while day 45 and year 3000 are stored as they
  // are.
  const Case cases[] = {
      {"into a missing file", std::nullopt, "7\r4\r\rPicnic\ry\r",
       std::string(56, '\0') + record_bytes(7, 4, 0, "Picnic"), "EVENT ADDED", 21, 34},
      {"before an event of the same date", first_record() + record_bytes(7, 4, 1980, "Old picnic"),
       "7\r4\r2001\rNew picnic\rY\r",
       first_record() + record_bytes(7, 4, 2001, "New picnic") +
           record_bytes(7, 4, 1980, "Old picnic"),
       "EVENT ADDED", 22, 34},
      {"month 0", kStored, "0\r5\r\rX\ry\r", kStored, "CANNOT ADD EVENT", 21, 32},
      {"no month typed", kStored, "\r5\r\rX\ry\r", kStored, "CANNOT ADD EVENT", 21, 32},
      {"month 2.5", kStored, "2.5\r5\r\rX\ry\r", kStored, "CANNOT ADD EVENT", 21, 32},
      {"month 13", kStored, "13\r5\r\rX\ry\r", kStored, "CANNOT ADD EVENT", 21, 32},
      {"month -1", kStored, "-1\r5\r1990\rX\rY\r", kStored, "CANNOT ADD EVENT", 22, 32},
      {"month 13 not confirmed", kStored, "13\r5\r\rX\rn\r", kStored, "EVENT NOT ADDED", 21, 32},
      {"answer yes", kStored, "1\r5\r\rX\ryes\r", kStored, "EVENT NOT ADDED", 21, 32},
      {"answer empty", kStored, "1\r5\r\rX\r\r", kStored, "EVENT NOT ADDED", 21, 32},
      {"answer y with blanks", kStored, "1\r5\r\rX\r y \r",
       first_record() + record_bytes(1, 5, 0, "X") + record_bytes(3, 2, 0, "Stored event"),
       "EVENT ADDED", 21, 34},
      {"answer quoted blank y", kStored, "1\r5\r\rX\r\" y \"\r", kStored, "EVENT NOT ADDED", 21,
       32},
      {"day and year not checked", kStored, "12\r45\r3000\rLate\ry\r",
       kStored + record_bytes(12, 45, 3000, "Late"), "EVENT ADDED", 22, 34},
      {"60-character description", kStored, "1\r5\r\r" + description60 + "\ry\r",
       first_record() + record_bytes(1, 5, 0, description60.substr(0, 50)) +
           record_bytes(3, 2, 0, "Stored event"),
       "EVENT ADDED", 21, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from its own file; without this, the missing-file case could find one left
    // behind.
    std::filesystem::remove(event_path());
    if (c.before) write_event_file(*c.before);
    // The added Enter answers the closing prompt, so add_event returns by itself and can be called
    // directly.
    type(c.keys + "\r");
    add_event(con_, files_);
    // Keys left over would mean that a prompt was passed over, and they would run into the next
    // case.
    EXPECT_EQ(fake_.keyboard.waiting(), 0u);
    EXPECT_EQ(seen_at(c.message_row, c.message_column, c.message), c.message);
    EXPECT_EQ(seen_at(c.message_row + 2, 29, "Hit enter to continue"), "Hit enter to continue");
    if (!c.before) {
      // Record 1 of a file the program creates is the file layer's to fill.
      ASSERT_EQ(event_file().size(), c.after.size());
      // The sizes were asserted to be equal first, so substr(56) starts within both strings.
      EXPECT_EQ(event_file().substr(56), c.after.substr(56));
    } else {
      EXPECT_EQ(event_file(), c.after);
    }
    // The screen must leave no file open, whether the event was added, refused or not confirmed.
    EXPECT_TRUE(open_files_.empty());
  }
}

TEST_F(AddScreenTest, ConfirmationShowsOnlyTheFirst50Characters) {
  // The a's fill the 50 places that are kept and the b's the 10 beyond, so a cut in the wrong
  // place shows at once.
  const std::string typed = std::string(50, 'a') + std::string(10, 'b');
  type("1\r5\r\r" + typed + "\r");
  add_to_wait();
  // Row 13 because no year was typed, and 14 + 50 + 16 fills the 80 columns.
  EXPECT_EQ(row(13), std::string(14, ' ') + std::string(50, 'a') + std::string(16, ' '));
}

TEST_F(AddScreenTest, AYearTooLargeForItsFieldEndsWithOverflowAndTheFileUnchanged) {
  write_event_file(kStored);
  // 40000 is above 32767, the most a signed 16-bit field holds. The keys end with the answer, as
  // the error comes before the closing prompt.
  type("6\r1\r40000\rToo late\ry\r");
  EXPECT_EQ(test_support::error_number_of([&] { add_event(con_, files_); }),
            base::error::kOverflow);
  EXPECT_EQ(event_file(), kStored);
  // Row 22 is where the message would stand, since a year was typed.
  EXPECT_EQ(row(22), std::string(80, ' ')) << "EVENT ADDED must not be shown";
  // The files have to be closed on the way out through the error as well.
  EXPECT_TRUE(open_files_.empty());
}

}  // namespace
}  // namespace screens
