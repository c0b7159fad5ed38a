/*
 * Checks quoted() from three sides: exact results for chosen inputs, the cut at kQuotedLimit, and
 * a sweep over byte pairs that needs no expected text. The sweep reads each result back with
 * decode_utf8, so it relies on that decoder being right.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace base {
namespace {

TEST(Quoted, EscapesWhatATerminalWouldActOn) {
  // Values are std::string so that a zero byte can be given with an explicit length. A literal is
  // split after a hex escape when a hex digit follows: \x9b2J in one piece would be read as the
  // single escape \x9b2.
  const struct Case {
    const char* name;
    std::string value;
    std::string expected;
  } cases[] = {
      {"plain ASCII", "contacts.vcf", "contacts.vcf"},
      {"UTF-8 letters and symbols", "Café ½ ♪ 日本", "Café ½ ♪ 日本"},
      {"blank and quotes", "a \"b\" 'c'", "a \"b\" 'c'"},
      {"backslash doubled", "a\\e", "a\\\\e"},
      {"OSC title",
       "19\x1b]2;PWNED\x07"
       "901",
       "19\\e]2;PWNED\\a901"},
      {"OSC 52 clipboard", "\x1b]52;c;cm0gLXJm\x1b\\", "\\e]52;c;cm0gLXJm\\e\\\\"},
      {"CSI 2 J", "\x1b[2J\x1b[H", "\\e[2J\\e[H"},
      {"DCS", "\x1bP$q m\x1b\\", "\\eP$q m\\e\\\\"},
      {"named C0", std::string("\b\t\n\v\f\r", 6), "\\b\\t\\n\\v\\f\\r"},
      {"other C0, NUL and DEL", std::string("\x01\x00\x1f\x7f", 4), "\\x01\\x00\\x1f\\x7f"},
      {"8-bit CSI",
       "\x9b"
       "2J",
       "\\x9b2J"},
      {"UTF-8-encoded C1",
       "\xc2\x9b"
       "2J\xc2\x85",
       "\\u009b2J\\u0085"},
      {"bidi override and line separator", "a\u202Eb\u2028c", "a\\u202eb\\u2028c"},
      {"invalid bytes one by one", "a\xff\xc3(\xe2\x82", "a\\xff\\xc3(\\xe2\\x82"},
      {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::quoted(c.value), c.expected);
  }
}

TEST(Quoted, CutsALongValueAtACharacter) {
  const std::string fits(kQuotedLimit, 'a');
  EXPECT_EQ(base::quoted(fits), fits);

  // One byte over: 197 bytes stay beside the three dots, 200 in all.
  const std::string over = fits + "b";
  EXPECT_EQ(base::quoted(over), std::string(kQuotedLimit - 3, 'a') + "...");

  // Neither an escape nor a UTF-8 character is split by the cut.
  const std::string escapes(kQuotedLimit, '\x1b');
  const std::string cut = base::quoted(escapes);
  // Each escape takes 2 bytes and 197 are free, so 98 fit: 196 + 3 = 199, one under the limit.
  EXPECT_EQ(cut.size(), (kQuotedLimit - 3) / 2 * 2 + 3);
  EXPECT_EQ(cut.substr(cut.size() - 5), "\\e...");
  // After 196 x's only one byte is free before the dots, too few for a 2-byte character, so the
  // result is 199 bytes.
  EXPECT_EQ(base::quoted(std::string(kQuotedLimit - 4, 'x') + "\u00e9\u00e9\u00e9"),
            std::string(kQuotedLimit - 4, 'x') + "...");
}

// What a terminal receives is valid UTF-8 with no control character, whatever two bytes
// (or a UTF-8 lead and one byte) come in.
TEST(Quoted, NoControlCharacterSurvivesAnyPairOfBytes) {
  const auto clean = [](const std::string& out) {
    for (std::size_t at = 0; at < out.size();) {
      const Utf8Char c = decode_utf8(std::string_view(out).substr(at));
      if (!c.value || *c.value < 0x20 || (*c.value >= 0x7F && *c.value <= 0x9F)) return false;
      at += c.length;
    }
    return true;
  };
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_TRUE(clean(base::quoted(pair))) << first << " " << second;
      // E2 leads a three-byte character, so this pass also reaches complete ones such as E2 80 A8.
      ASSERT_TRUE(clean(base::quoted("\xe2" + pair))) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace base
