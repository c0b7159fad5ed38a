// What TERM says about the terminal the screen would go to. The full screen needs a
// terminal that can move its cursor; a dumb one (TERM "dumb", empty or unset) cannot.
#pragma once

#include <optional>
#include <string>

namespace terminal {

// One line saying why a terminal of type `term` (null: TERM unset) cannot show the screen
// and which TERM to use; nothing when it can.
std::optional<std::string> why_not_addressable(const char* term);

}  // namespace terminal
