// UTF-8 text into code page 437, the event file's character set, under an explicit policy for
// what the set lacks: refuse names the first such character; nearest keeps a likeness (an
// accent dropped, typographic quotes as plain ones) or writes "?". Either way the result never
// holds a code the screen acts on instead of showing (screen_control): typed as its glyph,
// such a code is lacking too, so no description can beep or break its row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The codes the screen acts on when printed: the bell, tab, line feed, vertical tab, form
// feed, carriage return and the four cursor moves 28 to 31.
bool screen_control(std::uint8_t code);

enum class Unmapped { refuse, nearest };

struct Cp437Text {
  std::string bytes;                // one byte per character (incomplete when refused)
  bool changed = false;             // nearest: something was approximated, dropped or "?"
  std::optional<char32_t> refused;  // refuse: the first character the set lacks
};

// `utf8` must be valid UTF-8 (utf8_error). With nearest, tabs and line ends become blanks.
// The letters of U+00A0-U+00FF that the set lacks become what ICU's Latin-ASCII makes of
// them (ø as "o", Þ as "TH"), so a transliterating caller needs nothing more for them.
Cp437Text to_cp437(std::string_view utf8, Unmapped policy);

// The code of `c` in a text: held by the set and no screen control.
std::optional<std::uint8_t> cp437_text_code(char32_t c);

// The nearest policy, one pass, appended to `text`, up to the first character past U+00FF
// that the set lacks (a letter of another script, a combining mark, a dash), which a caller
// may write better than "?": the bytes of `utf8` taken.
std::size_t append_cp437(std::string_view utf8, Cp437Text& text);

}  // namespace base
