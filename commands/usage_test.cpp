/*
 * Checks the version line's form and that each command in the table has a usage text with the
 * right opening, a final newline, no tabs and at most 79 characters a line.
 */
#include "commands/usage.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "commands/command_table.h"

namespace commands {
namespace {

TEST(VersionText, IsTheNameAndADottedVersionOnOneLine) {
  const std::string text(version_text());
  EXPECT_TRUE(std::regex_match(text, std::regex("kalendro [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
}

TEST(UsageText, EveryCommandHasOneThatFitsAnEightyColumnTerminal) {
  // The empty topic stands for the program's own help, which has to meet the same rules.
  std::vector<std::string> topics = {""};
  for (const CommandRow& row : command_table()) topics.emplace_back(row.name);
  for (const std::string& topic : topics) {
    SCOPED_TRACE(topic.empty() ? "the program" : topic);
    const std::string text(usage_text(topic));
    ASSERT_FALSE(text.empty());
    // Searching backwards from position 0 can match only there, so this tests how the text starts.
    EXPECT_EQ(text.rfind("Usage: kalendro" + (topic.empty() ? "" : " " + topic), 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    std::istringstream lines(text);
    std::string line;
    for (int row = 1; std::getline(lines, line); ++row) {
      EXPECT_LE(line.size(), 79u) << "line " << row << ": " << line;
      EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << row;
    }
    // Every command is offered in the program's help.
    if (!topic.empty()) {
      EXPECT_NE(usage_text().find("  " + topic), std::string::npos);
    }
  }
  EXPECT_EQ(usage_text("frob"), "");
}

}  // namespace
}  // namespace commands
