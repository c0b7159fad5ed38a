/*
 * Runs append_markup_escaped over a small table of texts, with and without characters to escape.
 */
#include "base/markup.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(MarkupEscaped, WritesMarkupsOwnCharactersAsEntitiesAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string expected;
  };
  // An entity in the input counts as plain text, so its ampersand is escaped once more.
  const Case cases[] = {
      {"plain text and UTF-8 stay", "Caf\u00e9 'x'", "Caf\u00e9 'x'"},
      {"an entity's own ampersand too", "&amp; & <b>", "&amp;amp; &amp; &lt;b&gt;"},
      {"quotes, for attribute values", "say \"hi\"", "say &quot;hi&quot;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bracket shows that earlier content is kept.
    std::string out = "[";
    append_markup_escaped(out, c.text);
    EXPECT_EQ(out, "[" + c.expected);
  }
}

}  // namespace
}  // namespace base
