// What the end-to-end tests share: a fixture that runs the real program in a scratch
// directory inside the pseudo-terminal, waits for texts on its screen, reads and writes
// reminder.dat as bytes, and checks how the program ended.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testing/program_copy.h"
#include "testing/pty_harness.h"
#include "testing/records.h"

namespace e2e {

using namespace test_support;

inline constexpr std::chrono::milliseconds kTimeout(5000);
inline constexpr std::string_view kMenuPrompt = "Type the number of your choice";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kalendro-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  // Starts the program in the scratch directory; `options.cwd` is filled in here.
  void start_program(RunOptions options = {}) {
    options.cwd = directory_.string();
    ASSERT_TRUE(session_.start(program_, options)) << session_.error();
  }
  // For a test that runs the program as `user`: from here on it runs a copy that the user can
  // reach wherever the build is. "" when that user can run it, else why not, for a skip.
  std::string run_as(uid_t user) {
    copy_ = std::make_unique<ProgramCopy>(KALENDRO_BINARY);
    if (copy_->path().empty()) return copy_->error();
    program_ = copy_->path();
    return why_not_runnable(program_, user);
  }
  void wait_for(int row, int column, std::string_view text) {
    ASSERT_TRUE(session_.wait_for_text(row, column, text, kTimeout))
        << "waiting for \"" << text << "\" at " << row << "," << column << "\n"
        << session_.screen_dump();
  }
  void wait_for_menu() { wait_for(23, 25, kMenuPrompt); }
  void expect_exit_zero() { expect_exit(0); }
  void expect_exit(int code) {
    const auto status = session_.wait_exit(kTimeout);
    ASSERT_TRUE(status.has_value()) << "still running\n" << session_.screen_dump();
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, code);
  }

  // A command run to its end: its exit status, its standard output, and what reached the
  // terminal (standard error, and the screen if any). Standard input is closed unless
  // `options` says otherwise.
  struct Outcome {
    int status = -1;
    std::string out;
    std::string screen;
  };
  Outcome run_command(std::vector<std::string> args, RunOptions options = {}) {
    options.args = std::move(args);
    options.stdout_path = (directory_ / "stdout.txt").string();
    if (options.stdin_mode == Stdin::terminal && options.stdin_bytes.empty()) {
      options.stdin_mode = Stdin::closed;
    }
    start_program(options);
    Outcome outcome;
    const auto status = session_.wait_exit(kTimeout);
    EXPECT_TRUE(status.has_value()) << session_.screen_dump();
    if (status && status->exited) outcome.status = status->code;
    std::ifstream in(options.stdout_path, std::ios::binary);
    outcome.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(options.stdout_path);
    outcome.screen = session_.output();
    return outcome;
  }

  std::filesystem::path event_path() const { return directory_ / "reminder.dat"; }
  std::string event_file() const {
    std::ifstream in(event_path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write_event_file(const std::string& bytes) const {
    std::ofstream(event_path(), std::ios::binary) << bytes;
  }

  std::filesystem::path directory_;
  std::string program_ = KALENDRO_BINARY;
  std::unique_ptr<ProgramCopy> copy_;
  PtySession session_;
};

}  // namespace e2e
