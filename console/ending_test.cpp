/*
 * Runs small programs that end in different ways through run_program and checks the exit status,
 * the reported text, the number of closes and the keys taken. The fixture holds a fake console, a
 * registry of open files and one counting file; its run helper registers the file and hands
 * everything to run_program. Keys must be queued before the run, since the fake keyboard throws
 * when a wait finds neither a key nor an end of input.
 */
#include "console/ending.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "base/runtime_error.h"
#include "console/fake_console.h"

namespace console {
namespace {

// Counts the close calls, so a test can tell one close from none or two.
class TrackedFile : public base::OpenFile {
 public:
  explicit TrackedFile(std::string name) : name_(std::move(name)) {}
  const std::string& file_name() const override { return name_; }
  void close_at_ending() noexcept override { ++closes; }
  int closes = 0;

 private:
  std::string name_;
};

class EndingTest : public ::testing::Test {
 protected:
  int run(const std::function<void()>& program) {
    // The file is registered again on every call, so a test that counts closes calls this once.
    open_files.add(&event_file);
    return run_program(fake.console, open_files, program);
  }

  FakeConsole fake;
  base::OpenFiles open_files;
  TrackedFile event_file{"reminder.dat"};
};

// Begins with its own line break, so it can follow both a finished error line and the unfinished
// "*Break*".
const std::string kHitAnyKeyLines = "\r\nHit any key to return to system\r\n";

TEST_F(EndingTest, RuntimeErrorReportsOneLineClosesFilesAndWaitsForAFreshKey) {
  fake.keyboard.push("x");  // typed ahead: must not end the wait
  fake.keyboard.push_after_discard("q");
  const base::Location where{0x1234, 0x00AB};

  EXPECT_EQ(run([&] { throw base::RuntimeError(base::error::kBadRecordNumber, where); }), 63);

  EXPECT_EQ(fake.report.text(),
            "\r\nBad record number in module KALENDRO at address 1234:00AB\r\n" + kHitAnyKeyLines);
  EXPECT_EQ(event_file.closes, 1);
  EXPECT_TRUE(open_files.empty());
  EXPECT_EQ(fake.display.reports_prepared(), 1);
  EXPECT_EQ(fake.keyboard.taken(), std::vector<std::string>{"q"})
      << "the key typed after the message ends the wait, not the one typed ahead";
}

TEST_F(EndingTest, NumberWithoutTextIsUnprintableError) {
  fake.keyboard.push_after_discard("q");
  run([] { throw base::RuntimeError(200, {0, 1}); });
  EXPECT_EQ(fake.report.text(),
            "\r\nUnprintable error in module KALENDRO at address 0000:0001\r\n" + kHitAnyKeyLines);
}

TEST_F(EndingTest, NoKeyWaitWhenStandardOutputOrInputIsRedirected) {
  // One stream is redirected at a time: either alone must be enough to drop the wait and its
  // prompt.
  for (const bool output_redirected : {true, false}) {
    SCOPED_TRACE(output_redirected ? "output redirected" : "input redirected");
    FakeConsole local;
    local.report.set_redirected(output_redirected);
    local.keyboard.set_redirected(!output_redirected);
    base::OpenFiles files;
    TrackedFile file("reminder.dat");
    files.add(&file);
    // No key is queued: waiting would throw from the fake keyboard.
    EXPECT_EQ(run_program(local.console, files,
                          [] {
                            throw base::RuntimeError(base::error::kDiskFull, {0xBEEF, 7});
                          }),
              61);
    EXPECT_EQ(local.report.text(), "\r\nDisk full in module KALENDRO at address BEEF:0007\r\n");
    EXPECT_EQ(file.closes, 1);
  }
}

TEST_F(EndingTest, BreakWritesBreakTextWithoutLineBreakBeforeIt) {
  // Any of these eleven keys would end the wait at once if it were not discarded.
  fake.keyboard.push_bytes("typed ahead");
  fake.keyboard.push_after_discard("\r");
  EXPECT_EQ(run([] { throw BreakEnding{}; }), 0);
  EXPECT_EQ(fake.report.text(), "*Break*" + kHitAnyKeyLines);
  EXPECT_EQ(event_file.closes, 1);
  EXPECT_EQ(fake.keyboard.taken(), std::vector<std::string>{"\r"});
}

TEST_F(EndingTest, NormalEndWritesNothingAndClosesFiles) {
  EXPECT_EQ(run([] { end_program(); }), 0);
  EXPECT_EQ(fake.report.text(), "");
  EXPECT_EQ(event_file.closes, 1);
  EXPECT_EQ(fake.display.reports_prepared(), 0);
}

TEST_F(EndingTest, ExhaustedMemoryIsReportedAsOutOfMemory) {
  fake.report.set_redirected(true);
  EXPECT_EQ(run([] { throw std::bad_alloc(); }), 7);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the address open.
  EXPECT_EQ(fake.report.text().rfind("\r\nOut of memory in module KALENDRO at address ", 0), 0u)
      << fake.report.text();
}

TEST_F(EndingTest, EndOfRedirectedInputAtTheKeyWaitStillEnds) {
  // The keyboard is empty at the wait, which then meets the end of input instead of a key. The
  // status must still be the error's number, 6.
  fake.keyboard.set_end_when_empty(true);
  EXPECT_EQ(run([] { throw base::RuntimeError(base::error::kOverflow, {1, 2}); }), 6);
  EXPECT_EQ(fake.report.text(),
            "\r\nOverflow in module KALENDRO at address 0001:0002\r\n" + kHitAnyKeyLines);
}

}  // namespace
}  // namespace console
