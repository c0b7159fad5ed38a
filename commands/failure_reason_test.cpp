/*
 * Checks the words left for the user after a refused system call, with the recorder stacked on a
 * fault injector and that on a workspace's file system. The tests make their calls through the
 * recorder, since it notes only what passes through it, and read the text last. A call that
 * succeeds leaves an earlier note standing, so the order of refusals decides the text.
 */
#include "commands/failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace commands {

using namespace test_support;
namespace {

using Call = FaultFileSystem::Call;

TEST(FailureReason, NamesTheLastRefusalInPlainWords) {
  struct Case {
    const char* name;
    Call call;
    // The short-write row gives 0: its text has to come from write_at, which notes ENOSPC itself
    // when fewer bytes went in than were asked.
    int error;
    eventfile::OpenRequest request;
    std::string expected;
  };
  // EROFS gets no remark in brackets even when opening for writing: text() adds one only for
  // EACCES and EPERM.
  const Case cases[] = {
      {"a file that may not be written",
       Call::open,
       EACCES,
       {.access = eventfile::Access::read_write},
       "Permission denied (the file is read-only)"},
      {"a scratch file the directory refuses",
       Call::open,
       EACCES,
       {.exclusive = true},
       "Permission denied (the directory is read-only)"},
      {"a read-only file system",
       Call::open,
       EROFS,
       {.access = eventfile::Access::read_write},
       "Read-only file system"},
      {"a lock held elsewhere",
       Call::open,
       EWOULDBLOCK,
       {},
       "the file is locked by another program"},
      {"a full disk", Call::write, ENOSPC, {}, "No space left on device"},
      {"a short write", Call::write, 0, {}, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    FaultFileSystem faulty(ws.fs);
    FailureReason reason(faulty);
    EXPECT_EQ(reason.text(), "") << "nothing refused yet";
    faulty.fail_at(c.call, 1, c.error);
    const eventfile::SysResult opened = reason.open(
        "reminder.dat", c.call == Call::open ? c.request : eventfile::OpenRequest{.create = true});
    if (c.call == Call::write) {
      ASSERT_TRUE(opened.ok());
      const std::uint8_t bytes[56] = {};
      reason.write_at(static_cast<int>(opened.value), bytes, 0);
      // Closing succeeds here, and note() ignores success, so the write's reason survives.
      reason.close(static_cast<int>(opened.value));
    }
    EXPECT_EQ(reason.text(), c.expected);
  }
}

TEST(FailureReason, KeepsTheRefusedOpenBehindAWriteThroughAReadOnlyDescriptor) {
  Workspace ws;
  write_file(ws.event_path(), Bytes(56, 0));
  FaultFileSystem read_only(ws.fs);
  read_only.refuse_write_access("reminder.dat", EACCES);
  FailureReason reason(read_only);
  EXPECT_FALSE(reason.open("reminder.dat", {.access = eventfile::Access::read_write}).ok());
  const eventfile::SysResult opened =
      reason.open("reminder.dat", {.access = eventfile::Access::read_only});
  ASSERT_TRUE(opened.ok());
  const std::uint8_t bytes[56] = {};
  // This write fails with EBADF, which write_at leaves unnoted while the last refusal is an open
  // for writing.
  EXPECT_FALSE(reason.write_at(static_cast<int>(opened.value), bytes, 0).ok());
  reason.close(static_cast<int>(opened.value));
  EXPECT_EQ(reason.text(), "Permission denied (the file is read-only)");
}

}  // namespace
}  // namespace commands
