/*
 * Checks which trailing characters a description loses and how the two Latin-1 forms differ.
 */
#include "interchange/text.h"

#include <gtest/gtest.h>

namespace interchange {
namespace {

TEST(DescriptionUtf8Test, DropsTrailingBlanksAndZeroBytesOnly) {
  // The length 10 is passed because a string built from the literal alone would stop at its first
  // zero byte.
  EXPECT_EQ(description_utf8(std::string("  a b  \0\0 ", 10)), "  a b");
  EXPECT_EQ(description_utf8(std::string(50, ' ')), "");
  EXPECT_EQ(description_utf8("\x82t\x82"), "\u00E9t\u00E9");
}

TEST(Latin1Test, DecodesIsoAndWindowsForms) {
  EXPECT_EQ(latin1_to_utf8("Caf\xE9 \x80", false), "Caf\u00E9 ?");
  EXPECT_EQ(latin1_to_utf8("Caf\xE9 \x80\x96", true), "Caf\u00E9 \u20AC\u2013");
}

}  // namespace
}  // namespace interchange
