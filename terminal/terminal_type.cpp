/*
 * Judges by string comparison alone, from a TERM value and a locale name the caller passes in,
 * whether the cursor can be moved and whether UTF-8 is used.
 */
#include "terminal/terminal_type.h"

#include <cctype>

namespace terminal {

std::optional<std::string> why_not_addressable(const char* term) {
  std::string said;
  // Null goes first: the later tests read through the pointer.
  if (term == nullptr) {
    said = "TERM is not set";
  } else if (*term == '\0') {
    said = "TERM is empty";
  } else if (std::string_view(term) == "dumb") {
    said = "TERM=dumb names a terminal that cannot move the cursor";
  } else {
    return std::nullopt;
  }
  return said +
         ", and the full screen needs a terminal that can move the cursor; set TERM to the "
         "terminal's type, such as TERM=xterm-256color";
}

std::optional<bool> utf8_by_locale_name(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX") return false;
  const auto dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // The codeset runs from the dot to a modifier ("@euro"), in any case, with or without '-'.
  std::string codeset;
  // With no '@' the count wraps to near npos and substr stops at the name's end;
  // "de_DE.utf-8@euro" gives 11 - 5 - 1 = 5 characters, "utf-8".
  for (const char c : name.substr(dot + 1, name.find('@', dot) - dot - 1)) {
    if (c != '-') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (codeset == "utf8") return true;
  return std::nullopt;
}

}  // namespace terminal
