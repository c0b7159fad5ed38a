// Text put into XML-like markup (SVG, the body of a desktop notification): the characters
// that markup reads as its own written as entities, everything else byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace base {

void append_markup_escaped(std::string& out, std::string_view text);

}  // namespace base
