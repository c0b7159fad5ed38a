/*
 * Holds the command table to the help texts and to its own lookup. Two helpers pull names out of
 * plain text, one the long options and the other the listed commands. The tests compare these with
 * the rows, so a row and its help can only change together. The last test checks that a lookup
 * needs the exact name.
 */
#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/usage.h"

namespace commands {
namespace {

std::set<std::string> long_options_named_in(std::string_view text) {
  std::set<std::string> names;
  const std::string s(text);
  // The group leaves out the dashes, as CommandOption::name does: "--dry-run" gives "dry-run".
  const std::regex option("--([a-z][a-z-]*)");
  for (auto it = std::sregex_iterator(s.begin(), s.end(), option); it != std::sregex_iterator();
       ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The commands the program's help lists: the first word of each line under "Commands:"
// that starts in the third column.
std::vector<std::string> commands_in_program_help() {
  std::istringstream lines{std::string(usage_text())};
  std::string line;
  // Reads past the heading. Without one the stream is used up here and the list comes back empty.
  while (std::getline(lines, line) && line != "Commands:") {
  }
  std::vector<std::string> names;
  while (std::getline(lines, line) && !line.empty()) {
    if (line.size() > 2 && line.starts_with("  ") && line[2] != ' ') {
      // For "  add  text" the space is found at 5, so three characters are taken. With no space
      // the count is huge and substr stops at the line's end.
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

TEST(CommandTable, EveryRowIsInTheProgramsHelpInItsOrder) {
  std::vector<std::string> rows;
  for (const CommandRow& row : command_table()) rows.emplace_back(row.name);
  EXPECT_EQ(commands_in_program_help(), rows);
}

TEST(CommandTable, EachCommandsHelpNamesExactlyTheOptionsOfItsRow) {
  for (const CommandRow& row : command_table()) {
    SCOPED_TRACE(std::string(row.name));
    std::set<std::string> in_row;
    for (const CommandOption& o : row.options) {
      in_row.insert(o.name);
      const std::string both = std::string("-") + o.letter + ", --" + o.name;
      if (o.letter != 0) {
        EXPECT_NE(row.usage.find(both), std::string::npos) << both;
      }
    }
    // Every command but help itself describes its -h.
    if (row.name != "help") in_row.insert("help");
    EXPECT_EQ(long_options_named_in(row.usage), in_row);
    EXPECT_EQ(usage_text(row.name), row.usage);
  }
}

TEST(CommandTable, ARowIsFoundByItsNameOnly) {
  for (const CommandRow& row : command_table()) {
    // Compares addresses, so a copy of the row would fail, and so would the second of two rows
    // sharing a name.
    EXPECT_EQ(find_command(row.name), &row);
    EXPECT_EQ(find_command(std::string(row.name) + "x"), nullptr);
  }
  EXPECT_EQ(find_command(""), nullptr);
  EXPECT_EQ(find_command("screen"), nullptr);
}

}  // namespace
}  // namespace commands
