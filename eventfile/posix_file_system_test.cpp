/*
 * Runs PosixFileSystem against real files in temporary directories and checks the results and
 * errno values its callers rely on. Each test builds the file system on a directory's path, so the
 * short names passed to it resolve there, while the fixtures are made beside it through full paths
 * from dir.file. The tests cover renaming, locking between two descriptors, symlinks and directory
 * listing. They share no state, so they can run in any order.
 */
#include "eventfile/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "testing/temp_directory.h"

namespace eventfile {

using namespace test_support;
namespace {

using std::chrono::milliseconds;

// Both ways of renaming without replacing keep the same contract: an existing name is
// refused and left alone, a free one is taken, and a replacing rename replaces.
TEST(PosixFileSystemTest, RenamesWithTheKernelsNoReplaceAndWithTheFallback) {
  // An error of 0 stands for success; target_after is the text expected in "b" once the rename has
  // returned.
  struct Case {
    const char* name;
    bool target_exists;
    bool replace;
    int error;
    const char* target_after;
  };
  const Case cases[] = {
      {"onto a free name", false, false, 0, "from"},
      {"onto an existing name", true, false, EEXIST, "to"},
      {"replacing an existing name", true, true, 0, "from"},
  };
  for (const auto mode :
       {PosixFileSystem::NoReplaceRename::kernel, PosixFileSystem::NoReplaceRename::look_first}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (mode == PosixFileSystem::NoReplaceRename::kernel ? ", kernel" : ", fallback"));
      // Made anew on each pass: the first case needs "b" to be absent, and every pass leaves a "b"
      // behind.
      TempDirectory dir;
      PosixFileSystem fs(dir.path(), mode);
      write_file(dir.file("a"), std::string_view("from"));
      if (c.target_exists) write_file(dir.file("b"), std::string_view("to"));
      EXPECT_EQ(fs.rename("a", "b", c.replace).error, c.error);
      EXPECT_EQ(read_file(dir.file("b")), c.target_after);
      // The source must survive a refused rename and be gone after a successful one.
      EXPECT_EQ(read_file(dir.file("a")).has_value(), c.error != 0);
    }
  }
}

TEST(PosixFileSystemTest, ALockHeldThroughAnotherOpenFileIsWaitedForThenRefused) {
  TempDirectory dir;
  PosixFileSystem fs(dir.path());
  const int first = static_cast<int>(fs.open("f", {.create = true}).value);
  // A second open, not a duplicate of the first descriptor: flock belongs to the open file, so the
  // two conflict even within one process.
  const int second = static_cast<int>(fs.open("f", {}).value);
  EXPECT_TRUE(fs.lock(first, milliseconds(0)).ok());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(fs.lock(second, milliseconds(100)).error, EWOULDBLOCK);
  // The deadline is checked only after a failed try, so a refusal cannot come before the full 100
  // ms.
  EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(100));
  fs.close(first);  // closing lets go
  // Zero patience still makes one attempt, which is enough once the lock is free.
  EXPECT_TRUE(fs.lock(second, milliseconds(0)).ok());
  fs.close(second);
}

TEST(PosixFileSystemTest, LinkStatusDescribesTheLinkAndNoFollowRefusesIt) {
  TempDirectory dir;
  PosixFileSystem fs(dir.path());
  write_file(dir.file("target"), std::string_view("x"));
  ASSERT_EQ(::symlink("target", dir.file("link").c_str()), 0);
  FileStatus link, target;
  ASSERT_TRUE(fs.link_status("link", link).ok());
  ASSERT_TRUE(fs.link_status("target", target).ok());
  EXPECT_TRUE(link.symlink);
  EXPECT_FALSE(target.symlink);
  EXPECT_FALSE(link.same_file(target));
  EXPECT_EQ(target.links, 1u);
  std::string text = "stale";
  FileStatus read;
  ASSERT_TRUE(fs.read_link("link", read, text).ok());
  EXPECT_EQ(text, "target");
  EXPECT_TRUE(read.symlink);
  EXPECT_TRUE(read.same_file(link));
  // Reading a name that is no link succeeds and empties the text, so callers must look at the
  // symlink flag, not the result.
  ASSERT_TRUE(fs.read_link("target", read, text).ok());
  EXPECT_FALSE(read.symlink);
  EXPECT_EQ(text, "");
  EXPECT_EQ(fs.open("link", {.no_follow = true}).error, ELOOP);
  const SysResult followed = fs.open("link", {});
  ASSERT_TRUE(followed.ok());
  FileStatus opened;
  fs.status(static_cast<int>(followed.value), opened);
  EXPECT_TRUE(opened.same_file(target));
  fs.close(static_cast<int>(followed.value));
}

TEST(PosixFileSystemTest, ListDirectoryGivesEveryNameButDotAndDotDot) {
  TempDirectory dir;
  PosixFileSystem fs(dir.path());
  write_file(dir.file("a"), std::string_view("x"));
  write_file(dir.file(".hidden"), std::string_view("y"));
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
  write_file(dir.file("sub/inner"), std::string_view("z"));
  std::vector<std::string> names = {"stale"};
  ASSERT_TRUE(fs.list_directory("", names).ok());
  // readdir promises no order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "sub"}));
  ASSERT_TRUE(fs.list_directory("sub", names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"inner"});
  EXPECT_EQ(fs.list_directory("missing", names).error, ENOENT);
}

}  // namespace
}  // namespace eventfile
