/*
 * Turns keys into edits of one typed line and keeps the screen showing it, wrapped and scrolled
 * from where the entry began. A key is first classified into an action; handle_key applies the
 * action to the text and the cursor index, and changed cells go through draw, which finds their
 * screen row in rows_ and adds rows as the text reaches them. Drawing leaves the screen cursor at
 * the last cell drawn, so show_position has to run before the next wait. edit_line repeats this
 * cycle: position and show the cursor, take a key, hide the cursor, handle the key.
 */
#include "console/line_editor.h"

#include <algorithm>
#include <cstdint>

#include "base/runtime_error.h"
#include "console/ending.h"
#include "console/scan_codes.h"

namespace console {

namespace {

enum class Action {
  type,  // the key's character goes into the line
  enter,
  backspace,
  del,
  left,
  right,
  home,
  end,
  word_left,
  word_right,
  delete_to_end,
  clear,
  tab,
  toggle_insert,
  break_key,
  insert_off,  // Ctrl+J: nothing but leaving insert mode
  refuse,      // the bell
  ignore,
};

constexpr int kWidth = Screen::kColumns;

// The control characters that are not editing keys and go into the line as glyphs.
bool is_glyph_control(std::uint8_t code) {
  switch (code) {
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return true;
    default:
      return false;
  }
}

// Codes from 32 up are text, 127 and 128-255 included, so the code has to be unsigned here.
Action classify_character(std::uint8_t code) {
  if (code >= 32 || is_glyph_control(code)) return Action::type;
  switch (code) {
    case 13:
      return Action::enter;
    case 8:
      return Action::backspace;
    case 29:
      return Action::left;
    case 28:
      return Action::right;
    case 11:
      return Action::home;
    case 14:
      return Action::end;
    case 2:
      return Action::word_left;
    case 6:
      return Action::word_right;
    case 5:
      return Action::delete_to_end;
    case 27:
    case 21:
      return Action::clear;
    case 9:
      return Action::tab;
    case 18:
      return Action::toggle_insert;
    case 3:
      return Action::break_key;
    case 10:
      return Action::insert_off;
    case 7:
    case 12:
      return Action::refuse;
    default:
      return Action::ignore;  // Ctrl+T (no label line), Ctrl+^, Ctrl+_, code 0
  }
}

bool refused_scan_code(std::uint8_t code) {
  switch (code) {
    case scan::kUp:
    case scan::kDown:
    case scan::kPageUp:
    case scan::kPageDown:
    case scan::kCtrlHome:
    case scan::kCtrlPageUp:
    case scan::kCtrlPageDown:
    case scan::kShiftTab:
      return true;
    default:
      break;
  }
  // Both ends count and so does everything numbered between them, so the ranges below depend on
  // the numeric order of the scan codes.
  const auto within = [code](std::uint8_t first, std::uint8_t last) {
    return code >= first && code <= last;
  };
  return within(scan::kAltQ, scan::kAltP) || within(scan::kAltA, scan::kAltL) ||
         within(scan::kAltZ, scan::kAltM) ||
         within(scan::kAlt1, scan::kAlt0) ||       // Alt+minus and Alt+equals are ignored
         within(scan::kShiftF1, scan::kAltF10) ||  // F1-F10 with Shift, Ctrl or Alt
         within(scan::kShiftF11, scan::kAltF12);   // F11, F12 with Shift, Ctrl or Alt
}

Action classify_extended(std::uint8_t code) {
  switch (code) {
    case scan::kBreak:
      return Action::break_key;  // the keyboard's entry for Ctrl+Break
    case scan::kHome:
      return Action::home;
    case scan::kEnd:
      return Action::end;
    case scan::kLeft:
      return Action::left;
    case scan::kRight:
      return Action::right;
    case scan::kInsert:
      return Action::toggle_insert;
    case scan::kDelete:
      return Action::del;
    case scan::kCtrlLeft:
      return Action::word_left;
    case scan::kCtrlRight:
      return Action::word_right;
    case scan::kCtrlEnd:
      return Action::delete_to_end;
    default:
      return refused_scan_code(code) ? Action::refuse : Action::ignore;
  }
}

Action classify(Key key) {
  return key.extended ? classify_extended(key.code) : classify_character(key.code);
}

// Typing, Backspace, Del, Tab and refused keys keep insert mode. toggle_insert must stay out of
// this list: handle_key clears the mode before it acts, so Ins could then turn it on but never
// off.
bool leaves_insert_mode(Action action) {
  switch (action) {
    case Action::enter:
    case Action::clear:
    case Action::left:
    case Action::right:
    case Action::home:
    case Action::end:
    case Action::word_left:
    case Action::word_right:
    case Action::delete_to_end:
    case Action::insert_off:
    case Action::break_key:
      return true;
    default:
      return false;
  }
}

// Plain ASCII ranges: codes from 128 up count as separators, whether char is signed or not.
bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

LineEditor::LineEditor(Console& con) : console_(con) {
  const Screen& screen = console_.screen();
  if (screen.column() > kWidth) {
    // Past the last column: the first character typed wraps to the next row.
    anchor_row_ = screen.row();
    // rows_ stays empty until the first draw adds the row below anchor_row_; position 0 is then
    // column 1 of that row.
    start_column_ = 1;
  } else {
    start_column_ = screen.column();
    rows_.push_back(screen.row());
  }
}

LineEditor::Result LineEditor::handle_key(Key key) {
  const Action action = classify(key);
  // Comes before the switch because Enter and Break return from inside it.
  if (leaves_insert_mode(action)) insert_ = false;
  switch (action) {
    case Action::type:
      enter_char(key.code);
      break;
    case Action::enter:
      return Result::enter;
    case Action::break_key:
      return Result::break_key;
    case Action::backspace:
      if (line_.empty()) break;
      // At position 0 the character under the cursor goes instead: "abc" becomes "bc" and the
      // cursor stays.
      if (cursor_ == 0) {
        erase(0, 1);
      } else {
        --cursor_;
        erase(cursor_, 1);
      }
      break;
    case Action::del:
      if (cursor_ < line_.size()) erase(cursor_, 1);
      break;
    case Action::left:
      if (cursor_ > 0) --cursor_;
      break;
    case Action::right:
      if (cursor_ < line_.size()) {
        ++cursor_;
      } else {
        enter_char(' ');
      }
      break;
    case Action::home:
      cursor_ = 0;
      break;
    case Action::end:
      cursor_ = line_.size();
      break;
    // Back over separators first, then to the start of the word: in "ab, ;cd;; " the cursor goes
    // from 10 to 7 and on to 5.
    case Action::word_left:
      while (cursor_ > 0 && !is_word_char(line_[cursor_ - 1])) --cursor_;
      while (cursor_ > 0 && is_word_char(line_[cursor_ - 1])) --cursor_;
      break;
    // Over the rest of the word, then the separators: in "one two three" from 0 to 3 and on to 4.
    // Without a further word it stops at the end of the line.
    case Action::word_right:
      while (cursor_ < line_.size() && is_word_char(line_[cursor_])) ++cursor_;
      while (cursor_ < line_.size() && !is_word_char(line_[cursor_])) ++cursor_;
      break;
    case Action::delete_to_end:
      erase(cursor_, line_.size() - cursor_);
      break;
    case Action::clear:
      // erase leaves cursor_ alone, so it is set here to stay within the line.
      cursor_ = 0;
      erase(0, line_.size());
      break;
    case Action::tab:
      // The count is fixed before cursor_ moves: 8 - 3 = 5 blanks at position 3, a full 8 at
      // position 8. They go in as typed blanks, so they overwrite unless insert mode is on.
      for (std::size_t n = 8 - cursor_ % 8; n > 0; --n) enter_char(' ');
      break;
    case Action::toggle_insert:
      insert_ = !insert_;
      break;
    case Action::refuse:
      bell();
      break;
    case Action::insert_off:
    case Action::ignore:
      break;
  }
  return Result::editing;
}

void LineEditor::enter_char(std::uint8_t code) {
  // Overwriting inside the line adds nothing, so it still works at the full 255 characters.
  const bool grows = insert_ || cursor_ == line_.size();
  if (grows && line_.size() >= kMaxEntryLength) {
    bell();
    return;
  }
  const std::size_t old_length = line_.size();
  if (insert_ && cursor_ < line_.size()) {
    line_.insert(line_.begin() + static_cast<std::ptrdiff_t>(cursor_), static_cast<char>(code));
    redraw_from(cursor_, old_length);
  } else {
    if (cursor_ < line_.size()) {
      line_[cursor_] = static_cast<char>(code);
    } else {
      line_ += static_cast<char>(code);
    }
    draw(cursor_, code);
  }
  ++cursor_;
}

// from must not lie past the end of the line. Moving cursor_ is left to the caller.
void LineEditor::erase(std::size_t from, std::size_t count) {
  if (count == 0) return;
  const std::size_t old_length = line_.size();
  line_.erase(from, count);
  redraw_from(from, old_length);
}

// Draws the text from the given index on, then blanks the cells that only the old text reached.
// When "abc" loses its "a", "bc" is drawn at 0 and 1 and a blank at 2.
void LineEditor::redraw_from(std::size_t from, std::size_t old_length) {
  for (std::size_t i = from; i < line_.size(); ++i) {
    draw(i, static_cast<std::uint8_t>(line_[i]));
  }
  for (std::size_t i = line_.size(); i < old_length; ++i) draw(i, ' ');
}

void LineEditor::draw(std::size_t index, std::uint8_t code) {
  // With 80 columns and an entry begun in column 75, index 6 gives offset 80: second row, column
  // 1.
  const std::size_t offset = static_cast<std::size_t>(start_column_ - 1) + index;
  const std::size_t row_index = offset / kWidth;
  while (rows_.size() <= row_index) add_row();
  const int row = rows_[row_index];
  if (row < 1) return;  // scrolled off the top
  console_.locate(row, static_cast<int>(offset % kWidth) + 1);
  console_.put_char(code);
}

// The entry reaches a new row: a line end from the row above, scrolling as printed text
// does. Scrolling moves every row of the entry in the scroll area up with it.
void LineEditor::add_row() {
  const int previous = rows_.empty() ? anchor_row_ : rows_.back();
  console_.locate(std::max(previous, 1), 1);
  console_.new_line();
  // From the last scrolling row or the bottom row the line end lands on kScrollRows. An entry on
  // row 24 then has rows 23 and 24; one begun on row 25 keeps 25, which does not scroll, and
  // continues on 24.
  if (previous >= Screen::kScrollRows) {
    for (int& row : rows_) {
      // A row can drop below 1 here; draw and show_position skip such rows.
      if (row <= Screen::kScrollRows) --row;
    }
    rows_.push_back(Screen::kScrollRows);
  } else {
    rows_.push_back(previous + 1);
  }
}

void LineEditor::show_position() {
  if (rows_.empty()) return;  // nothing typed yet at a start past the last column
  const std::size_t offset = static_cast<std::size_t>(start_column_ - 1) + cursor_;
  const std::size_t row_index = offset / kWidth;
  const int column = static_cast<int>(offset % kWidth) + 1;
  if (column == 1 && cursor_ > 0 && cursor_ == line_.size()) {
    // Right after a character in the last column: stand past it, as printing leaves it,
    // so that the line end after the entry moves one row only.
    const int row = rows_[row_index - 1];
    if (row < 1) return;
    console_.locate(row, kWidth);
    // Printing the same character again moves the cursor past the column without changing the
    // screen.
    console_.put_char(static_cast<std::uint8_t>(line_[cursor_ - 1]));
    return;
  }
  if (row_index >= rows_.size()) return;
  const int row = rows_[row_index];
  if (row >= 1) console_.locate(row, column);
}

void LineEditor::move_to_end() {
  cursor_ = line_.size();
  show_position();
}

void LineEditor::bell() { console_.put_char(7); }

std::string edit_line(Console& con) {
  LineEditor editor(con);
  const bool redirected = con.input_redirected();
  Screen& screen = con.screen();
  for (;;) {
    editor.show_position();
    screen.set_cursor_shape(editor.insert_mode() ? CursorShape::block : CursorShape::underline);
    const KeyPoll key = con.next_key();
    // Hidden before the key is looked at, so the error, Enter and Break exits all leave it hidden.
    screen.set_cursor_shape(CursorShape::hidden);
    // Has to precede the dereference of key.key, which holds no key at the end of the input.
    if (key.end_of_input) base::raise_error(base::error::kInputPastEndOfFile);

    Key typed = *key.key;
    if (redirected && typed == Key::character('\n')) {
      // The carriage return ended the previous entry, so its line feed is met by a later call; the
      // console's flag outlives the editor.
      if (key.after_carriage_return) continue;
      typed = Key::character('\r');  // a line ended by a line feed alone
    }
    switch (editor.handle_key(typed)) {
      case LineEditor::Result::editing:
        break;
      case LineEditor::Result::enter:
        editor.move_to_end();
        return editor.line();
      case LineEditor::Result::break_key:
        // The typed text is not handed on with the exception, but it stays on the screen with the
        // cursor after it.
        editor.move_to_end();
        throw BreakEnding{};
    }
  }
}

}  // namespace console
