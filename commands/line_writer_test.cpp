/*
 * Checks that a line comes out byte for byte right while its buffer is too small and has to grow.
 * Numbers are tested through line_text, in a buffer of their own; the other tests start behind ten
 * kept bytes with room for two, so that growth happens in the middle of a line.
 */
#include "commands/line_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace commands {
namespace {

TEST(LineWriterPutNumber, WritesEveryNumberInDecimalWithoutLeadingZeros) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
  // The values sit on both sides of each change of path: 99999999 is the last that put_digits
  // writes, 100000000 and the negatives go through to_chars. 10005 is written from the right as
  // 05, 00 and then a lone 1, so a lost zero inside would show.
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {305, "305"},
      {1000, "1000"},
      {9999, "9999"},
      {10000, "10000"},
      {10005, "10005"},
      {100000, "100000"},
      {1000001, "1000001"},
      {16777215, "16777215"},
      {99999999, "99999999"},
      {100000000, "100000000"},
      {-1, "-1"},
      {-32768, "-32768"},
      {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Between two marks, so that a digit too many or too few on either side shows.
    EXPECT_EQ(line_text([&](LineWriter& line) {
                line.put('<');
                line.put_number(c.value);
                line.put('>');
              }),
              std::string("<").append(c.expected).append(">"));
  }
}

// put_fixed copies all four bytes but moves the end by the length asked: with 2, the question
// marks lie past the line and must not show in view().
constexpr std::array<char, 4> kGlyph = {'\xC3', '\xA9', '?', '?'};  // "é" and two bytes more

// Each piece first into a buffer with room for two bytes after ten kept ones: every kind of
// put makes its own room.
TEST(LineWriter, EveryPutMakesRoomForItself) {
  struct Case {
    const char* name;
    void (*write)(LineWriter&);
    std::string expected;
  };
  const Case cases[] = {
      {"a text", [](LineWriter& l) { l.put(std::string(3000, 'a')); }, std::string(3000, 'a')},
      {"characters",
       [](LineWriter& l) {
         for (int i = 0; i < 3; ++i) l.put('c');
       },
       "ccc"},
      {"a long number", [](LineWriter& l) { l.put_number(-1234567890123); }, "-1234567890123"},
      {"a short number", [](LineWriter& l) { l.put_number(123); }, "123"},
      {"a fixed copy", [](LineWriter& l) { l.put_fixed(std::span(kGlyph), 2); }, "\xC3\xA9"},
      {"a fixed copy asked for more than it has",
       [](LineWriter& l) { l.put_fixed(std::span(kGlyph), 9); }, std::string(kGlyph.data(), 4)},
      {"padding", [](LineWriter& l) { l.pad(0, 5); }, "     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Even 123 grows this buffer, since put_number reserves 20 bytes whatever the value: to 10 +
    // 20 + 1024 = 1054.
    std::vector<char> buffer(12, 'x');
    LineWriter line(buffer, 10);
    c.write(line);
    EXPECT_EQ(line.view(), c.expected);
    EXPECT_LE(line.end_offset(), buffer.size());
    EXPECT_EQ(std::string_view(buffer.data(), 10), std::string(10, 'x'));
  }
}

TEST(LineWriter, MarksForPaddingHoldWhileTheBufferGrows) {
  std::vector<char> buffer(12, 'x');
  LineWriter line(buffer, 10);
  std::string expected;
  for (int i = 0; i < 400; ++i) {
    // The mark counts from the line's start and is no pointer, so it holds when the storage moves.
    const std::size_t start = line.size();
    line.put('<');
    line.put_number(std::int64_t{-1000003} * i);
    // For i = 1 the piece "<-1000003" has 9 bytes and gets three blanks.
    line.pad(start, 12);
    line.put(std::string_view("|>"));
    std::string piece = "<" + std::to_string(std::int64_t{-1000003} * i);
    piece.resize(std::max<std::size_t>(piece.size(), 12), ' ');
    expected += piece + "|>";
  }
  EXPECT_EQ(line.view(), expected);
  EXPECT_LE(line.end_offset(), buffer.size());
}

}  // namespace
}  // namespace commands
