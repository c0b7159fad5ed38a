// What the buffered output sends is what was written, in order, across its growth from a
// small buffer, its flushes at 256 KiB, lines longer than a line's first room, and texts
// larger than the whole buffer.
#include "commands/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testing/temp_directory.h"

namespace commands {
namespace {

TEST(Output, SendsEverythingInOrderWhateverTheSizesOfItsPieces) {
  test_support::TempDirectory dir;
  const std::string path = dir.file("out");
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(descriptor, 0);
  std::string expected;
  {
    Output out(descriptor);
    for (int i = 0; i < 60'000; ++i) {
      LineWriter line = out.line();
      line.put_number(i);
      // Now and then a line past the room a line starts with.
      const std::string text(i % 997 == 0 ? 3000 : i % 13, static_cast<char>('a' + i % 26));
      line.put(text);
      line.put('\n');
      out.commit(line);
      expected += std::to_string(i) + text + "\n";
      if (i % 20'000 == 0) {
        const std::string big(700'000, static_cast<char>('A' + i % 26));
        out.write(big);
        expected += big;
      }
    }
    EXPECT_TRUE(out.finish(2));
  }
  ::close(descriptor);
  const std::optional<std::string> sent = test_support::read_file(path);
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->size(), expected.size());
  EXPECT_TRUE(*sent == expected);
}

}  // namespace
}  // namespace commands
