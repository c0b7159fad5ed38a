#include "console/console.h"

#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "console/ending.h"
#include "console/fake_console.h"

namespace console {
namespace {

TEST(ConsolePollKey, PresentsTheFrameThenGivesKeysOldestFirstWithoutWaiting) {
  FakeConsole fake;
  fake.keyboard.push("1");
  fake.keyboard.push(std::string("\0H", 2));
  EXPECT_EQ(fake.console.poll_key(), "1");
  EXPECT_EQ(fake.console.poll_key(), std::string("\0H", 2));
  EXPECT_EQ(fake.console.poll_key(), "");
  EXPECT_EQ(fake.console.poll_key(), "");
  EXPECT_EQ(fake.display.presents(), 4);
}

TEST(ConsolePollKey, EndOfRedirectedInputEndsTheProgram) {
  FakeConsole fake;
  fake.keyboard.set_redirected(true);
  fake.keyboard.set_end_when_empty(true);
  EXPECT_THROW(fake.console.poll_key(), NormalEnding);
}

TEST(ConsoleNextKey, WaitsForAKeyOrReportsTheEndOfInput) {
  FakeConsole fake;
  fake.keyboard.push("a");
  EXPECT_EQ(fake.console.next_key().text, "a");
  fake.keyboard.set_end_when_empty(true);
  EXPECT_TRUE(fake.console.next_key().end_of_input);
}

}  // namespace
}  // namespace console
