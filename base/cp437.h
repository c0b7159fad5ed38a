// The PC character set: what each of the 256 cell codes looks like. Every code, control
// codes included, has a printable glyph: the Unicode character of the PC's text-mode font
// (code 0 is a blank), and a printable ASCII stand-in (0x20-0x7E) for terminals that cannot
// show Unicode. Neither ever yields a control character.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The Unicode glyph of `code`; never below U+0020, never U+007F-U+009F.
char32_t cp437_glyph(std::uint8_t code);

// A printable ASCII character that looks like `code`: box drawing as + - |, accented letters
// as their base letter, symbols without a likeness as '?'.
char cp437_ascii(std::uint8_t code);

// A glyph's UTF-8 bytes, ready to copy whole: `size` of the four are used.
struct Utf8Glyph {
  char bytes[4];
  std::uint8_t size;
  std::string_view text() const { return {bytes, size}; }
};

// The UTF-8 form of cp437_glyph(code), from a table made once for every code.
const Utf8Glyph& cp437_utf8(std::uint8_t code);
// That table whole, for a caller that keeps a copy of its own.
const std::array<Utf8Glyph, 256>& cp437_utf8_table();

// Code page 437 `bytes` in UTF-8, each byte as its glyph.
std::string cp437_to_utf8(std::string_view bytes);

// Appends the UTF-8 form of `glyph` (a Unicode scalar value) to `out`.
void append_utf8(std::string& out, char32_t glyph);

// The code whose glyph is `glyph`, 1 to 255 (a blank is code 32: code 0 looks like one but is
// no character of a text).
std::optional<std::uint8_t> cp437_code(char32_t glyph);

// The code page 437 code of a Unicode character typed as text (codes 128-255 only: the
// glyphs of the control codes are not typeable, so pasting one never acts as a control key).
std::optional<std::uint8_t> cp437_from_unicode(char32_t ch);

}  // namespace base
