// English month names for the screens. Any number that is not exactly one of the whole
// numbers 1 to 12 gives a single blank, so a bad month in the file never stops a screen.
#pragma once

#include <string>

namespace screens {

std::string month_name(float month);

}  // namespace screens
