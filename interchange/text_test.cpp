#include "interchange/text.h"

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace interchange {
namespace {

TEST(ToCp437Test, KeepsWhatCp437HasAndApproximatesTheRest) {
  struct Case {
    std::string name, utf8, cp437;
    bool changed;
  };
  const Case cases[] = {
      {"ASCII", "Ann's birthday", "Ann's birthday", false},
      {"accents CP437 has", "Café Müller Ñ ß", "Caf\x82 M\x81ller \xA5 \xE1", false},
      {"CP437 symbols", "\u263A \u2592 \u00BD \u03C0", "\x01 \xB1 \xAB \xE3", false},
      {"accents it lacks are dropped", "Jo\u00E3o \u0141ukasz \u0160imon \u00D8ystein",
       "Joao Lukasz Simon Oystein", true},
      {"a combining accent goes", "Rene\u0301e", "Renee", true},
      {"typographic quotes and dashes", "\u201CBob\u201D \u2013 O\u2019Neil", "\"Bob\" - O'Neil",
       true},
      {"other scripts become ?", "\u674E\u5A1C \u0410\u043D\u044F \U0001F382", "?? ??? ?", true},
      {"line ends and tabs become blanks", "a\tb\r\nc", "a b  c", false},
      {"a bullet is not the beep code", "\u2022 x", "\xF9 x", true},
      {"the glyph of a screen control is not that control", "\u266A\u25B2", "??", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cp437Text got = to_cp437(c.utf8);
    EXPECT_EQ(got.bytes, c.cp437);
    EXPECT_EQ(got.changed, c.changed);
  }
}

// Every code that the screen shows as a glyph comes back as itself, so an export and an
// import give the description's bytes again.
TEST(ToCp437Test, EveryShownCodeSurvivesTheTripThroughUtf8) {
  for (int code = 1; code <= 255; ++code) {
    if (code == 7 || (code >= 9 && code <= 13) || (code >= 28 && code <= 31)) continue;
    SCOPED_TRACE(code);
    const std::string byte(1, static_cast<char>(code));
    const std::string utf8 = description_utf8("x" + byte + "x");
    EXPECT_FALSE(utf8_error(utf8));
    const Cp437Text back = to_cp437(utf8);
    EXPECT_EQ(back.bytes, "x" + byte + "x");
    EXPECT_FALSE(back.changed);
  }
}

TEST(DescriptionUtf8Test, DropsTrailingBlanksAndZeroBytesOnly) {
  EXPECT_EQ(description_utf8(std::string("  a b  \0\0 ", 10)), "  a b");
  EXPECT_EQ(description_utf8(std::string(50, ' ')), "");
  EXPECT_EQ(description_utf8("\x82t\x82"), "\u00E9t\u00E9");
}

TEST(Utf8ErrorTest, FindsTheFirstInvalidSequence) {
  struct Case {
    std::string name, text;
    std::optional<std::size_t> at;
  };
  const Case cases[] = {
      {"valid, one to four bytes", "a\u00E9\u20AC\U0001F382", std::nullopt},
      {"a lone continuation byte", "ab\x80", 2},
      {"an overlong slash", "a\xC0\xAF", 1},
      {"an overlong three-byte form", "\xE0\x80\xAF", 0},
      {"a surrogate", "x\xED\xA0\x80", 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"cut short at the end", "ok\xE2\x82", 2},
      {"Latin-1, not UTF-8", "Caf\xE9 au lait", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_error(c.text), c.at);
  }
}

TEST(Latin1Test, DecodesIsoAndWindowsForms) {
  EXPECT_EQ(latin1_to_utf8("Caf\xE9 \x80", false), "Caf\u00E9 ?");
  EXPECT_EQ(latin1_to_utf8("Caf\xE9 \x80\x96", true), "Caf\u00E9 \u20AC\u2013");
}

}  // namespace
}  // namespace interchange
