#include "base/cp437_text.h"

#include <array>

#include "base/cp437.h"
#include "base/utf8.h"

namespace base {
namespace {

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
    case '\t':
    case '\r':
    case '\n':
      return ' ';
    default:
      return std::nullopt;
  }
}

// Latin-1 letters and signs CP437 lacks, as Latin-ASCII writes them.
std::string_view latin1_likeness(char32_t c) {
  switch (c) {
    case 0xA9:
      return "(C)";
    case 0xAD:
      return "-";
    case 0xAE:
      return "(R)";
    case 0xBE:
      return " 3/4";
    case 0xD7:
      return "*";
    case 0xDE:
      return "TH";
    case 0xFE:
      return "th";
    default:
      break;
  }
  // U+00C0-U+00FF: the letter without its mark.
  static constexpr std::string_view kBase =
      "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY??aaaaaaaceeeeiiiidnooooo?ouuuuy?y";
  if (c >= 0xC0 && kBase[c - 0xC0] != '?') return kBase.substr(c - 0xC0, 1);
  return {};
}

// Letters CP437 lacks past Latin-1, by base letter, for the nearest policy alone.
constexpr std::string_view kExtendedABase =  // U+0100-U+017F
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRr"
    "SsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// The nearest form of a character past U+00FF that CP437 lacks; empty for one dropped.
std::string_view nearest(char32_t c) {
  static constexpr std::string_view kQuestion = "?";
  if (c >= 0x0300 && c <= 0x036F) return {};  // a combining accent on the letter before
  if (c >= 0x100 && c <= 0x17F) return kExtendedABase.substr(c - 0x100, 1);
  return kQuestion;
}

// What U+0000-U+00FF become: their code, or the nearest policy's text.
struct Latin1 {
  char text[4];
  std::uint8_t size;
  bool held;     // text is the character's own code
  bool changed;  // the nearest form is a loss (a blank for a line end is not)
};

const std::array<Latin1, 256>& latin1_table() {
  static const std::array<Latin1, 256> table = [] {
    std::array<Latin1, 256> t{};
    for (char32_t c = 0; c < 256; ++c) {
      Latin1& e = t[c];
      const auto put = [&e](std::string_view s) {
        for (const char b : s) e.text[e.size++] = b;
      };
      if (const std::optional<std::uint8_t> code = cp437_text_code(c)) {
        e.text[e.size++] = static_cast<char>(*code);
        e.held = true;
      } else if (const std::optional<char> like = likeness(c); like) {
        e.text[e.size++] = *like;
        e.changed = *like != ' ';
      } else if (const std::string_view letter = latin1_likeness(c); !letter.empty()) {
        put(letter);
        e.changed = true;
      } else {
        put("?");
        e.changed = true;
      }
    }
    return t;
  }();
  return table;
}

bool printable_ascii(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// The text codes of the glyphs past U+00FF, by 256-character page: every one lies below
// U+2700. 0 where the set lacks the character.
struct HighPages {
  std::array<std::uint8_t, 0x27> page{};  // 1 + its index in codes, or 0 for none
  std::array<std::array<std::uint8_t, 256>, 8> codes{};
};

const HighPages& high_pages() {
  static const HighPages pages = [] {
    HighPages p;
    std::size_t used = 0;
    for (int code = 1; code < 256; ++code) {
      const char32_t g = cp437_glyph(static_cast<std::uint8_t>(code));
      if (g < 0x100 || screen_control(static_cast<std::uint8_t>(code))) continue;
      std::uint8_t& slot = p.page[g >> 8];
      if (slot == 0) slot = static_cast<std::uint8_t>(++used);
      p.codes[slot - 1][g & 0xFF] = static_cast<std::uint8_t>(code);
    }
    return p;
  }();
  return pages;
}

std::optional<std::uint8_t> high_code(const HighPages& pages, char32_t c) {
  if (c >= 0x2700 || pages.page[c >> 8] == 0) return std::nullopt;
  const std::uint8_t code = pages.codes[pages.page[c >> 8] - 1][c & 0xFF];
  if (code == 0) return std::nullopt;
  return code;
}

}  // namespace

bool screen_control(std::uint8_t code) {
  return code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31);
}

std::optional<std::uint8_t> cp437_text_code(char32_t c) {
  if (c < 0x80) {
    if (printable_ascii(static_cast<unsigned char>(c))) return static_cast<std::uint8_t>(c);
  }
  const std::optional<std::uint8_t> code = cp437_code(c);
  if (code && screen_control(*code)) return std::nullopt;
  return code;
}

std::size_t append_cp437(std::string_view utf8, Cp437Text& text) {
  const std::array<Latin1, 256>& latin1 = latin1_table();
  const HighPages& high = high_pages();
  std::string& out = text.bytes;
  const auto* const begin = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = begin + utf8.size();
  const auto* p = begin;
  while (p < end) {
    const auto* const run = p;
    while (p < end && printable_ascii(*p)) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) break;
    char32_t c = *p;
    std::size_t length = 1;
    if ((c == 0xC2 || c == 0xC3) && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
      c = ((c & 0x1F) << 6) | (p[1] & 0x3F);
      length = 2;
    } else if (c >= 0x80) {
      const Utf8Char d = decode_utf8(utf8.substr(static_cast<std::size_t>(p - begin)));
      const std::optional<std::uint8_t> code =
          d.value && *d.value >= 0x100 ? high_code(high, *d.value) : std::nullopt;
      if (!code) break;
      out.push_back(static_cast<char>(*code));
      p += d.length;
      continue;
    }
    const Latin1& e = latin1[c];
    out.append(e.text, e.size);
    text.changed = text.changed || e.changed;
    p += length;
  }
  return static_cast<std::size_t>(p - begin);
}

Cp437Text to_cp437(std::string_view utf8, Unmapped policy) {
  Cp437Text text;
  if (policy == Unmapped::nearest) {
    for (std::size_t at = 0; (at += append_cp437(utf8.substr(at), text)) < utf8.size();) {
      const Utf8Char d = decode_utf8(utf8.substr(at));
      at += d.length;
      const char32_t c = d.value.value_or(U'\uFFFD');
      text.changed = true;
      if (const std::optional<char> like = likeness(c)) {
        text.bytes.push_back(*like);
      } else {
        text.bytes.append(nearest(c));
      }
    }
    return text;
  }
  for (std::size_t at = 0; at < utf8.size();) {
    const Utf8Char d = decode_utf8(utf8.substr(at));
    const char32_t c = d.value.value_or(U'\uFFFD');
    const std::optional<std::uint8_t> code = cp437_text_code(c);
    if (!code) {
      text.refused = c;
      return text;
    }
    text.bytes.push_back(static_cast<char>(*code));
    at += d.length;
  }
  return text;
}

}  // namespace base
