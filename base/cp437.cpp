#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace base {
namespace {

// Codes 0x00-0x1F: the PC font draws its symbols here, not control pictures.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Indexed by the code minus 0x80: code 0xE1 is entry 0x61, U+00DF.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// Stand-ins, one character per code, in the same order as the tables above ("\?" is a
// plain '?', escaped so that runs of them do not read as trigraphs).
constexpr char kLowAscii[] =
    " \?\?\?\?\?\?*"  // 00-07
    "\?o\?\?\?\?\?*"  // 08-0F
    "><|!\?\?-|"      // 10-17
    "^v><L-^v";       // 18-1F
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAA"     // 80-8F
    "EaAooouuyOUcLYPf"     // 90-9F
    "aiounNao\?--\?\?!<>"  // A0-AF
    "###|++++++|+++++"     // B0-BF
    "++++-++++++++-++"     // C0-CF
    "+++++++++++#####"     // D0-DF
    "aBGpSsutFTOd\?fen"    // E0-EF
    "=+><\?\?/~o..vn2# ";  // F0-FF

static_assert(sizeof(kLowAscii) == 32 + 1);
static_assert(sizeof(kHighAscii) == 128 + 1);

// Codes 0x20 to 0x7E are their own Unicode value, and 0x7F is tested alone because neither table
// covers it. The code must be 0 to 255: a negative or larger one would index outside a table.
constexpr char32_t glyph_of(int code) {
  if (code < 0x20) return kLow[static_cast<std::size_t>(code)];
  if (code == 0x7F) return 0x2302;
  if (code >= 0x80) return kHigh[static_cast<std::size_t>(code - 0x80)];
  return static_cast<char32_t>(code);
}

constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
  // The braces start each size at zero, which the lambda below relies on: it writes at size, then
  // advances it.
  std::array<Utf8Glyph, 256> table{};
  for (int code = 0; code < 256; ++code) {
    const char32_t g = glyph_of(code);
    Utf8Glyph& out = table[static_cast<std::size_t>(code)];
    const auto byte = [&out](char32_t b) { out.bytes[out.size++] = static_cast<char>(b); };
    // No glyph lies past U+FFFF.
    if (g < 0x80) {
      byte(g);
    } else if (g < 0x800) {
      // Two bytes: U+00E9, the glyph of code 0x82, gives C3 A9.
      byte(0xC0 | (g >> 6));
      byte(0x80 | (g & 0x3F));
    } else {
      // Three bytes: U+263A, the glyph of code 1, splits into 0x2, 0x18 and 0x3A and gives E2 98
      // BA.
      byte(0xE0 | (g >> 12));
      byte(0x80 | ((g >> 6) & 0x3F));
      byte(0x80 | (g & 0x3F));
    }
  }
  return table;
}();

}  // namespace

char32_t cp437_glyph(std::uint8_t code) { return glyph_of(code); }

// The reference points into a static table, so it stays valid for the whole run.
const Utf8Glyph& cp437_utf8(std::uint8_t code) { return kUtf8[code]; }

const std::array<Utf8Glyph, 256>& cp437_utf8_table() { return kUtf8; }

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // A lower bound only: one code can take up to three bytes in UTF-8.
  out.reserve(bytes.size());
  // Without the cast, bytes from 0x80 up would be negative indexes where char is signed.
  for (const char b : bytes) out.append(kUtf8[static_cast<unsigned char>(b)].text());
  return out;
}

// Splits the codes into the same ranges as glyph_of: 0xC4 reads kHighAscii[0x44], which is '-'.
char cp437_ascii(std::uint8_t code) {
  if (code < 0x20) return kLowAscii[code];
  if (code == 0x7F) return '?';
  if (code >= 0x80) return kHighAscii[code - 0x80];
  return static_cast<char>(code);
}

void append_utf8(std::string& out, char32_t glyph) {
  const auto byte = [&out](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (glyph < 0x80) {
    byte(glyph);
  } else if (glyph < 0x800) {
    byte(0xC0 | (glyph >> 6));
    byte(0x80 | (glyph & 0x3F));
  } else if (glyph < 0x10000) {
    byte(0xE0 | (glyph >> 12));
    byte(0x80 | ((glyph >> 6) & 0x3F));
    byte(0x80 | (glyph & 0x3F));
  } else {
    // Four bytes, which no glyph of this set needs but other text can: U+1F600 gives F0 9F 98 80.
    byte(0xF0 | (glyph >> 18));
    byte(0x80 | ((glyph >> 12) & 0x3F));
    byte(0x80 | ((glyph >> 6) & 0x3F));
    byte(0x80 | (glyph & 0x3F));
  }
}

std::optional<std::uint8_t> cp437_code(char32_t glyph) {
  using Pair = std::pair<char32_t, std::uint8_t>;
  // Code 0 is left out because its blank is also the glyph of code 32, and looking up a space must
  // give 32.
  static constexpr auto kByGlyph = [] {
    std::array<Pair, 255> pairs{};
    for (int code = 1; code < 256; ++code) {
      pairs[static_cast<std::size_t>(code - 1)] = {glyph_of(code), static_cast<std::uint8_t>(code)};
    }
    // Pairs compare by glyph first, which is the order the binary search needs.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  // Code 0 is below any stored code, so the pair sought sorts just before the entry with the same
  // glyph and the search lands on that entry.
  const auto it = std::lower_bound(kByGlyph.begin(), kByGlyph.end(), Pair{glyph, 0});
  if (it == kByGlyph.end() || it->first != glyph) return std::nullopt;
  return it->second;
}

std::optional<std::uint8_t> cp437_from_unicode(char32_t ch) {
  const std::optional<std::uint8_t> code = cp437_code(ch);
  // U+2190 is the glyph of code 27, which as a key would be Escape; the limit of 128 turns it
  // away.
  if (code && *code >= 128) return code;
  return std::nullopt;
}

}  // namespace base
