// The PC character set: what each of the 256 cell codes looks like. Every code, control
// codes included, has a printable glyph: the Unicode character of the PC's text-mode font
// (code 0 is a blank), and a printable ASCII stand-in (0x20-0x7E) for terminals that cannot
// show Unicode. Neither ever yields a control character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace base {

// The Unicode glyph of `code`; never below U+0020, never U+007F-U+009F.
char32_t cp437_glyph(std::uint8_t code);

// A printable ASCII character that looks like `code`: box drawing as + - |, accented letters
// as their base letter, symbols without a likeness as '?'.
char cp437_ascii(std::uint8_t code);

// Appends the UTF-8 form of `glyph` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t glyph);

// The code page 437 code of a Unicode character typed as text (codes 128-255 only: the
// glyphs of the control codes are not typeable, so pasting one never acts as a control key).
std::optional<std::uint8_t> cp437_from_unicode(char32_t ch);

}  // namespace base
