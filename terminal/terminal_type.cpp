#include "terminal/terminal_type.h"

#include <string_view>

namespace terminal {

std::optional<std::string> why_not_addressable(const char* term) {
  std::string said;
  if (term == nullptr) {
    said = "TERM is not set";
  } else if (*term == '\0') {
    said = "TERM is empty";
  } else if (std::string_view(term) == "dumb") {
    said = "TERM=dumb cannot move the cursor";
  } else {
    return std::nullopt;
  }
  return said +
         ", and the full screen needs a terminal that can; set TERM to the terminal's type, "
         "such as TERM=xterm-256color";
}

}  // namespace terminal
