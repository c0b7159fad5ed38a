/*
 * Checks the conversion between UTF-8 and code page 437 in both directions. Tables of inputs pin
 * the exact bytes that to_cp437 gives under both policies and that append_cp437 writes before it
 * stops, while loops over the codes and over the first Unicode plane check rules too broad for a
 * table. The round trip builds its input with cp437_to_utf8, so it leans on that direction, which
 * the last test checks against cp437_glyph.
 */
#include "base/cp437_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/cp437.h"

namespace base {
namespace {

TEST(ToCp437, KeepsWhatTheSetHoldsAndRefusesOrApproximatesTheRest) {
  const struct Case {
    const char* name;
    std::string utf8;
    // When a character is refused, this is the text converted before it: the name that starts with
    // "Jo" stops at U+00E3 and leaves just those two bytes.
    std::string refuse;               // what refuse gives when it takes the whole text
    std::optional<char32_t> refused;  // or the character it names
    std::string nearest;
    // Marks a loss under nearest. A tab or line end turned into a blank is not one, so "a\tb\r\nc"
    // expects false, with two blanks before the c because the carriage return and the line feed
    // each give one.
    bool changed;
  } cases[] = {
      {"ASCII", "Ann's birthday", "Ann's birthday", {}, "Ann's birthday", false},
      {"accents CP437 has",
       "Café Müller Ñ ß",
       "Caf\x82 M\x81ller \xA5 \xE1",
       {},
       "Caf\x82 M\x81ller \xA5 \xE1",
       false},
      {"CP437 symbols and box drawing",
       "\u263A \u2592 \u00BD \u03C0 \u2554",
       "\x01 \xB1 \xAB \xE3 \xC9",
       {},
       "\x01 \xB1 \xAB \xE3 \xC9",
       false},
      {"accents it lacks", "Jo\u00E3o \u0141ukasz \u0160imon \u00D8ystein", "Jo", 0x00E3,
       "Joao Lukasz Simon Oystein", true},
      {"a combining accent", "Rene\u0301e", "Rene", 0x0301, "Renee", true},
      {"typographic quotes and dashes", "\u201CBob\u201D \u2013 O\u2019Neil", "", 0x201C,
       "\"Bob\" - O'Neil", true},
      {"other scripts and the euro", "5 \u20AC \u674E \U0001F382", "5 ", 0x20AC, "5 ? ? ?", true},
      {"tabs and line ends", "a\tb\r\nc", "a", U'\t', "a b  c", false},
      {"other C0 controls and DEL", "a\x1b[2J\x7f", "a", 0x1B, "a?[2J?", true},
      {"C1 controls", "a\u009b", "a", 0x9B, "a?", true},
      // The glyphs of the codes the screen acts on: bell, tab, line ends, 28-31.
      {"bullet (bell)", "Bell\u2022", "Bell", 0x2022, "Bell\xF9", true},
      {"circle (tab)", "\u25CB", "", 0x25CB, "o", true},
      {"inverse circle (line feed)", "LF\u25D9x", "LF", 0x25D9, "LF?x", true},
      {"male, female signs (11, 12)", "\u2642\u2640", "", 0x2642, "??", true},
      {"note (carriage return)", "Note\u266A", "Note", 0x266A, "Note?", true},
      {"right angle, arrows, triangles (28-31)", "\u221F\u2194\u25B2\u25BC", "", 0x221F, "????",
       true},
      {"the glyphs of the codes around them stay",
       "\u25D8\u266B\u2190\u2192",
       "\x08\x0E\x1B\x1A",
       {},
       "\x08\x0E\x1B\x1A",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cp437Text refused = to_cp437(c.utf8, Unmapped::refuse);
    EXPECT_EQ(refused.refused, c.refused);
    EXPECT_EQ(refused.bytes, c.refuse);
    EXPECT_FALSE(refused.changed);
    const Cp437Text near = to_cp437(c.utf8, Unmapped::nearest);
    EXPECT_EQ(near.bytes, c.nearest);
    EXPECT_EQ(near.changed, c.changed);
    EXPECT_EQ(near.refused, std::nullopt);
  }
}

// Every code that the screen shows as a glyph comes back as itself, so an export and an
// import give the description's bytes again; no character at all gives a code it acts on.
TEST(ToCp437, ShownCodesSurviveTheTripAndNoCharacterGivesAScreenControl) {
  // Code 0 is left out because it cannot come back: its glyph is a blank, which converts to code
  // 32.
  for (int code = 1; code <= 255; ++code) {
    const std::string byte(1, static_cast<char>(code));
    // The x on each side shows that the neighbours of the code survive too, and neither can be
    // mistaken for a screen control.
    const std::string utf8 = cp437_to_utf8("x" + byte + "x");
    for (const Unmapped policy : {Unmapped::refuse, Unmapped::nearest}) {
      SCOPED_TRACE(testing::Message() << code << (policy == Unmapped::refuse ? " refuse" : ""));
      const Cp437Text back = to_cp437(utf8, policy);
      if (screen_control(static_cast<std::uint8_t>(code))) {
        // Refuse stops after the first x, and nearest puts a likeness or "?" in the code's place,
        // so the byte itself is absent under both.
        EXPECT_EQ(back.bytes.find(byte), std::string::npos);
      } else {
        EXPECT_EQ(back.bytes, "x" + byte + "x");
        EXPECT_FALSE(back.changed);
      }
    }
  }
  for (char32_t c = 0; c <= 0xFFFF; ++c) {  // every glyph is in the first plane
    // U+D800 to U+DFFF are surrogates, not scalar values, so append_utf8 has no valid UTF-8 to
    // make of them.
    if (c == 0xD800) c = 0xE000;
    std::string utf8;
    append_utf8(utf8, c);
    for (const char b : to_cp437(utf8, Unmapped::nearest).bytes) {
      ASSERT_FALSE(screen_control(static_cast<std::uint8_t>(b))) << static_cast<unsigned>(c);
    }
  }
}

// The one pass stops before the first character a transliterating caller may write better,
// having written all before it; Latin-1 never stops it.
TEST(AppendCp437, WritesUpToTheFirstCharacterPastLatin1TheSetLacks) {
  const struct Case {
    const char* name;
    std::string utf8;
    // Counts bytes of UTF-8, not characters: the first case has eleven characters, three of them
    // two bytes long, which makes 14.
    std::size_t taken;
    std::string bytes;
    bool changed;
  } cases[] = {
      {"Latin-1 it lacks, from the table", "S\u00F8ren \u00DEor \u00BE", 14, "Soren THor  3/4",
       true},
      {"held past Latin-1 does not stop it", "\u03C0 \u2554", 6, "\xE3 \xC9", false},
      {"a letter of Latin Extended-A", "ab\u00E9\u0141x", 4, "ab\x82", false},
      {"a combining mark", "e\u0301", 1, "e", false},
      {"a glyph of a code the screen acts on", "a\u2022", 1, "a", false},
      {"a malformed sequence", "a\xC3", 1, "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a byte already in place, so the test fails if append_cp437 overwrites the text
    // instead of adding to it.
    Cp437Text text{">", false, {}};
    EXPECT_EQ(append_cp437(c.utf8, text), c.taken);
    EXPECT_EQ(text.bytes, ">" + c.bytes);
    EXPECT_EQ(text.changed, c.changed);
  }
}

TEST(Cp437ToUtf8, EveryByteIsItsGlyph) {
  // The length is given because the text holds a zero byte, at which the constructor without a
  // length would stop. That byte comes out as the blank before U+2302.
  EXPECT_EQ(cp437_to_utf8(std::string("Caf\x82 \x01\x07\x00\x7f\xff", 10)),
            "Caf\u00E9 \u263A\u2022 \u2302\u00A0");
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    std::string expected;
    append_utf8(expected, cp437_glyph(static_cast<std::uint8_t>(code)));
    EXPECT_EQ(cp437_utf8(static_cast<std::uint8_t>(code)).text(), expected);
  }
}

}  // namespace
}  // namespace base
