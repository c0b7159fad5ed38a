#include "commands/line_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace commands {
namespace {

TEST(LineWriterPutNumber, WritesEveryNumberInDecimalWithoutLeadingZeros) {
  struct Case {
    std::int64_t value;
    const char* expected;
  };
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

}  // namespace
}  // namespace commands
