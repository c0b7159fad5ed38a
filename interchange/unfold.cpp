/*
 * Finds line ends and the colon before a value by scanning views, without copying text.
 */
#include "interchange/unfold.h"

namespace interchange {

std::size_t line_end_at(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  // The longer forms are tried before a lone CR, or CR LF would count as two line ends.
  if (text.substr(at, 2) == "\r\n") return 2;
  if (text.substr(at, 3) == "\r\r\n") return 3;
  return 1;
}

std::size_t colon_of(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

}  // namespace interchange
