// The two command-line requests the program answers without starting its screen:
// "--help" (a short usage) and "--version" (name and version). The first of them among the
// arguments wins; every other argument is ignored, so an ordinary start gets std::nullopt.
// Nothing touches the terminal: the text goes to the given stream only.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace screens {

// "kalendro <version>\n".
std::string_view version_text();

// The --help text, lines of at most 80 columns.
std::string_view usage_text();

// The exit status when --help or --version was given (0, or 1 when the text could not be
// written), std::nullopt when the program should start as usual.
std::optional<int> handle_arguments(int argc, char** argv, std::FILE* out);

}  // namespace screens
