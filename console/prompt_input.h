// Prompted entry: a prompt, one typed line through the line editor, and (for prompt_input)
// the line split into comma-separated fields converted to their targets. A line that does
// not fit its targets is answered with "Redo from start" and asked again, without limit;
// targets change only once a whole entry is accepted. Ctrl+C ends the program (BreakEnding).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "console/console.h"

namespace console {

// A single-precision number or a text.
using InputTarget = std::variant<float*, std::string*>;

void prompt_input(Console& con, std::string_view prompt, bool show_question_mark,
                  std::initializer_list<InputTarget> targets);

// The whole typed line, unchanged; never asked again.
void prompt_line(Console& con, std::string_view prompt, std::string& target);

}  // namespace console
