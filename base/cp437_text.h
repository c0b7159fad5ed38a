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
Cp437Text to_cp437(std::string_view utf8, Unmapped policy);

}  // namespace base
