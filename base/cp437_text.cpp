#include "base/cp437_text.h"

#include "base/cp437.h"
#include "base/utf8.h"

namespace base {
namespace {

// The code of a glyph a text may hold.
std::optional<std::uint8_t> code_of(char32_t c) {
  const std::optional<std::uint8_t> code = cp437_code(c);
  if (code && screen_control(*code)) return std::nullopt;
  return code;
}

// Characters CP437 lacks but has a close likeness of.
std::optional<char> likeness(char32_t c) {
  switch (c) {
    case 0x2022:
      return '\xF9';  // bullet: CP437's bullet operator
    case 0x25CB:
      return 'o';
    case 0x2018:
    case 0x2019:
    case 0x2032:
    case 0x00B4:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
      return '"';
    case 0x201A:
      return ',';
    case 0x2010:
    case 0x2011:
    case 0x2013:
    case 0x2014:
    case 0x2212:
      return '-';
    case 0x00D7:
      return 'x';
    case '\t':
    case '\r':
    case '\n':
      return ' ';
    default:
      return std::nullopt;
  }
}

// Letters CP437 lacks, by base letter. Latin-1 Supplement and Latin Extended-A cover the
// names of most European contacts; anything else falls to "?".
constexpr std::string_view kLatin1Base =  // U+00C0-U+00FF
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kExtendedABase =  // U+0100-U+017F
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRr"
    "SsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// The nearest form of a character CP437 lacks; empty for one that is dropped.
std::string_view nearest(char32_t c) {
  static constexpr std::string_view kQuestion = "?";
  if (c >= 0x0300 && c <= 0x036F) return {};  // a combining accent on the letter before
  if (c >= 0xC0 && c <= 0xFF) return kLatin1Base.substr(c - 0xC0, 1);
  if (c >= 0x100 && c <= 0x17F) return kExtendedABase.substr(c - 0x100, 1);
  return kQuestion;
}

}  // namespace

bool screen_control(std::uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

Cp437Text to_cp437(std::string_view utf8, Unmapped policy) {
  Cp437Text text;
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Char d = decode_utf8(utf8.substr(at));
    at += d.length;
    const char32_t c = d.value.value_or(U'\uFFFD');
    if (const std::optional<std::uint8_t> code = code_of(c)) {
      text.bytes.push_back(static_cast<char>(*code));
      continue;
    }
    if (policy == Unmapped::refuse) {
      text.refused = c;
      return text;
    }
    if (const std::optional<char> like = likeness(c)) {
      text.bytes.push_back(*like);
      // A line end in a multi-line value is the value's own layout, not a loss.
      if (*like != ' ') text.changed = true;
      continue;
    }
    text.changed = true;
    text.bytes.append(nearest(c));
  }
  return text;
}

}  // namespace base
