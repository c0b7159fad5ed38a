// The content lines of a vCard (2.1, 3.0 or 4.0): split into group, name,
// parameters and value, the value decoded from quoted-printable and from its declared
// character set into UTF-8. A line with no name or no colon, an unknown character set or
// invalid UTF-8 (replaced by U+FFFD) is noted as the line's fault, never thrown: whether it
// matters depends on whether the card needs that property.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/logical_lines.h"

namespace interchange {

struct ContentLine {
  int line = 0;       // where the line starts
  std::string group;  // "item1" of "item1.X-ABDATE", upper case
  std::string name;   // upper case
  // Upper-case names; a vCard 2.1 bare parameter ("QUOTED-PRINTABLE", "HOME") has an empty
  // name. Values keep their case, without quotes.
  std::vector<std::pair<std::string, std::string>> params;
  std::string value;  // UTF-8, escapes still in (see unescape_text)
  std::string fault;  // empty, or what was wrong with the line (no name: it is unreadable)

  // The parameter's value, or nothing; a bare parameter is found by its value.
  std::optional<std::string> param(std::string_view name) const;
};

// One logical line (soft line breaks already joined) split and decoded; a line whose value
// was passed over has its name and parameters, no value, and the fault its value had. A value
// without a CHARSET parameter is read in `charset`.
ContentLine content_line(const LogicalLine& line, std::string_view charset = "UTF-8");
// Whether the value of a line with these name and parameters is quoted-printable, as
// content_line judges it.
bool decodes_quoted_printable(std::string_view head);

// A text value with its backslash escapes resolved ("\n" a line end, "\," a comma).
std::string unescape_text(std::string_view value);
// A structured value split at the semicolons that are not escaped, each part unescaped.
std::vector<std::string> split_structured(std::string_view value);

}  // namespace interchange
