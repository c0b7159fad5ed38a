// The one way a message repeats a value from outside (a file name, a folder, a typed
// argument, a value read from an input), so that what reaches a terminal can never act on it.
// Printable text, UTF-8 included, stays as it is; C0 controls, DEL, C1 controls (as 8-bit bytes
// or UTF-8), the marks that reorder or break lines, and bytes that are not UTF-8 become escapes
// (\e, \a, \t, \x7f, \x9b, \u009b, \u202e); a backslash becomes \\, so every escape reads back
// one way. A value longer than kQuotedLimit bytes of result is cut, at a character, with "...".
// Call it qualified: on a std::string, an unqualified call also finds std::quoted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kQuotedLimit = 200;

std::string quoted(std::string_view value);

}  // namespace base
