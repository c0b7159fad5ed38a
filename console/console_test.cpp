/*
 * Runs a Console over the in-memory fakes and checks its two ways of fetching a key. poll_key
 * presents the screen, then returns at once, and turns the end of redirected input into an
 * exception. next_key waits, and hands the end back in its result.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "console/ending.h"
#include "console/fake_console.h"
#include "console/fake_keys.h"
#include "console/scan_codes.h"

namespace console {
namespace {

// What was drawn before each poll is on the terminal when the key is looked for, whether
// one has come or not.
TEST(ConsolePollKey, PresentsTheFrameThenGivesKeysOldestFirstWithoutWaiting) {
  FakeConsole fake;
  fake.keyboard.push("1");
  fake.keyboard.push(extended_key(scan::kUp));
  const char* drawn[] = {"a", "b", "c", "d"};
  const std::string expected[] = {"1", extended_key(scan::kUp), "", ""};
  for (int i = 0; i < 4; ++i) {
    fake.console.put_text(drawn[i]);
    const std::optional<Key> key = fake.console.poll_key();
    EXPECT_EQ(key ? key->text() : "", expected[i]);
    // Rounds 2 and 3 find the queue empty and must present all the same; in round 2 the row has to
    // begin "abc" and one blank.
    EXPECT_EQ(row_text(fake.display.last_frame(), 1).substr(0, 4),
              std::string("abcd", i + 1) + std::string(3 - i, ' '));
  }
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
  EXPECT_EQ(fake.console.next_key().text(), "a");
  // Without this the second call would wait on an empty queue, which the fake answers with
  // std::logic_error.
  fake.keyboard.set_end_when_empty(true);
  EXPECT_TRUE(fake.console.next_key().end_of_input);
}

}  // namespace
}  // namespace console
