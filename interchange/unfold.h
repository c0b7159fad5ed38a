// The two rules of iCalendar and vCard lines that more than one reader needs: where a line
// ends (CR, LF, CRLF or CR CR LF, the last how some phones store CRLF files) and where a
// logical line's name and parameters end. Built into the iCalendar module too.
#pragma once

#include <cstddef>
#include <string_view>

namespace interchange {

// The length of the line end at `at` (0 when there is none): the one rule of line ends and
// line numbers.
std::size_t line_end_at(std::string_view text, std::size_t at);

// Where a logical line's name and parameters end: its first colon outside double quotes
// (npos when there is none).
std::size_t colon_of(std::string_view line);

}  // namespace interchange
