// For the command tests: a command run in-process on a temporary directory with a fixed
// clock, its standard output and error read back whole.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/arguments.h"
#include "commands/command_line.h"
#include "console/fake_console.h"
#include "testing/records.h"
#include "testing/temp_directory.h"
#include "testing/workspace.h"

namespace commands {

using namespace test_support;

// The status starts at -1, so it holds run_command's result only after a run has returned.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A folder's entries as a test sees them, by name: a file rewritten in place, or replaced by a
// copy of the same bytes, no longer compares equal. Files of 1 MiB or more are compared by
// inode and time alone.
struct Seen {
  std::string bytes;
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const Seen&) const = default;
};

inline std::map<std::string, Seen> seen_in(const std::string& folder) {
  std::map<std::string, Seen> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    const bool small = S_ISREG(st.st_mode) && st.st_size < (1 << 20);
    files[entry.path().filename().string()] = {
        small ? read_file(entry.path()).value_or("") : "", st.st_ino,
        st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec};
  }
  return files;
}

// A temporary file as a descriptor, read back whole.
class Capture {
 public:
  // tmpfile gives a file without a lasting name, so closing it in the destructor is all the
  // cleanup there is.
  Capture() : file_(std::tmpfile()) {}
  ~Capture() { std::fclose(file_); }
  int descriptor() const { return fileno(file_); }
  std::string text() const {
    std::string text;
    char buffer[65536];
    ssize_t n;
    // Reading by explicit offset starts at byte 0 wherever the writes left the file position, and
    // does not move that position. The loop ends at the end of the file (0) or on an error (-1).
    for (off_t at = 0; (n = ::pread(descriptor(), buffer, sizeof buffer, at)) > 0; at += n) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  std::FILE* file_;
};

// The names in `directory`, sorted.
inline std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CommandTest : public ::testing::Test {
 protected:
  Result run(std::vector<std::string> args, eventfile::FileSystem* fs = nullptr) {
    // The program name goes in before any pointer is taken: inserting moves the strings, and
    // pointers taken earlier would no longer hold.
    args.insert(args.begin(), "kalendro");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null is what argv ends with by convention; the count passed below is args.size()
    // and leaves it out.
    argv.push_back(nullptr);
    const Invocation invocation = parse_arguments(static_cast<int>(args.size()), argv.data());
    Capture out, err;
    Environment env{fs ? *fs : ws.fs,
                    clock,
                    input_,
                    out.descriptor(),
                    err.descriptor(),
                    interactive_,
                    {ws.dir.path(), HomeSource::option},
                    nullptr};
    Result result;
    result.status = run_command(invocation, env);
    result.out = out.text();
    result.err = err.text();
    return result;
  }
  void write_events(const std::vector<Bytes>& events) {
    // The reserved record takes record 1, so events[0] lands in record 2 and is event number 1 to
    // the commands.
    std::vector<Bytes> records = {reserved_record_bytes()};
    records.insert(records.end(), events.begin(), events.end());
    write_file(ws.event_path(), join(records));
  }
  std::optional<Bytes> file() const { return read_file_bytes(ws.event_path()); }
  // `bytes` as the standard input of the next runs.
  void give_input(std::string_view bytes) {
    input_file_ = std::make_unique<Capture>();
    const int descriptor = input_file_->descriptor();
    ASSERT_EQ(::write(descriptor, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Writing left the position at the end, where a command would read nothing; it must go back to
    // the first byte.
    ASSERT_EQ(::lseek(descriptor, 0, SEEK_SET), 0);
    input_ = descriptor;
  }

  Workspace ws;
  console::FixedClock clock{{2026, 12, 21}};
  // Owns the descriptor that input_ names, so it has to live as long as runs read from it.
  std::unique_ptr<Capture> input_file_;
  // No descriptor until give_input is called: a read from -1 fails instead of waiting on the
  // terminal of the test run.
  int input_ = -1;
  bool interactive_ = false;
};

}  // namespace commands
