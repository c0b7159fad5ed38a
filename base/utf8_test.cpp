/*
 * Checks decode_utf8() on single sequences and utf8_error() on whole texts, with malformed input
 * of each kind the decoder tells apart.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace base {
namespace {

TEST(DecodeUtf8, OneCharacterAtTheFront) {
  // The length matters for malformed text too, since a caller steps by it: a bad lead takes 1
  // byte, a broken sequence the bytes before the break, and a complete but forbidden one its full
  // length. For C3 A9, (0x03 << 6) | 0x29 gives 0xE9.
  const struct Case {
    const char* name;
    std::string text;
    std::size_t length;
    std::optional<char32_t> value;
    bool cut_short;
  } cases[] = {
      {"ASCII", "Ab", 1, U'A', false},
      {"NUL", std::string(1, '\0'), 1, U'\0', false},
      {"two bytes", "\xc3\xa9x", 2, 0xE9, false},
      {"three bytes", "\xe2\x99\xaa", 3, 0x266A, false},
      {"four bytes", "\xf0\x9f\x8e\x82", 4, 0x1F382, false},
      {"largest", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF, false},
      {"lone continuation",
       "\x80"
       "a",
       1, std::nullopt, false},
      {"C0 and C1 leads are overlong", "\xc1\xbf", 1, std::nullopt, false},
      {"lead past U+10FFFF", "\xf5\x80\x80\x80", 1, std::nullopt, false},
      {"overlong three bytes", "\xe0\x80\xaf", 3, std::nullopt, false},
      {"surrogate", "\xed\xa0\x80", 3, std::nullopt, false},
      {"past U+10FFFF", "\xf4\x90\x80\x80", 4, std::nullopt, false},
      {"broken: the breaking byte starts afresh",
       "\xe2\x99"
       "A",
       2, std::nullopt, false},
      {"cut short by the end", "\xf0\x9f\x8e", 3, std::nullopt, true},
      {"lead alone at the end", "\xc3", 1, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Utf8Char got = decode_utf8(c.text);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.value, c.value);
    EXPECT_EQ(got.cut_short, c.cut_short);
  }
}

TEST(Utf8ErrorTest, FindsTheFirstInvalidSequence) {
  // The offset is the start of the bad sequence, not the byte that broke it: in the Latin-1 case
  // E9 at 3 is a three-byte lead and the blank at 4 breaks it, yet 3 is expected.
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

}  // namespace
}  // namespace base
