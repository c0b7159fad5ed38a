// The logical lines of iCalendar and vCard text. A line ends at CR, LF, CRLF or CR CR LF (the
// last is how some phones store CRLF files); a line that starts with a blank or a tab
// continues the one before, whatever the octet before the fold was, so a property name or
// a colon may be split. Empty lines are passed over. Built into the iCalendar module too.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

struct FoldedLine {
  int line = 0;           // where it starts, from 1
  std::string_view text;  // into the input, or into the storage when it was folded
};

// `storage` keeps the joined lines; a deque never moves them.
std::vector<FoldedLine> unfold_lines(std::string_view text, std::deque<std::string>& storage);

// The length of the line end at `at` (0 when there is none): the one rule unfold_lines and
// line numbers share.
std::size_t line_end_at(std::string_view text, std::size_t at);

// Where a logical line's name and parameters end: its first colon outside double quotes
// (npos when there is none).
std::size_t colon_of(std::string_view line);

// The line (from 1) that holds byte `offset`.
int line_of(std::string_view text, std::size_t offset);

// line_of for offsets that never decrease, in one pass over the text however many there are.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  int line_of(std::size_t offset);

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

}  // namespace interchange
