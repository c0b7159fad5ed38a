#include "base/cp437_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/cp437.h"
#include "base/utf8.h"

namespace base {
namespace {

// The code of each glyph a text may hold, sorted by glyph. Code 0 looks like a blank but is
// no character of a text; a blank is code 32.
std::optional<std::uint8_t> code_of(char32_t c) {
  using Pair = std::pair<char32_t, std::uint8_t>;
  static const auto table = [] {
    std::array<Pair, 256> pairs{};
    std::size_t n = 0;
    for (int code = 1; code < 256; ++code) {
      const auto b = static_cast<std::uint8_t>(code);
      if (!screen_control(b)) pairs[n++] = {cp437_glyph(b), b};
    }
    std::sort(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(n));
    return std::pair{pairs, n};
  }();
  const auto end = table.first.begin() + static_cast<std::ptrdiff_t>(table.second);
  const auto it = std::lower_bound(table.first.begin(), end, Pair{c, 0});
  if (it == end || it->first != c) return std::nullopt;
  return it->second;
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
