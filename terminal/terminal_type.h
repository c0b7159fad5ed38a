// What the environment says about the terminal the screen would go to. The full screen
// needs a terminal that can move its cursor; a dumb one (TERM "dumb", empty or unset)
// cannot. The locale's name may say whether the terminal takes UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace terminal {

// One line saying why a terminal of type `term` (null: TERM unset) cannot show the screen
// and which TERM to use; nothing when it can.
std::optional<std::string> why_not_addressable(const char* term);

// Whether a locale named `name` ("en_US.UTF-8", "C.utf8", "C"; empty: the C locale) uses
// UTF-8; nothing when the name alone does not tell.
std::optional<bool> utf8_by_locale_name(std::string_view name);

}  // namespace terminal
