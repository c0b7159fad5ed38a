// Text between the event file's code page 437 and the UTF-8 of other programs. CP437 to
// UTF-8 is exact for every code but 0, which reads as a blank. UTF-8 to CP437 keeps every
// character CP437 has, drops the accent of a letter it lacks (a-tilde becomes a), and writes
// anything else as "?"; the glyphs of the codes the screen treats as controls (7, 9 to 13,
// 28 to 31) come back as their nearest printable code, so an import never makes a beep.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace interchange {

// The description as other programs show it: UTF-8, trailing blanks and zero bytes removed.
std::string description_utf8(std::string_view cp437);

struct Cp437Text {
  std::string bytes;     // one byte per character
  bool changed = false;  // some character was approximated, dropped or written as "?"
};

// `utf8` must be valid UTF-8 (see utf8_error). Tabs and line ends become blanks.
Cp437Text to_cp437(std::string_view utf8);

// The byte offset of the first invalid UTF-8 sequence (overlong forms, surrogates and code
// points past U+10FFFF included), or nothing when the text is valid.
std::optional<std::size_t> utf8_error(std::string_view text);

// `text` with every byte of an invalid sequence written as U+FFFD; `replaced` is set when
// one was.
std::string replace_invalid_utf8(std::string_view text, bool& replaced);

// ISO 8859-1 (and Windows-1252, which most "Latin-1" files really are) to UTF-8.
std::string latin1_to_utf8(std::string_view text, bool windows_1252);

}  // namespace interchange
