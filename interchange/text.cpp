#include "interchange/text.h"

#include <array>
#include <unordered_map>

#include "base/cp437.h"

namespace interchange {
namespace {

char32_t decode_at(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return s[i++];
  const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

// Codes the screen acts on instead of showing: their glyphs are imported as a look-alike.
bool screen_control(unsigned code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

// Letters CP437 lacks, by base letter. Latin-1 Supplement and Latin Extended-A cover the
// names of most European contacts; anything else falls to "?".
constexpr std::string_view kLatin1Base =  // U+00C0-U+00FF
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
constexpr std::string_view kExtendedABase =  // U+0100-U+017F
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRr"
    "SsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Every character CP437 has, by its glyph.
const std::unordered_map<char32_t, unsigned char>& glyph_codes() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, unsigned char>;
    for (unsigned code = 1; code <= 255; ++code) {
      if (!screen_control(code)) (*t)[base::cp437_glyph(static_cast<std::uint8_t>(code))] = code;
    }
    (*t)[U' '] = ' ';
    return t;
  }();
  return *table;
}

// Characters CP437 lacks but has a close likeness of.
std::optional<unsigned char> likeness(char32_t cp) {
  switch (cp) {
    case 0x2022:
      return 0xF9;  // bullet: CP437's bullet operator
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
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string description_utf8(std::string_view cp437) {
  std::size_t end = cp437.size();
  while (end > 0 && (cp437[end - 1] == ' ' || cp437[end - 1] == '\0')) --end;
  std::string out;
  for (std::size_t i = 0; i < end; ++i) {
    base::append_utf8(out, base::cp437_glyph(static_cast<std::uint8_t>(cp437[i])));
  }
  return out;
}

Cp437Text to_cp437(std::string_view utf8) {
  Cp437Text text;
  const auto& codes = glyph_codes();
  for (std::size_t i = 0; i < utf8.size();) {
    const char32_t cp = decode_at(utf8, i);
    if (cp == '\t' || cp == '\r' || cp == '\n') {
      text.bytes.push_back(' ');
      continue;
    }
    if (cp >= 0x20 && cp < 0x7F) {
      text.bytes.push_back(static_cast<char>(cp));
      continue;
    }
    if (const auto found = codes.find(cp); found != codes.end()) {
      text.bytes.push_back(static_cast<char>(found->second));
      continue;
    }
    if (const auto like = likeness(cp)) {
      text.bytes.push_back(static_cast<char>(*like));
      text.changed = true;
      continue;
    }
    text.changed = true;
    if (cp >= 0x0300 && cp <= 0x036F) continue;  // a combining accent on the letter before
    if (cp >= 0xC0 && cp <= 0xFF) {
      text.bytes.push_back(kLatin1Base[cp - 0xC0]);
    } else if (cp >= 0x100 && cp <= 0x17F) {
      text.bytes.push_back(kExtendedABase[cp - 0x100]);
    } else {
      text.bytes.push_back('?');
    }
  }
  return text;
}

std::optional<std::size_t> utf8_error(std::string_view text) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = b(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t extra;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000;
    } else {
      return i;
    }
    if (i + extra >= text.size()) return i;
    char32_t cp = c & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return i;
      cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
    i += extra + 1;
  }
  return std::nullopt;
}

std::string replace_invalid_utf8(std::string_view text, bool& replaced) {
  std::string out;
  while (const auto bad = utf8_error(text)) {
    out.append(text.substr(0, *bad)).append("\xEF\xBF\xBD");
    text.remove_prefix(*bad + 1);
    replaced = true;
  }
  return out.append(text);
}

std::string latin1_to_utf8(std::string_view text, bool windows_1252) {
  // Windows-1252's printable characters at 0x80-0x9F; the five holes read as "?".
  static constexpr std::array<char32_t, 32> kWindows = {
      0x20AC, '?',    0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, '?',    0x017D, '?',    '?',    0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, '?',    0x017E, 0x0178};
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = windows_1252 ? kWindows[c - 0x80] : U'?';
    base::append_utf8(out, cp);
  }
  return out;
}

}  // namespace interchange
