/*
 * Runs LogicalLines over text in memory and compares whole lists of line numbers and texts. The
 * cases cover the four line ends, a last line without one, and folds in a name, before the colon
 * and in a value. The rules used keep every value, with no mending and no soft breaks.
 */
#include "interchange/logical_lines.h"

#include <gtest/gtest.h>

#include "interchange/readers.h"

namespace interchange {
namespace {

bool keep_all(std::string_view) { return true; }

// The logical lines of `text`, read `piece` bytes at a time.
std::vector<std::pair<int, std::string>> unfolded(std::string_view text, std::size_t piece = 65536,
                                                  LineRules rules = {.keep = keep_all}) {
  MemorySource source(text, piece);
  InputText in(source);
  std::vector<ImportNote> notes;
  // LogicalLines holds references to `in` and `notes`, so both are declared before it.
  LogicalLines lines(in, rules, notes);
  std::vector<std::pair<int, std::string>> out;
  for (LogicalLine l; lines.next(l);) out.emplace_back(l.line, l.text);
  return out;
}

TEST(LogicalLinesTest, EveryLineEndGivesTheSameLinesAndNumbers) {
  const std::string lines[] = {"BEGIN:VCARD", "FN:Ann", "", "BDAY:1985-04-12", "END:VCARD"};
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "BEGIN:VCARD"}, {2, "FN:Ann"}, {4, "BDAY:1985-04-12"}, {5, "END:VCARD"}};
  for (const char* end : {"\n", "\r\n", "\r", "\r\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    std::string text;
    for (const std::string& line : lines) text += line + end;
    EXPECT_EQ(unfolded(text), expected);
    // Three line ends come before BDAY, the empty line's among them, so LineCount must reach the
    // same 4 that LogicalLines gives.
    LineCount count;
    count.feed(std::string_view(text).substr(0, text.find("BDAY")));
    EXPECT_EQ(count.line(), 4);
    EXPECT_EQ(unfolded(text.substr(0, text.size() - std::string(end).size())), expected)
        << "no line end after the last line";
  }
}

TEST(LogicalLinesTest, AFoldMaySplitANameOrComeBeforeTheColon) {
  // Numbers count physical lines: SUMMARY takes 1 and 2, so METHOD starts on 3 and DESCRIPTION on
  // 5.
  EXPECT_EQ(
      unfolded("SUMM\r\n ARY:Folded name\r\nMETHOD\r\n :REPLY\r\nDESCRIPTION:a\r\n b\r\n\tc\r\n"),
      (std::vector<std::pair<int, std::string>>{
          {1, "SUMMARY:Folded name"}, {3, "METHOD:REPLY"}, {5, "DESCRIPTION:abc"}}));
  EXPECT_EQ(unfolded("X:1\r\r\n  two blanks\r\n"),
            (std::vector<std::pair<int, std::string>>{{1, "X:1 two blanks"}}))
      << "only the first blank is the fold's";
}

}  // namespace
}  // namespace interchange
