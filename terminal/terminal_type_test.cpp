/*
 * Runs tables of TERM values and locale names through the two functions. The refusal is checked
 * first for when it appears and its form, then for its exact text. Each row runs under a trace
 * showing its input, so a failure names the row.
 */
#include "terminal/terminal_type.h"

#include <gtest/gtest.h>

namespace terminal {
namespace {

TEST(TerminalType, OnlyATerminalThatCanMoveItsCursorShowsTheScreen) {
  struct Case {
    const char* term;  // null: unset
    bool refused;
  };
  // "dumber" is accepted because the whole value is compared, not a prefix.
  const Case cases[] = {
      {nullptr, true},  {"", true},       {"dumb", true},    {"xterm-256color", false},
      {"vt100", false}, {"linux", false}, {"screen", false}, {"dumber", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term != nullptr ? c.term : "(unset)");
    const auto refusal = why_not_addressable(c.term);
    EXPECT_EQ(refusal.has_value(), c.refused);
    // One line that names a TERM to use.
    if (refusal) {
      EXPECT_EQ(refusal->find('\n'), std::string::npos);
      EXPECT_NE(refusal->find("TERM=xterm-256color"), std::string::npos);
    }
  }
}

// Whole sentences: each says what is wrong and what the screen needs, nothing left hanging.
TEST(TerminalType, TheRefusalIsAWholeSentence) {
  // Spelled out again here, so a change of wording in the function fails this test until both
  // agree.
  const std::string needs =
      ", and the full screen needs a terminal that can move the cursor; set TERM to the "
      "terminal's type, such as TERM=xterm-256color";
  struct Case {
    const char* term;
    std::string said;
  };
  const Case cases[] = {
      {nullptr, "TERM is not set" + needs},
      {"", "TERM is empty" + needs},
      {"dumb", "TERM=dumb names a terminal that cannot move the cursor" + needs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term != nullptr ? c.term : "(unset)");
    // An empty optional never equals a string, so a missing refusal fails here too.
    EXPECT_EQ(why_not_addressable(c.term), c.said);
  }
}

TEST(TerminalType, LocaleNameTellsUtf8OnlyWhenItNamesTheCodeset) {
  struct Case {
    const char* name;
    std::optional<bool> utf8;
  };
  // "en_US.ISO-8859-1" is reduced to "iso88591", which is not "utf8", and so gives nothing rather
  // than false; "de_DE@euro" has no dot and returns before a codeset is read.
  const Case cases[] = {
      {"", false},
      {"C", false},
      {"POSIX", false},
      {"C.UTF-8", true},
      {"C.utf8", true},
      {"en_US.UTF-8", true},
      {"de_DE.utf-8@euro", true},
      {"en_US.ISO-8859-1", std::nullopt},
      {"en_US", std::nullopt},
      {"de_DE@euro", std::nullopt},
      {"ja_JP.eucJP", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_by_locale_name(c.name), c.utf8);
  }
}

}  // namespace
}  // namespace terminal
