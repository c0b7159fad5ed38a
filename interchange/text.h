// Text between the event file's code page 437 and the UTF-8 of other programs, as the import
// and export use it. CP437 to UTF-8 is exact for every code but 0, which reads as a blank; the
// way back is base::to_cp437 with the nearest policy, so an import never makes a beep.
#pragma once

#include <string>
#include <string_view>

namespace interchange {

// The description as other programs show it: UTF-8, trailing blanks and zero bytes removed.
std::string description_utf8(std::string_view cp437);

// ISO 8859-1 (and Windows-1252, which most "Latin-1" files really are) to UTF-8.
std::string latin1_to_utf8(std::string_view text, bool windows_1252);

}  // namespace interchange
