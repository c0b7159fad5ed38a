// Shared by the screen tests: a fixture that runs a screen against the in-memory console
// with real event files in a fresh temporary directory, and event-file bytes built by
// hand, field by field.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/open_files.h"
#include "console/fake_console.h"
#include "eventfile/file_system.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "testing/records.h"
#include "testing/temp_directory.h"

namespace screens::testing {

inline constexpr std::uint8_t kBrightWhiteOnBlue = 0x1F;

using test_support::numbered_event;
using test_support::numbered_events;
using test_support::record_bytes;
using test_support::zero_record;
// The reserved first record: recognisable, so a test sees it kept.
inline std::string first_record() { return test_support::reserved_record(); }

// Three events, one with day and year 0, after record 1: the small list the screens share.
inline std::string three_events() {
  return first_record() + record_bytes(1, 5, 1990, "New Year walk") +
         record_bytes(3, 0, 0, "Day zero, no year") + record_bytes(12, 31, 1999, "Party");
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { con_.set_colors(15, 1); }  // as the menu leaves them for every screen

  std::string event_path() const { return directory_.file("reminder.dat"); }
  void write_event_file(const std::string& bytes) const {
    test_support::write_file(event_path(), bytes);
  }
  bool event_file_exists() const { return std::filesystem::exists(event_path()); }
  std::string event_file() const { return test_support::read_file(event_path()).value_or(""); }

  void type(std::string_view keys) { fake_.keyboard.push_bytes(keys); }
  std::string dump() const { return console::text_dump(fake_.screen); }
  std::string row(int n) const { return console::row_text(fake_.screen, n); }
  // The text that starts at `column` of `row`, as long as `text`.
  std::string at(int row_number, int column, std::string_view text) const {
    return row(row_number).substr(column - 1, text.size());
  }

  // A row as the user last saw it: the frame presented while the last key was awaited.
  std::string seen_at(int row_number, int column, std::string_view text) const {
    return console::row_text(fake_.display.last_frame(), row_number)
        .substr(column - 1, text.size());
  }

  // Runs a screen that must stop waiting for a key the test did not type: what is on the
  // screen then is what the user sees at that wait.
  void run_to_key_wait(const std::function<void()>& screen) {
    EXPECT_THROW(screen(), std::logic_error) << "the screen returned before waiting for a key";
  }

  test_support::TempDirectory directory_;
  console::FakeConsole fake_;
  console::Console& con_ = fake_.console;
  base::OpenFiles open_files_;
  eventfile::PosixFileSystem file_system_{directory_.path()};
  eventfile::Files files_{file_system_, open_files_};
};

// An event file held in memory that claims to be `length` bytes long: the records given are
// there, every other record reads as zeros, so a file of millions of records costs nothing.
// Other names go to `real`. Past `read_limit` reads it throws std::logic_error, so that a
// screen whose loop never ends fails instead of hanging.
class LongEventFile : public eventfile::FileSystemWrapper {
 public:
  LongEventFile(eventfile::FileSystem& real, std::int64_t length, std::int64_t read_limit)
      : FileSystemWrapper(real), length_(length), read_limit_(read_limit) {}
  void put_record(std::int64_t number, const std::string& bytes) { records_[number] = bytes; }
  std::int64_t writes() const { return writes_; }

  eventfile::SysResult open(std::string_view name, eventfile::OpenRequest request) override {
    if (name != "reminder.dat") return target().open(name, request);
    return eventfile::SysResult::success(kDescriptor);
  }
  eventfile::SysResult status(int descriptor, eventfile::FileStatus& status) override {
    if (descriptor != kDescriptor) return target().status(descriptor, status);
    status = {
        .size = length_, .regular = true, .mode = 0644, .owner = ::getuid(), .group = ::getgid()};
    return eventfile::SysResult::success();
  }
  eventfile::SysResult read_at(int descriptor, std::span<std::uint8_t> buffer,
                               std::int64_t offset) override {
    if (descriptor != kDescriptor) return target().read_at(descriptor, buffer, offset);
    if (++reads_ > read_limit_) throw std::logic_error("the screen reads without end");
    if (offset >= length_) return eventfile::SysResult::success(0);
    const auto size = static_cast<std::int64_t>(buffer.size());
    const std::int64_t count = std::min(size, length_ - offset);
    std::fill_n(buffer.begin(), count, std::uint8_t{0});
    for (const auto& [number, bytes] : records_) {
      const std::int64_t start = (number - 1) * 56 - offset;
      if (start + 56 <= 0 || start >= count) continue;
      for (std::int64_t i = std::max<std::int64_t>(0, -start); i < 56 && start + i < count; ++i) {
        buffer[static_cast<std::size_t>(start + i)] = static_cast<std::uint8_t>(bytes[i]);
      }
    }
    return eventfile::SysResult::success(count);
  }
  eventfile::SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                std::int64_t offset) override {
    if (descriptor != kDescriptor) return target().write_at(descriptor, bytes, offset);
    ++writes_;
    return eventfile::SysResult::failure(EROFS);
  }
  eventfile::SysResult sync(int descriptor) override {
    return descriptor == kDescriptor ? eventfile::SysResult::success() : target().sync(descriptor);
  }
  eventfile::SysResult close(int descriptor) override {
    return descriptor == kDescriptor ? eventfile::SysResult::success() : target().close(descriptor);
  }

 private:
  static constexpr int kDescriptor = 1000000;
  std::int64_t length_;
  std::int64_t read_limit_;
  std::int64_t reads_ = 0;
  std::int64_t writes_ = 0;
  std::map<std::int64_t, std::string> records_;
};

// A 25-line dump as the test literals write it: a leading newline after R"( is dropped.
inline std::string screen_literal(std::string_view literal) {
  if (!literal.empty() && literal.front() == '\n') literal.remove_prefix(1);
  return std::string(literal);
}

}  // namespace screens::testing
