// The help texts: the program's usage (-h, --help) and each command's, at most 79 columns
// a line, and the version line. Nothing here touches the terminal.
#pragma once

#include <string_view>

namespace commands {

// "kalendro <version>\n".
std::string_view version_text();
// The program's help, or `command`'s; empty for a name that is no command.
std::string_view usage_text(std::string_view command = "");
// The one line that follows a usage error: where to read more.
std::string usage_hint(std::string_view command);

}  // namespace commands
