#include "testing/fault_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "testing/workspace.h"

namespace test_support {
namespace {

using Call = FaultFileSystem::Call;

// A sequence of calls of every kind that a change makes, on a real file; each gives back
// what it saw, so that a run through the wrapper can be compared with one without it.
std::vector<std::string> every_kind_of_call(eventfile::FileSystem& fs) {
  std::vector<std::string> seen;
  const auto note = [&](const char* what, const SysResult& r) {
    seen.push_back(std::string(what) + " " + std::to_string(r.error) + " " +
                   std::to_string(r.ok() ? r.value >= 0 : -1));
  };
  FileStatus status;
  note("link_status", fs.link_status("events.dat", status));
  const SysResult opened = fs.open("events.dat", {.access = Access::read_write, .create = true});
  note("open", opened);
  const int fd = static_cast<int>(opened.value);
  note("lock", fs.lock(fd, std::chrono::milliseconds(0)));
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  note("write", fs.write_at(fd, bytes, 0));
  std::uint8_t back[4] = {};
  note("read", fs.read_at(fd, back, 0));
  seen.push_back("read back " + std::to_string(back[0] + back[1] + back[2] + back[3]));
  note("status", fs.status(fd, status));
  seen.push_back("size " + std::to_string(status.size));
  note("set_owner_and_mode", fs.set_owner_and_mode(fd, status));
  note("sync", fs.sync(fd));
  note("close", fs.close(fd));
  note("rename", fs.rename("events.dat", "moved.dat", true));
  std::string text;
  note("read_link", fs.read_link("moved.dat", status, text));
  std::vector<std::string> names;
  note("list_directory", fs.list_directory("", names));
  seen.push_back("names " + std::to_string(names.size()));
  note("sync_directory", fs.sync_directory(""));
  note("remove", fs.remove("moved.dat"));
  return seen;
}

constexpr int kCalls = 14;

TEST(FaultFileSystemTest, WithoutAFaultEveryCallPassesThroughUnchanged) {
  Workspace plain, wrapped;
  const std::vector<std::string> direct = every_kind_of_call(plain.fs);
  FaultFileSystem fault(wrapped.fs);
  EXPECT_EQ(every_kind_of_call(fault), direct);
  EXPECT_EQ(fault.calls(), kCalls);
  EXPECT_EQ(fault.open_descriptors(), 0);
}

// The stop runs instead of the nth call and of nothing else: the calls before it reach the
// real files, the stopped one does not.
TEST(FaultFileSystemTest, StopAtRunsBeforeExactlyTheNthCallAndInsteadOfIt) {
  struct Stopped {};
  for (int n = 1; n <= kCalls; ++n) {
    SCOPED_TRACE("stop at call " + std::to_string(n));
    Workspace ws;
    int stops = 0;
    // A second wrapper under the one stopped counts the calls that reached the real files.
    FaultFileSystem reached(ws.fs);
    FaultFileSystem outer(static_cast<eventfile::FileSystem&>(reached));
    outer.stop_at(n, [&] {
      ++stops;
      throw Stopped{};
    });
    EXPECT_THROW(every_kind_of_call(outer), Stopped);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(outer.calls(), n);
    EXPECT_EQ(reached.calls(), n - 1);
  }
}

TEST(FaultFileSystemTest, FailAtFailsOnlyTheNthCallOfItsKind) {
  Workspace ws;
  FaultFileSystem fault(ws.fs);
  fault.fail_at(Call::write, 2, ENOSPC);
  const SysResult opened = fault.open("f.dat", {.access = Access::read_write, .create = true});
  const int fd = static_cast<int>(opened.value);
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  EXPECT_EQ(fault.write_at(fd, bytes, 0).value, 4);
  EXPECT_EQ(fault.write_at(fd, bytes, 4).error, ENOSPC);
  EXPECT_EQ(fault.write_at(fd, bytes, 4).value, 4);
  FileStatus status;
  fault.status(fd, status);
  EXPECT_EQ(status.size, 8);
  fault.close(fd);

  // An errno of 0 asks for a short write of half the bytes instead.
  FaultFileSystem shorter(ws.fs);
  shorter.fail_at(Call::write, 1, 0);
  const int fd2 = static_cast<int>(shorter.open("g.dat", {.create = true}).value);
  EXPECT_EQ(shorter.write_at(fd2, bytes, 0).value, 2);
  shorter.status(fd2, status);
  EXPECT_EQ(status.size, 2);
  shorter.close(fd2);
}

}  // namespace
}  // namespace test_support
