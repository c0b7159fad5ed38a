// Text between the event file's code page 437 and the UTF-8 of other programs, as the import
// and export use it. CP437 to UTF-8 is exact for every code but 0, which reads as a blank; the
// way back is base::to_cp437 with the nearest policy, so an import never makes a beep.
#pragma once

#include <string>
#include <string_view>

namespace interchange {

// The description as other programs show it: UTF-8, trailing blanks and zero bytes removed.
std::string description_utf8(std::string_view cp437);

// The names and values of the formats are ASCII, told apart without regard to case.
std::string upper(std::string_view text);
bool equal_nocase(std::string_view a, std::string_view b);

// `text` with every malformed UTF-8 sequence written as U+FFFD; `replaced` is set when one
// was.
std::string replace_invalid_utf8(std::string_view text, bool& replaced);

// ISO 8859-1 (and Windows-1252, which most "Latin-1" files really are) to UTF-8.
std::string latin1_to_utf8(std::string_view text, bool windows_1252);

// Whether a spreadsheet would run this CSV description as a formula ("=", "+", "-" or "@"
// first) once one leading apostrophe is taken off as the mark of text: the export puts one
// in front of such a description, and the import takes it off, so every text comes back.
bool csv_text_marked(std::string_view field);

}  // namespace interchange
