#include "console/prompt_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/open_files.h"
#include "base/runtime_error.h"
#include "console/ending.h"
#include "console/fake_console.h"
#include "console/fake_keys.h"
#include "console/scan_codes.h"

namespace console {
namespace {

class PromptTest : public ::testing::Test {
 protected:
  void type(std::string_view keys) { fake_.keyboard.push_bytes(keys); }
  std::string row(int r) { return row_text(fake_.screen, r); }
  // The row without its trailing blanks.
  std::string shown(int r) {
    std::string text = row(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // The month entry of the add screen: a tab to column 37, then the one-blank prompt.
  void month_entry(float& month) {
    fake_.console.locate(10, 1);
    fake_.console.tab_to(37);
    fake_.console.print_text("", PrintEnding::stay);
    prompt_input(fake_.console, " ", false, {&month});
  }

  FakeConsole fake_;
};

TEST_F(PromptTest, AcceptedNumberEndsTheLine) {
  float month = 7;
  type("12\r");
  month_entry(month);
  EXPECT_EQ(month, 12.0f);
  EXPECT_EQ(shown(10), std::string(37, ' ') + "12");
  EXPECT_EQ(fake_.screen.row(), 11);
  EXPECT_EQ(fake_.screen.column(), 1);
}

TEST_F(PromptTest, EnterAloneGivesZeroAndTheEmptyText) {
  float number = 7;
  std::string text = "old";
  type("\r   \r");
  prompt_input(fake_.console, "", false, {&number});
  prompt_input(fake_.console, "", false, {&text});
  EXPECT_EQ(number, 0.0f);
  EXPECT_EQ(text, "");
  EXPECT_EQ(fake_.screen.row(), 3);
}

// A refused entry: its row, one row passed over, the failure's message if any,
// "Redo from start", then the prompt again from column 1 with the new entry.
TEST_F(PromptTest, RefusedEntriesAreAskedAgainBelow) {
  struct Case {
    const char* name;
    const char* first;
    std::vector<std::string> rows_after;  // rows 11, 12, ... until the cursor row
  };
  const Case cases[] = {
      {"not a number", "abc", {"", "Redo from start", " 5"}},
      {"two fields", "12,3", {"", "Redo from start", " 5"}},
      {"quoted number", "\"12\"", {"", "Redo from start", " 5"}},
      {"overflow", "1e39", {"", "Overflow", "Redo from start", " 5"}},
      {"type mismatch", "12.0%", {"", "Type mismatch", "Redo from start", " 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.console.clear_screen();
    float month = 7;
    type(c.first);
    type("\r5\r");
    month_entry(month);
    EXPECT_EQ(month, 5.0f);
    EXPECT_EQ(shown(10), std::string(37, ' ') + c.first);
    for (std::size_t i = 0; i < c.rows_after.size(); ++i) {
      EXPECT_EQ(shown(11 + static_cast<int>(i)), c.rows_after[i]) << "row " << 11 + i;
    }
    EXPECT_EQ(fake_.screen.row(), 11 + static_cast<int>(c.rows_after.size()));
    EXPECT_EQ(fake_.screen.column(), 1);
  }
}

TEST_F(PromptTest, AskedAgainWithoutLimit) {
  float number = 1;
  type("x\ry\rz\r4\r");
  fake_.console.locate(2, 1);
  prompt_input(fake_.console, "N", false, {&number});
  EXPECT_EQ(number, 4.0f);
  const std::vector<std::string> expected = {
      "Nx", "", "Redo from start", "Ny", "", "Redo from start", "Nz", "", "Redo from start", "N4",
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(shown(2 + static_cast<int>(i)), expected[i]) << "row " << 2 + i;
  }
}

TEST_F(PromptTest, QuestionMarkFollowsThePrompt) {
  std::string answer;
  type("y\r");
  fake_.console.locate(20, 29);
  prompt_input(fake_.console, "Add this event (y/N)", true, {&answer});
  EXPECT_EQ(answer, "y");
  EXPECT_EQ(row(20).substr(28, 23), "Add this event (y/N)? y");
}

// The question is asked again with its "? ", from column 1 and not from the column tab that
// placed it first.
TEST_F(PromptTest, RefusedQuestionIsAskedAgainWithItsQuestionMark) {
  std::string answer = "old";
  type("a,b\ry\r");
  fake_.console.locate(20, 1);
  fake_.console.tab_to(29);
  prompt_input(fake_.console, "Delete this event (y/n)", true, {&answer});
  EXPECT_EQ(answer, "y");
  EXPECT_EQ(shown(20), std::string(28, ' ') + "Delete this event (y/n)? a,b");
  EXPECT_EQ(shown(21), "");
  EXPECT_EQ(shown(22), "Redo from start");
  EXPECT_EQ(shown(23), "Delete this event (y/n)? y");
  EXPECT_EQ(fake_.screen.row(), 24);
}

TEST_F(PromptTest, TextTargets) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  const Case cases[] = {
      {" y ", "y"},
      {"\" y \"", " y "},
      {"\"a,b\"", "a,b"},
      {"\"abc", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string text = "old";
    type(c.typed);
    type("\r");
    prompt_input(fake_.console, "", false, {&text});
    EXPECT_EQ(text, c.stored);
  }
}

// "a,b" is refused and asked again; the target keeps its value until an entry fits.
TEST_F(PromptTest, TargetsChangeOnlyWhenAnEntryIsAccepted) {
  std::string text = "old";
  type("a,b\r");
  type("\x03");
  fake_.keyboard.set_end_when_empty(true);
  EXPECT_THROW(prompt_input(fake_.console, "", false, {&text}), BreakEnding);
  EXPECT_EQ(text, "old");
}

TEST_F(PromptTest, SeveralTargetsAreFilledInOrder) {
  float a = 0, b = 0;
  std::string c;
  type("1\r1,2,x,y\r3, 4 ,\"x,y\"\r");
  prompt_input(fake_.console, "", false, {&a, &b, &c});
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(b, 4.0f);
  EXPECT_EQ(c, "x,y");
  EXPECT_EQ(shown(4), "1,2,x,y");
  EXPECT_EQ(shown(6), "Redo from start");
}

// On row 24 every line end scrolls: the refused entry and its message move up together.
TEST_F(PromptTest, RefusalAtTheBottomScrolls) {
  float number = 0;
  type("x\r3\r");
  fake_.console.locate(24, 1);
  prompt_input(fake_.console, "N", false, {&number});
  EXPECT_EQ(number, 3.0f);
  EXPECT_EQ(shown(20), "Nx");
  EXPECT_EQ(shown(21), "");
  EXPECT_EQ(shown(22), "Redo from start");
  EXPECT_EQ(shown(23), "N3");
  EXPECT_EQ(shown(24), "");
  EXPECT_EQ(fake_.screen.row(), 24);
}

TEST_F(PromptTest, PromptOnRow25EndsWithALineEndFromRow25) {
  std::string text;
  fake_.console.locate(24, 1);
  fake_.console.put_text("last row");
  fake_.console.locate(25, 1);
  type("\r");
  prompt_input(fake_.console, "(End of events, press enter to continue)", false, {&text});
  EXPECT_EQ(shown(25), "(End of events, press enter to continue)");
  EXPECT_EQ(shown(23), "last row");
  EXPECT_EQ(fake_.screen.row(), 24);
  EXPECT_EQ(fake_.screen.column(), 1);
}

TEST_F(PromptTest, PromptLineKeepsTheLineAsTyped) {
  const char* lines[] = {" y ", "a,b", "\"q\" and \"r\"", "", "1e39"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    std::string text = "old";
    type(line);
    type("\r");
    prompt_line(fake_.console, "", text);
    EXPECT_EQ(text, line);
  }
  EXPECT_EQ(fake_.screen.row(), 6);
}

TEST_F(PromptTest, PromptLineHolds255Characters) {
  std::string text;
  type(std::string(300, 'd'));
  type("\r");
  prompt_line(fake_.console, "", text);
  EXPECT_EQ(text, std::string(255, 'd'));
  EXPECT_EQ(fake_.display.bells() + fake_.screen.take_bells(), 45);
}

// The add screen's description: from column 15 of row 24, a long entry scrolls and the
// line end after it scrolls once more.
TEST_F(PromptTest, LongDescriptionOnRow24) {
  std::string text;
  const std::string typed = std::string(66, 'a') + "bcde";
  fake_.console.locate(24, 1);
  fake_.console.tab_to(15);
  type(typed);
  type("\r");
  prompt_line(fake_.console, "", text);
  EXPECT_EQ(text, typed);
  EXPECT_EQ(row(22).substr(14), std::string(66, 'a'));
  EXPECT_EQ(shown(23), "bcde");
  EXPECT_EQ(shown(24), "");
  EXPECT_EQ(fake_.screen.row(), 24);
}

// Enter with the cursor on an earlier row of the entry still ends after its last row.
TEST_F(PromptTest, LineEndComesAfterTheLastRowOfTheEntry) {
  std::string text;
  fake_.console.locate(5, 75);
  type("abcdefghij");
  fake_.keyboard.push(console::extended_key(console::scan::kHome));
  type("\r");
  prompt_line(fake_.console, "", text);
  EXPECT_EQ(text, "abcdefghij");
  EXPECT_EQ(fake_.screen.row(), 7);
}

// The whole break ending from an entry: "*Break*" right after the typed text (the
// cursor stands there), typeahead dropped, the key wait, and nothing after the entry runs.
TEST_F(PromptTest, BreakEndsTheProgramFromAnEntry) {
  base::OpenFiles files;
  std::string answer = "before";
  bool went_on = false;
  type("yes");
  type("\x03");
  type("typed ahead\r");
  fake_.keyboard.set_end_when_empty(true);
  const int status = run_program(fake_.console, files, [&] {
    fake_.console.locate(20, 29);
    prompt_input(fake_.console, "Add this event (y/N)", true, {&answer});
    went_on = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(went_on);
  EXPECT_EQ(answer, "before");
  EXPECT_EQ(fake_.report.text(), "*Break*\r\nHit any key to return to system\r\n");
  EXPECT_EQ(fake_.display.reports_prepared(), 1);
  const Screen& frame = fake_.display.last_frame();
  EXPECT_EQ(row_text(frame, 20).substr(28, 25), "Add this event (y/N)? yes");
  EXPECT_EQ(frame.row(), 20);
  EXPECT_EQ(frame.column(), 54);
  // The keys typed ahead of the break are dropped: none of them ends the key wait.
  EXPECT_EQ(fake_.keyboard.taken(), (std::vector<std::string>{"y", "e", "s", "\x03"}));
}

TEST_F(PromptTest, RedirectedInputEndingIsInputPastEndOfFile) {
  base::OpenFiles files;
  float number = 0;
  fake_.keyboard.set_redirected(true);
  fake_.report.set_redirected(true);
  type("12");
  fake_.keyboard.set_end_when_empty(true);
  const int status =
      run_program(fake_.console, files, [&] { prompt_input(fake_.console, "", false, {&number}); });
  EXPECT_EQ(status, 62);
  EXPECT_EQ(number, 0.0f);
  EXPECT_EQ(fake_.report.text().substr(0, 24), "\r\nInput past end of file");
}

}  // namespace
}  // namespace console
