// Every code's escape reads back, through the library's parser, as the code's glyph, alone
// and in a text of all of them.
#include "interchange/json_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "base/cp437.h"

namespace interchange {
namespace {

std::string parsed(const std::string& inside) {
  return nlohmann::json::parse("\"" + inside + "\"").get<std::string>();
}

TEST(JsonTextTest, EveryCodeReadsBackAsItsGlyph) {
  const JsonText& table = JsonText::table();
  std::string all_codes;
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto c = static_cast<std::uint8_t>(code);
    const JsonText::Escape& escape = table.of(c);
    const std::string inside(escape.bytes.data(), escape.size);
    EXPECT_EQ(parsed(inside), base::cp437_utf8(c).text());
    EXPECT_EQ(table.plain(c), inside == std::string(1, static_cast<char>(c)));
    all_codes += static_cast<char>(c);
  }
  std::string text;
  table.append(all_codes, text);
  EXPECT_EQ(parsed(text), base::cp437_to_utf8(all_codes));
  EXPECT_EQ(table.of('"').size, 2) << "a quote is escaped";
  EXPECT_EQ(table.of('\\').size, 2) << "and so is a backslash";
}

}  // namespace
}  // namespace interchange
