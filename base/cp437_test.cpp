#include "base/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace base {
namespace {

// The rows include both ends of each glyph table, where an index off by one would show, and 0x7F,
// which comes from no table.
TEST(Cp437Glyph, KnownCodes) {
  const struct Case {
    int code;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},   {0x01, 0x263A}, {0x02, 0x263B}, {0x03, 0x2665}, {0x07, 0x2022},
      {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x0F, 0x263C}, {0x10, 0x25BA}, {0x14, 0x00B6},
      {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, U' '},   {0x41, U'A'},   {0x7E, U'~'},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9B, 0x00A2}, {0x9F, 0x0192}, {0xA8, 0x00BF},
      {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551}, {0xC4, 0x2500}, {0xC9, 0x2554},
      {0xCD, 0x2550}, {0xDA, 0x250C}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE0, 0x03B1},
      {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xEF, 0x2229}, {0xF0, 0x2261}, {0xF9, 0x2219},
      {0xFA, 0x00B7}, {0xFD, 0x00B2}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(cp437_glyph(static_cast<std::uint8_t>(c.code)), c.glyph);
  }
}

TEST(Cp437Glyph, EveryCodeIsPrintableAndDistinct) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares the space with code 32 and would fail the uniqueness check.
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = cp437_glyph(static_cast<std::uint8_t>(code));
    EXPECT_GE(glyph, U' ');
    EXPECT_FALSE(glyph >= 0x7F && glyph <= 0x9F);
    // Surrogates are not characters and have no valid UTF-8 form.
    EXPECT_FALSE(glyph >= 0xD800 && glyph <= 0xDFFF);
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(glyph, static_cast<char32_t>(code));
    }
    // insert reports false for a glyph already seen. The reverse lookup depends on distinct
    // glyphs: of two codes with the same one, it would find only the lower.
    EXPECT_TRUE(seen.insert(glyph).second) << "two codes share a glyph";
  }
}

TEST(Cp437Ascii, StandInsArePrintableAscii) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char c = cp437_ascii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= 0x20 && c < 0x7F);
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(c, static_cast<char>(code));
    }
  }
}

TEST(Cp437Ascii, StandInsLookLikeTheGlyph) {
  const struct Case {
    int code;
    char stand_in;
  } cases[] = {
      {0x00, ' '}, {0x7F, '?'}, {0x01, '?'}, {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'},
      {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x8E, 'A'}, {0x90, 'E'}, {0x94, 'o'}, {0x99, 'O'},
      {0x9A, 'U'}, {0xA4, 'n'}, {0xA5, 'N'}, {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'},
      {0xC5, '+'}, {0xC9, '+'}, {0xDA, '+'}, {0xD9, '+'}, {0xBF, '+'}, {0xDB, '#'}, {0xFF, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(cp437_ascii(static_cast<std::uint8_t>(c.code)), c.stand_in);
  }
  // Box drawing, single and double, is all corners and lines.
  for (int code = 0xB3; code <= 0xDA; ++code) {
    SCOPED_TRACE(code);
    EXPECT_NE(std::string("+-|").find(cp437_ascii(static_cast<std::uint8_t>(code))),
              std::string::npos);
  }
}

// 0x07FF is the last two-byte value and 0x0800 the first three-byte one, so both sides of that
// boundary are covered.
TEST(Utf8, EncodesEachLength) {
  const struct Case {
    char32_t glyph;
    std::string bytes;
  } cases[] = {
      {U'A', "A"},
      {0x00A0, "\xC2\xA0"},
      {0x00DF, "\xC3\x9F"},
      {0x07FF, "\xDF\xBF"},
      {0x0800, "\xE0\xA0\x80"},
      {0x263A, "\xE2\x98\xBA"},
      {0x2588, "\xE2\x96\x88"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.glyph));
    // Text already in the string shows that the encoder appends rather than replaces.
    std::string out = "x";
    append_utf8(out, c.glyph);
    EXPECT_EQ(out, "x" + c.bytes);
  }
}

// U+263A, U+2302 and 'A' do have codes, but 1, 127 and 65 lie below 128, so they come back empty.
// U+20AC is in neither table.
TEST(Cp437FromUnicode, UpperHalfOnly) {
  struct CodeCase {
    char32_t ch;
    std::optional<std::uint8_t> code;
  };
  const CodeCase cases[] = {
      {U'\u00C7', 128},          {U'\u00FC', 129},     {U'\u20A7', 158},
      {U'\u2591', 176},          {U'\u2510', 191},     {U'\u2514', 192},
      {U'\u2580', 223},          {U'\u03B1', 224},     {U'\u2229', 239},
      {U'\u2261', 240},          {U'\u00A0', 255},     {U'\u263A', std::nullopt},
      {U'\u2302', std::nullopt}, {U'A', std::nullopt}, {U'\u20AC', std::nullopt},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.ch));
    EXPECT_EQ(cp437_from_unicode(c.ch), c.code);
  }
}

}  // namespace
}  // namespace base
