/*
 * Drives the line editor at two levels and checks the typed line together with the cells it leaves
 * on the screen. The LineEditor tests hand keys straight to the object, so no frame is presented
 * and bells are read from the screen. The EditLine tests queue the keys first and let edit_line
 * fetch them through the Console, which presents a frame before each wait. In the wrapping tests
 * places follow from the start column: from column 75 six characters fit, and the seventh goes to
 * column 1 of another row.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "console/ending.h"
#include "console/fake_console.h"
#include "console/fake_keys.h"
#include "console/scan_codes.h"
#include "testing/expect_error.h"

namespace console {
namespace {

std::string ext(int code) { return extended_key(static_cast<std::uint8_t>(code)); }

// Each is a zero byte and a scan code. They are std::string because a C string would end at the
// zero.
const std::string kHome = ext(scan::kHome), kEnd = ext(scan::kEnd), kLeft = ext(scan::kLeft),
                  kRight = ext(scan::kRight), kIns = ext(scan::kInsert), kDel = ext(scan::kDelete),
                  kCtrlLeft = ext(scan::kCtrlLeft), kCtrlRight = ext(scan::kCtrlRight),
                  kCtrlEnd = ext(scan::kCtrlEnd), kUp = ext(scan::kUp);

// A key by its text, as the keyboard would give it.
LineEditor::Result press(LineEditor& editor, std::string_view key_text) {
  const std::optional<Key> key = key_from_text(key_text);
  if (!key) throw std::logic_error("a test pressed a text that is no key");
  return editor.handle_key(*key);
}

// Makes one key press of each byte, so "ab\b" is three keys. A literal passed here ends at its
// first zero byte, so extended keys cannot be written in it and are joined on with the operator
// below.
std::vector<std::string> chars(std::string_view text) {
  std::vector<std::string> keys;
  for (const char c : text) keys.emplace_back(1, c);
  return keys;
}

// Joins key lists. Both operands are standard library types, so the operator is found because it
// stands in the tests' own namespace. The sum is returned by value, which keeps it alive when a
// range-for loop runs over it directly.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The last four fields are the state after the final key. A row that leaves out `bells` still
// checks something: that nothing rang.
struct EditCase {
  const char* name;
  std::vector<std::string> keys;
  std::string line;
  std::size_t cursor;
  bool insert;
  int bells = 0;
};

// Each case starts an entry at row 5, column 10 of a blank screen: the row must show the
// line and nothing left over from earlier, longer states of it.
TEST(LineEditor, KeyTable) {
  // Two rows traced. In "ab, ;cd;; " the cursor starts at 10; ctrl+left first passes the blank and
  // both semicolons back to 7, then the word "cd" to 5. Tab fills up to the next multiple of 8, so
  // at 3 it enters 5 blanks and at 8 it enters 8. The refused row expects one bell for each of its
  // 20 keys, so its count has to change with its list.
  const EditCase cases[] = {
      {"typing appends", chars("abc"), "abc", 3, false},
      {"overwrite replaces", chars("abc") + std::vector{kHome, std::string("X")}, "Xbc", 1, false},
      {"insert pushes right", chars("abc") + std::vector{kHome, kIns} + chars("XY"), "XYabc", 2,
       true},
      {"backspace deletes left", chars("abc") + chars("\b"), "ab", 2, false},
      {"backspace in the middle", chars("abcd") + std::vector{kLeft} + chars("\b"), "abd", 2,
       false},
      {"backspace at position 0 deletes under the cursor",
       chars("abc") + std::vector{kHome} + chars("\b"), "bc", 0, false},
      {"backspace on an empty line", chars("\b"), "", 0, false},
      {"backspace keeps insert mode", std::vector{kIns} + chars("ab\b"), "a", 1, true},
      {"del under the cursor", chars("abc") + std::vector{kHome, kDel}, "bc", 0, false},
      {"del at the end does nothing", chars("abc") + std::vector{kDel}, "abc", 3, false},
      {"del keeps insert mode", chars("abc") + std::vector{kHome, kIns, kDel}, "bc", 0, true},
      {"left at position 0", std::vector{kLeft}, "", 0, false},
      {"left leaves insert mode", chars("ab") + std::vector{kIns, kLeft}, "ab", 1, false},
      {"ctrl+] is left", chars("ab\x1d"), "ab", 1, false},
      {"right moves inside the line", chars("abc") + std::vector{kHome, kRight}, "abc", 1, false},
      {"right at the end enters a blank", chars("ab") + std::vector{kRight}, "ab ", 3, false},
      {"ctrl+\\ is right", chars("ab\x1c"), "ab ", 3, false},
      {"right leaves insert mode", chars("ab") + std::vector{kIns, kRight}, "ab ", 3, false},
      {"home and end", chars("abc") + std::vector{kHome}, "abc", 0, false},
      {"end", chars("abc") + std::vector{kHome, kEnd}, "abc", 3, false},
      {"ctrl+k and ctrl+n", chars("abc\x0b"), "abc", 0, false},
      {"ctrl+n", chars("abc\x0b\x0e"), "abc", 3, false},
      {"ctrl+left to the word start", chars("one two") + std::vector{kCtrlLeft}, "one two", 4,
       false},
      {"ctrl+left twice", chars("one two") + std::vector{kCtrlLeft, kCtrlLeft}, "one two", 0,
       false},
      {"ctrl+left passes non-word characters first", chars("ab, ;cd;; ") + std::vector{kCtrlLeft},
       "ab, ;cd;; ", 5, false},
      {"ctrl+left from inside a word", chars("hello") + std::vector{kLeft, kLeft, kCtrlLeft},
       "hello", 0, false},
      {"ctrl+b", chars("x1 y2\x02"), "x1 y2", 3, false},
      {"ctrl+right to the next word", chars("one two three") + std::vector{kHome, kCtrlRight},
       "one two three", 4, false},
      {"ctrl+right to the end", chars("one two") + std::vector{kHome, kCtrlRight, kCtrlRight},
       "one two", 7, false},
      {"ctrl+right over punctuation", chars("a,,b") + std::vector{kHome, kCtrlRight}, "a,,b", 3,
       false},
      {"ctrl+f", chars("ab cd\x0b\x06"), "ab cd", 3, false},
      {"ctrl+right leaves insert mode", chars("ab cd") + std::vector{kHome, kIns, kCtrlRight},
       "ab cd", 3, false},
      {"ctrl+end deletes to the end",
       chars("abcdef") + std::vector{kHome, kRight, kRight, kCtrlEnd}, "ab", 2, false},
      {"ctrl+e", chars("abcdef\x0b\x05"), "", 0, false},
      {"esc clears the line", chars("abc\x1b"), "", 0, false},
      {"ctrl+u clears the line", chars("abc\x15"), "", 0, false},
      {"esc leaves insert mode", std::vector{kIns} + chars("a\x1b"), "", 0, false},
      {"tab from 0", chars("\t"), "        ", 8, false},
      {"tab at position 3 enters 5 blanks", chars("abc\t"), "abc     ", 8, false},
      {"tab at a multiple of 8", chars("abcdefgh\t"), "abcdefgh        ", 16, false},
      {"tab overwrites", chars("abcdefghij") + std::vector{kHome} + chars("\t"), "        ij", 8,
       false},
      {"tab inserts in insert mode", chars("ab") + std::vector{kHome, kIns} + chars("\t"),
       "        ab", 8, true},
      {"ins twice", std::vector{kIns, kIns}, "", 0, false},
      {"ctrl+r toggles", chars("\x12"), "", 0, true},
      {"ctrl+j only leaves insert mode", std::vector{kIns} + chars("a\n"), "a", 1, false},
      {"refused keys ring and change nothing",
       chars("ab") + std::vector{kUp,
                                 ext(scan::kDown),
                                 ext(scan::kPageUp),
                                 ext(scan::kPageDown),
                                 ext(scan::kCtrlHome),
                                 ext(scan::kCtrlPageUp),
                                 ext(scan::kCtrlPageDown),
                                 ext(scan::kShiftTab),
                                 ext(scan::kAltQ),
                                 ext(scan::kAltP),
                                 ext(scan::kAltA),
                                 ext(scan::kAltL),
                                 ext(scan::kAltZ),
                                 ext(scan::kAltM),
                                 ext(scan::kAlt1),
                                 ext(scan::kAlt0),
                                 ext(scan::kShiftF1),
                                 ext(scan::kAltF10),
                                 ext(scan::kShiftF11),
                                 ext(scan::kAltF12)},
       "ab", 2, false, 20},
      {"ctrl+g and ctrl+l ring", chars("a\x07\x0c"), "a", 1, false, 2},
      {"refused keys keep insert mode", std::vector{kIns, kUp}, "", 0, true, 1},
      {"ignored keys",
       chars("ab") + std::vector{ext(scan::kF1), ext(scan::kF10), ext(scan::kF11), ext(scan::kF12),
                                 ext(scan::kNullKey), ext(scan::kCtrlPrtSc),
                                 ext(200),  // no key has it
                                 ext(scan::kAltMinus), ext(scan::kAltEquals), std::string("\x14"),
                                 std::string("\x1e"), std::string("\x1f")},
       "ab", 2, false},
      {"control glyphs go into the line", chars("\x01\x04\x0f\x10\x11\x13\x16\x1a"),
       "\x01\x04\x0f\x10\x11\x13\x16\x1a", 8, false},
      {"high codes are characters", chars("\x80\xe9\xff\x7f"), "\x80\xe9\xff\x7f", 4, false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole fake;
    fake.console.locate(5, 10);
    // The entry takes its start from the console's cursor, so the locate must come first.
    LineEditor editor(fake.console);
    for (const std::string& key : c.keys) {
      // None of the table's keys may end the entry; Enter and the break keys have a test of their
      // own.
      EXPECT_EQ(press(editor, key), LineEditor::Result::editing);
    }
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(editor.insert_mode(), c.insert);
    EXPECT_EQ(fake.screen.take_bells(), c.bells);
    // Forty cells reach well past the longest line in the table, 16 characters, so remains of a
    // longer earlier state show up as a mismatch with the expected blank.
    for (std::size_t i = 0; i < 40; ++i) {
      // The unsigned type matters for high codes: where char is signed, "\xe9" is negative, and
      // the conversion brings it back to 233, the value to compare with the cell.
      const std::uint8_t expected = i < c.line.size() ? c.line[i] : ' ';
      EXPECT_EQ(fake.screen.cell(5, 10 + static_cast<int>(i)).code, expected) << "at " << i;
    }
    // Places the screen cursor before it is checked. Position 0 is column 10, so a cursor of 8
    // must stand in column 18.
    editor.show_position();
    EXPECT_EQ(fake.screen.row(), 5);
    EXPECT_EQ(fake.screen.column(), 10 + static_cast<int>(c.cursor));
  }
}

TEST(LineEditor, EnterAndBreakEndTheEntryAndLeaveInsertMode) {
  for (const std::string& key : {std::string("\r"), std::string("\x03"), ext(scan::kBreak)}) {
    FakeConsole fake;
    LineEditor editor(fake.console);
    press(editor, "a");
    // Insert mode is switched on here so that finding it off below shows that the ending key
    // cleared it.
    press(editor, kIns);
    EXPECT_EQ(press(editor, key),
              key == "\r" ? LineEditor::Result::enter : LineEditor::Result::break_key);
    EXPECT_FALSE(editor.insert_mode());
    EXPECT_EQ(editor.line(), "a");
  }
}

TEST(LineEditor, LineHoldsAtMost255Characters) {
  FakeConsole fake;
  LineEditor editor(fake.console);
  // Fills the line exactly: 255 characters are three rows of 80 and 15 more, well above the rows
  // where scrolling begins.
  for (int i = 0; i < 255; ++i) press(editor, "x");
  EXPECT_EQ(fake.screen.take_bells(), 0);
  press(editor, "y");
  // At the end of the text Right enters a blank, so in a full line it is refused like a typed
  // character.
  press(editor, kRight);
  press(editor, "\t");
  EXPECT_EQ(editor.line(), std::string(255, 'x'));
  EXPECT_EQ(fake.screen.take_bells(), 2 + 1);  // Tab at 255 tries one blank and rings

  // Overwriting inside a full line does not grow it; inserting would.
  press(editor, kHome);
  // Goes over the first "x" and leaves the cursor at 1 with the length still 255, which is where
  // the insertion below is tried.
  press(editor, "A");
  press(editor, kIns);
  press(editor, "B");
  // One bell, for the inserted "B" alone: the three from before were taken by the earlier call.
  EXPECT_EQ(fake.screen.take_bells(), 1);
  EXPECT_EQ(editor.line(), "A" + std::string(254, 'x'));
  // Del makes room for one character and keeps insert mode. The cursor is still at 1, so the next
  // "B" goes in right after the "A" and the length is 255 again.
  press(editor, kDel);
  press(editor, "B");
  EXPECT_EQ(fake.screen.take_bells(), 0);
  EXPECT_EQ(editor.line(), "AB" + std::string(253, 'x'));
}

// An entry near the end of a row wraps onto the next, and edits redraw across the break.
TEST(LineEditor, EntryOverSeveralRows) {
  FakeConsole fake;
  fake.console.locate(3, 75);
  LineEditor editor(fake.console);
  for (const char c : std::string("abcdefghij")) press(editor, std::string(1, c));
  // substr counts from 0, so 74 is column 75, where the entry starts. Six cells remain in the row,
  // and "g" is the first character on row 4.
  EXPECT_EQ(row_text(fake.screen, 3).substr(74), "abcdef");
  EXPECT_EQ(row_text(fake.screen, 4).substr(0, 6), "ghij  ");

  press(editor, kHome);
  press(editor, kDel);
  // Everything moves one place left: "g" crosses back to column 80 of row 3, and the cell that
  // held "j" on row 4 must be blanked.
  EXPECT_EQ(row_text(fake.screen, 3).substr(74), "bcdefg");
  EXPECT_EQ(row_text(fake.screen, 4).substr(0, 6), "hij   ");

  press(editor, kIns);
  press(editor, "1");
  press(editor, "2");
  // Two insertions make 11 characters. Six stay on row 3, and "f", pushed over the break, now
  // leads the five on row 4.
  EXPECT_EQ(row_text(fake.screen, 3).substr(74), "12bcde");
  EXPECT_EQ(row_text(fake.screen, 4).substr(0, 6), "fghij ");

  editor.move_to_end();
  // With six of the 11 characters on row 3, the last is in column 5 of row 4 and the cursor stands
  // one past it.
  EXPECT_EQ(fake.screen.row(), 4);
  EXPECT_EQ(fake.screen.column(), 6);
  press(editor, kCtrlLeft);  // "12bcdefghij" is one word
  editor.show_position();
  EXPECT_EQ(fake.screen.row(), 3);
  EXPECT_EQ(fake.screen.column(), 75);
}

// A row-ending entry on the last scrolling row scrolls the screen, and the entry's first
// row moves up with it.
TEST(LineEditor, EntryOnRow24Scrolls) {
  FakeConsole fake;
  fake.console.locate(10, 1);
  fake.console.put_text("marker");
  // Row 25 gets text of its own to show that it keeps still while the rows above scroll.
  fake.console.locate(25, 1);
  fake.console.put_text("bottom");
  fake.console.locate(24, 70);
  LineEditor editor(fake.console);
  for (const char c : std::string("0123456789ABCDEFGHIJ")) press(editor, std::string(1, c));
  // Columns 70 to 80 hold 11 characters, so "B" needs a new row. Rows 1 to 24 move up by one: the
  // marker goes from row 10 to 9 and the start of the entry from 24 to 23, leaving row 24 for the
  // rest.
  EXPECT_EQ(row_text(fake.screen, 9).substr(0, 6), "marker");
  EXPECT_EQ(row_text(fake.screen, 23).substr(69), "0123456789A");
  EXPECT_EQ(row_text(fake.screen, 24).substr(0, 10), "BCDEFGHIJ ");
  EXPECT_EQ(row_text(fake.screen, 25).substr(0, 6), "bottom");

  press(editor, kHome);
  press(editor, kIns);
  // The line grows to 21 characters, 11 and 10, which still fit the two rows. The redraw crosses
  // the row break again and must reuse row 24.
  press(editor, "Z");
  EXPECT_EQ(row_text(fake.screen, 23).substr(69), "Z0123456789");
  EXPECT_EQ(row_text(fake.screen, 24).substr(0, 10), "ABCDEFGHIJ");
  EXPECT_EQ(row_text(fake.screen, 9).substr(0, 6), "marker");  // no second scroll
  editor.show_position();
  // The cursor is at position 1 after the "Z", hence column 71, on the row the start of the entry
  // scrolled to.
  EXPECT_EQ(fake.screen.row(), 23);
  EXPECT_EQ(fake.screen.column(), 71);
}

// On row 25 the continuation goes to row 24 (the bottom row never scrolls).
TEST(LineEditor, EntryOnRow25ContinuesOnRow24) {
  FakeConsole fake;
  fake.console.locate(24, 1);
  fake.console.put_text("above");
  fake.console.locate(25, 75);
  LineEditor editor(fake.console);
  for (const char c : std::string("abcdefghij")) press(editor, std::string(1, c));
  EXPECT_EQ(row_text(fake.screen, 25).substr(74), "abcdef");
  // The second part of the entry stands above the first, so the rows of an entry need not go
  // downwards. Row 24 was freed by scrolling: "above" is found on row 23, not overwritten.
  EXPECT_EQ(row_text(fake.screen, 24).substr(0, 5), "ghij ");
  EXPECT_EQ(row_text(fake.screen, 23).substr(0, 5), "above");
  // Esc has to blank both parts, six cells on row 25 and four on row 24, and bring position 0 back
  // to row 25.
  press(editor, "\x1b");
  EXPECT_EQ(row_text(fake.screen, 25).substr(74), "      ");
  EXPECT_EQ(row_text(fake.screen, 24).substr(0, 5), "     ");
  editor.show_position();
  EXPECT_EQ(fake.screen.row(), 25);
  EXPECT_EQ(fake.screen.column(), 75);
}

// A full row leaves the cursor past the last column, as printing does, so that the line
// end after the entry moves one row only.
TEST(LineEditor, EndOfAFullRowStandsPastTheLastColumn) {
  FakeConsole fake;
  fake.console.locate(5, 1);
  LineEditor editor(fake.console);
  for (int i = 0; i < 80; ++i) press(editor, "w");
  press(editor, "x");  // reaches row 6
  // Takes the "x" away again, so the text is 80 characters while the entry has already reached a
  // second row. The end must still be column 81 of row 5, not column 1 of row 6.
  press(editor, "\b");
  press(editor, kHome);
  editor.move_to_end();
  EXPECT_EQ(fake.screen.row(), 5);
  EXPECT_EQ(fake.screen.column(), 81);
  EXPECT_EQ(row_text(fake.screen, 6).substr(0, 1), " ");
}

// An entry that starts past the last column begins on the next row once something is typed.
TEST(LineEditor, EntryStartingPastTheLastColumn) {
  FakeConsole fake;
  fake.console.locate(5, 1);
  fake.console.put_text(std::string(80, '-'));
  // An assertion that stops the test, since the checks below mean nothing unless the cursor really
  // stands past the last column.
  ASSERT_EQ(fake.screen.column(), 81);
  LineEditor editor(fake.console);
  // Nothing is typed yet, so the cursor must stay where printing left it and not move to row 6
  // early.
  editor.show_position();
  EXPECT_EQ(fake.screen.row(), 5);
  EXPECT_EQ(fake.screen.column(), 81);
  press(editor, "a");
  press(editor, "b");
  EXPECT_EQ(row_text(fake.screen, 6).substr(0, 3), "ab ");
  EXPECT_EQ(row_text(fake.screen, 5), std::string(80, '-'));
  // Once text exists, position 0 is column 1 of row 6; Home must not return to column 81 of row 5.
  press(editor, kHome);
  editor.show_position();
  EXPECT_EQ(fake.screen.row(), 6);
  EXPECT_EQ(fake.screen.column(), 1);
}

TEST(EditLine, ShowsTheCursorOnlyWhileWaiting) {
  struct Case {
    std::vector<std::string> keys;
    // The shape in the frame presented just before Enter is read: underline when overwriting,
    // block in insert mode. Two presses of Ins lead back to the underline.
    CursorShape shape_at_last_wait;
  };
  const Case cases[] = {
      {{"a", "\r"}, CursorShape::underline},
      {{"a", kIns, "\r"}, CursorShape::block},
      {{kIns, kIns, "\r"}, CursorShape::underline},
  };
  for (const Case& c : cases) {
    FakeConsole fake;
    for (const std::string& key : c.keys) fake.keyboard.push(key);
    edit_line(fake.console);
    EXPECT_EQ(fake.display.last_frame().cursor_shape(), c.shape_at_last_wait);
    // The frames keep the shape as it was at each wait, while this looks at the live screen after
    // the return.
    EXPECT_EQ(fake.screen.cursor_shape(), CursorShape::hidden);
    // One frame at each wait, showing what was typed before it.
    ASSERT_EQ(fake.display.frames().size(), c.keys.size());
    std::string typed;
    // Indexing the frames by key is sound because the assertion above has matched the two counts.
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const Screen& frame = fake.display.frames()[i];
      EXPECT_NE(frame.cursor_shape(), CursorShape::hidden) << "wait " << i;
      // Both sides are two cells wide, the text padded with blanks: for "a" then Enter, frame 0
      // shows two blanks and frame 1 shows "a" and one blank.
      EXPECT_EQ(row_text(frame, 1).substr(0, 2), (typed + "  ").substr(0, 2)) << "wait " << i;
      // Added after the comparison, because frame i is presented before key i is read.
      if (c.keys[i] == "a") typed += "a";
    }
  }
}

TEST(EditLine, EnterTakesTheWholeLineWithTheCursorAfterIt) {
  FakeConsole fake;
  fake.console.locate(7, 20);
  // Home and Right leave the line's cursor at 1, inside the word, so a result cut at the cursor
  // would be "h".
  for (const std::string& key : chars("hello") + std::vector{kHome, kRight}) {
    fake.keyboard.push(key);
  }
  fake.keyboard.push("\r");
  EXPECT_EQ(edit_line(fake.console), "hello");
  EXPECT_EQ(fake.screen.row(), 7);
  // Five characters from column 20 end in column 24, and the cursor goes to the one after.
  EXPECT_EQ(fake.screen.column(), 25);
}

TEST(EditLine, BellsReachTheDisplay) {
  FakeConsole fake;
  fake.keyboard.push(kUp);
  fake.keyboard.push(kUp);
  // Enter also serves the bell count: the second Up rings after its own frame, and that bell is
  // delivered with the frame presented before Enter is read.
  fake.keyboard.push("\r");
  edit_line(fake.console);
  EXPECT_EQ(fake.display.bells(), 2);
}

// Redirected input: CR ends an entry, so does LF alone; the LF of a CR LF pair is dropped,
// although it is the first byte the next entry reads.
TEST(EditLine, RedirectedLineEnds) {
  // `entries` lists what calls of edit_line in a row must return until the bytes run out.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> entries;
  };
  // In "\n\nx\r\n\r\n" each of the first two line feeds ends an empty entry, "x" ends at its CR,
  // the LF after it is dropped, the next CR ends an empty entry and its LF is dropped too. In the
  // last row backspace removes "b", Esc clears "ac", and "z" is left.
  const Case cases[] = {
      {"cr lf", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"lf alone", "ab\ncd\n", {"ab", "cd"}},
      {"empty lines", "\n\nx\r\n\r\n", {"", "", "x", ""}},
      {"cr alone", "a\r\rb\r", {"a", "", "b"}},
      {"lf cr", "a\n\rb\n", {"a", "", "b"}},
      {"editing keys are bytes too",
       "ab\bc\x1b"
       "z\r\n",
       {"z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One console serves all entries of a case, since it remembers between calls whether the last
    // key was a CR.
    FakeConsole fake;
    // Needed for a lone LF to end an entry; at the keyboard it does not.
    fake.keyboard.set_redirected(true);
    fake.keyboard.push_bytes(c.bytes);
    fake.keyboard.set_end_when_empty(true);
    for (const std::string& expected : c.entries) EXPECT_EQ(edit_line(fake.console), expected);
    // A trailing LF after the last CR is no entry of its own: the input simply ends.
    EXPECT_EQ(test_support::error_number_of([&] { edit_line(fake.console); }),
              base::error::kInputPastEndOfFile);
  }
}

TEST(EditLine, LineFeedAtTheKeyboardIsIgnored) {
  FakeConsole fake;
  fake.keyboard.push_bytes("a\nb\r");
  // The fake is not redirected unless told so, and here the LF neither ends the entry nor goes
  // into it: both letters arrive in one line.
  EXPECT_EQ(edit_line(fake.console), "ab");
}

TEST(EditLine, RedirectedInputEndingDuringAnEntryIsAnError) {
  FakeConsole fake;
  fake.keyboard.set_redirected(true);
  // No line end follows, so the three characters are not returned as an entry; the call raises the
  // error instead.
  fake.keyboard.push_bytes("abc");
  fake.keyboard.set_end_when_empty(true);
  EXPECT_EQ(test_support::error_number_of([&] { edit_line(fake.console); }),
            base::error::kInputPastEndOfFile);
}

TEST(EditLine, BreakLeavesTheCursorAfterTheTypedText) {
  FakeConsole fake;
  fake.console.locate(12, 30);
  // Home and Ins move the cursor to the front and turn insert mode on, so the column and the
  // hidden cursor checked below must come from the break itself.
  for (const std::string& key : chars("yes") + std::vector{kHome, kIns}) fake.keyboard.push(key);
  fake.keyboard.push("\x03");
  // Keys queued behind the break must not reach the line: the cell after "yes" is checked to be
  // blank.
  fake.keyboard.push_bytes("left over");
  EXPECT_THROW(edit_line(fake.console), BreakEnding);
  EXPECT_EQ(fake.screen.row(), 12);
  EXPECT_EQ(fake.screen.column(), 33);
  EXPECT_EQ(row_text(fake.screen, 12).substr(29, 4), "yes ");
  EXPECT_EQ(fake.screen.cursor_shape(), CursorShape::hidden);
}

}  // namespace
}  // namespace console
