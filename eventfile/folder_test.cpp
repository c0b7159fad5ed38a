// The calendar folder's own rules, on real folders: what it clears when it opens, that it is
// one writer's at a time, what it reads, and that its files are in place only at the end.
#include "eventfile/folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "eventfile/links.h"
#include "testing/temp_directory.h"
#include "testing/workspace.h"

namespace eventfile {
namespace {

using namespace test_support;
using namespace std::chrono_literals;

struct Opened {
  std::optional<Folder> folder;
  Failure failure;
  std::vector<std::string> created;
};

Opened open_folder(FileSystem& fs, std::string_view path,
                   std::chrono::milliseconds patience = kDefaultLockPatience) {
  Opened o;
  if (auto folder = Folder::open(fs, path, o.failure, o.created, patience)) {
    o.folder.emplace(std::move(*folder));
  }
  return o;
}

// Whose folder may hold the user's files: write rights of the user's private group (as a
// umask of 002 gives every new folder) are the user's own; any other group's are not.
TEST(FolderTest, AFolderIsTrustedOnlyWhenNoOneElseMayWriteInIt) {
  constexpr std::uint32_t kMe = 1000, kMyGroup = 1000, kOther = 4242;
  constexpr std::uint32_t kNone = FileSystem::kNoPrivateGroup;
  struct Case {
    const char* name;
    std::uint32_t mode, owner, group, private_group;
    bool root_may_own, sticky_may_share;
    int refusal;
  };
  const Case cases[] = {
      {"the user's alone", 0700, kMe, kMyGroup, kMyGroup, false, false, 0},
      {"writable by the private group", 0775, kMe, kMyGroup, kMyGroup, false, false, 0},
      {"writable by another group", 0770, kMe, kOther, kMyGroup, false, false, kFolderOthersWrite},
      {"the group is shared with others", 0775, kMe, kMyGroup, kNone, false, false,
       kFolderOthersWrite},
      {"writable by everyone", 0777, kMe, kMyGroup, kMyGroup, false, false, kFolderOthersWrite},
      {"sticky, where shared folders may be", 01777, 0, 0, kMyGroup, true, true, 0},
      {"sticky, where they may not", 01777, kMe, kMyGroup, kMyGroup, false, false,
       kFolderOthersWrite},
      {"root's, where root may own it", 0755, 0, 0, kMyGroup, true, false, 0},
      {"another user's", 0700, kOther, kOther, kMyGroup, true, true, kForeignFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileStatus folder;
    folder.directory = true;
    folder.mode = c.mode;
    folder.owner = c.owner;
    folder.group = c.group;
    EXPECT_EQ(folder_refusal(folder, kMe, c.private_group, c.root_may_own, c.sticky_may_share),
              c.refusal);
  }
}

// What lies in the folder when it is opened: only a scratch file of Kalendro's form that is
// the user's, a plain file with one name and unlocked, is a killed run's and cleared away.
TEST(FolderTest, OnlyTheUsersOwnLeftoversAreClearedWhenItOpens) {
  constexpr std::uint32_t kSomeoneElse = 65534;
  const std::string item = "0123456789abcdef-1@kalendro.ics";
  struct Case {
    const char* name;
    std::string planted;
    bool cleared = false;
    bool link = false;
    std::uint32_t owner = 0;  // if not the user
    bool second_name = false;
  };
  const Case cases[] = {
      {"a killed export's scratch file", "." + item + ".kalendro-Ab12Cd", true},
      {"another name's scratch file", ".notes.kalendro-x9Y8z7", true},
      {"an earlier form of scratch name", "." + item + ".kalendro-1"},
      {"a longer look-alike", "." + item + ".kalendro-Ab12Cd7"},
      {"a shorter look-alike", "." + item + ".kalendro-Ab12C"},
      {"a look-alike with a dot in the suffix", "." + item + ".kalendro-Ab.2Cd"},
      {"the user's backup", "." + item + ".backup2026"},
      {"rsync's file in flight", "." + item + ".dd0Amr"},
      {"a link of that form", "." + item + ".kalendro-Ab12Cd", false, true},
      {"a file of that form with a second name", "." + item + ".kalendro-Ab12Cd", false, false, 0,
       true},
      {"another user's file of that form", "." + item + ".kalendro-Ab12Cd", false, false,
       kSomeoneElse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != 0 && ::geteuid() != 0) continue;  // only root gives a file away
    Workspace ws;
    std::filesystem::create_directory(ws.dir.file("cal"));
    write_file(ws.dir.file("target"), "the user's");
    const std::string planted = ws.dir.file("cal/" + c.planted);
    if (c.link) {
      ASSERT_EQ(::symlink("../target", planted.c_str()), 0);
    } else {
      write_file(planted, "junk");
      if (c.owner != 0) {
        ASSERT_EQ(::chown(planted.c_str(), c.owner, c.owner), 0);
      }
      if (c.second_name) {
        ASSERT_EQ(::link(planted.c_str(), ws.dir.file("other").c_str()), 0);
      }
    }
    const Opened o = open_folder(ws.fs, "cal");
    ASSERT_TRUE(o.folder) << o.failure.error << " " << o.failure.step;
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(planted)), !c.cleared);
    EXPECT_EQ(read_file(ws.dir.file("target")), "the user's");
  }
}

// A scratch file that a live run holds is not a leftover, whoever else opens the folder.
TEST(FolderTest, AScratchFileBeingWrittenIsNotTakenForALeftover) {
  Workspace ws;
  std::filesystem::create_directory(ws.dir.file("cal"));
  Replacement writing(ws.fs, "cal/a.ics");
  ASSERT_EQ(writing.create(nullptr), std::nullopt);
  const std::vector<std::string> before = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ws.dir.file("cal"))) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }();
  ASSERT_EQ(before.size(), 1u);
  {
    const Opened o = open_folder(ws.fs, "cal");
    ASSERT_TRUE(o.folder);
  }
  EXPECT_TRUE(std::filesystem::exists(ws.dir.file("cal/" + before[0])));
  EXPECT_EQ(writing.put_in_place(), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(ws.dir.file("cal/a.ics")));
}

// Another run clears leftovers at the very moment the file is put in place: the scratch file
// is still held then, so it is no leftover to that run.
TEST(FolderTest, AScratchFileIsHeldUntilItIsInPlace) {
  Workspace ws;
  std::filesystem::create_directory(ws.dir.file("cal"));
  struct ClearedBeforeRename final : FileSystemWrapper {
    using FileSystemWrapper::FileSystemWrapper;
    SysResult rename(std::string_view from, std::string_view to, bool replace) override {
      Failure failure;
      std::vector<std::string> created;
      EXPECT_TRUE(Folder::open(target(), "cal", failure, created, kDefaultLockPatience));
      return FileSystemWrapper::rename(from, to, replace);
    }
  } racing(ws.fs);
  Replacement writing(racing, "cal/a.ics");
  ASSERT_EQ(writing.create(nullptr), std::nullopt);
  ASSERT_EQ(
      writing.write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new"), 3)),
      std::nullopt);
  EXPECT_EQ(writing.put_in_place(), std::nullopt);
  EXPECT_EQ(read_file(ws.dir.file("cal/a.ics")), "new");
}

// Two writers take turns: the second waits its patience out and fails, leaving the first's
// files alone; once the first is done the second gets in.
TEST(FolderTest, OneWriterAtATime) {
  Workspace ws;
  std::filesystem::create_directory(ws.dir.file("cal"));
  PosixFileSystem other(ws.dir.path());
  std::optional<Opened> first = open_folder(ws.fs, "cal");
  ASSERT_TRUE(first->folder);
  ASSERT_EQ(first->folder->replace("a.ics", std::string_view("first")), std::nullopt);
  const Opened second = open_folder(other, "cal", 50ms);
  EXPECT_FALSE(second.folder) << "a second writer got the folder";
  EXPECT_EQ(second.failure.error, EWOULDBLOCK);
  EXPECT_EQ(second.failure.step, "locking it");
  ASSERT_EQ(first->folder->commit(), std::nullopt);
  EXPECT_EQ(read_file(ws.dir.file("cal/a.ics")), "first");
  first.reset();
  EXPECT_TRUE(open_folder(other, "cal", 50ms).folder);
}

// Once opened, the folder is the one that was checked: a folder or link put at its path
// meanwhile receives nothing.
TEST(FolderTest, ItsFilesGoIntoTheFolderOpenedWhateverBecomesOfItsPath) {
  Workspace ws;
  std::filesystem::create_directory(ws.dir.file("cal"));
  std::filesystem::create_directory(ws.dir.file("elsewhere"));
  Opened o = open_folder(ws.fs, "cal");
  ASSERT_TRUE(o.folder);
  std::filesystem::rename(ws.dir.file("cal"), ws.dir.file("moved"));
  std::filesystem::create_directory_symlink("elsewhere", ws.dir.file("cal"));
  ASSERT_EQ(o.folder->replace("a.ics", std::string_view("new")), std::nullopt);
  ASSERT_EQ(o.folder->commit(), std::nullopt);
  EXPECT_EQ(read_file(ws.dir.file("moved/a.ics")), "new");
  EXPECT_TRUE(std::filesystem::is_empty(ws.dir.file("elsewhere")));
}

TEST(FolderTest, ReadGivesOnlyAPlainFileWithinTheLimit) {
  Workspace ws;
  std::filesystem::create_directory(ws.dir.file("cal"));
  constexpr std::size_t kLimit = 100 * 1024;  // more than one read's buffer
  write_file(ws.dir.file("cal/at"), std::string(kLimit, 'a'));
  write_file(ws.dir.file("cal/over"), std::string(kLimit + 1, 'o'));
  write_file(ws.dir.file("cal/empty"), "");
  ASSERT_EQ(::mkfifo(ws.dir.file("cal/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("at", ws.dir.file("cal/link"));
  std::filesystem::create_directory(ws.dir.file("cal/sub"));
  const Opened o = open_folder(ws.fs, "cal");
  ASSERT_TRUE(o.folder);
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"at", std::string(kLimit, 'a')}, {"over", std::nullopt},      {"empty", ""},
      {"fifo", std::nullopt},           {"link", std::nullopt},      {"sub", std::nullopt},
      {"missing", std::nullopt},        {"../cal/at", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(o.folder->read(c.name, kLimit), c.bytes);
  }
}

// A replaced file keeps its name's old bytes until commit(), or a removal, puts it in place;
// a folder given up before then leaves the old file and no scratch file.
TEST(FolderTest, ReplacedFilesAreInPlaceBeforeAnyRemovalAndOnlyThen) {
  Workspace ws;
  std::filesystem::create_directory(ws.dir.file("cal"));
  write_file(ws.dir.file("cal/a.ics"), "old a");
  write_file(ws.dir.file("cal/gone.ics"), "old gone");
  ASSERT_EQ(::chmod(ws.dir.file("cal/a.ics").c_str(), 0640), 0);
  {
    Opened o = open_folder(ws.fs, "cal");
    ASSERT_TRUE(o.folder);
    ASSERT_EQ(o.folder->replace("a.ics", std::string_view("new a")), std::nullopt);
    EXPECT_EQ(read_file(ws.dir.file("cal/a.ics")), "old a");
  }
  EXPECT_EQ(read_file(ws.dir.file("cal/a.ics")), "old a");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ws.dir.file("cal")), {}), 2);

  Opened o = open_folder(ws.fs, "cal");
  ASSERT_TRUE(o.folder);
  ASSERT_EQ(o.folder->replace("a.ics", std::string_view("new a")), std::nullopt);
  ASSERT_EQ(o.folder->replace("b.ics", std::string_view("new b")), std::nullopt);
  ASSERT_EQ(o.folder->remove("gone.ics"), std::nullopt);
  EXPECT_EQ(read_file(ws.dir.file("cal/a.ics")), "new a") << "in place before the removal";
  EXPECT_EQ(read_file(ws.dir.file("cal/b.ics")), "new b");
  ASSERT_EQ(o.folder->commit(), std::nullopt);
  std::vector<Folder::Entry> entries;
  ASSERT_EQ(o.folder->entries(entries), std::nullopt);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "a.ics");
  EXPECT_EQ(entries[1].name, "b.ics");
  struct stat st {};
  ASSERT_EQ(::stat(ws.dir.file("cal/a.ics").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's mode kept";
  EXPECT_EQ(o.folder->replace("../a.ics", std::string_view("x")).value_or(Failure{}).error, EINVAL);
}

}  // namespace
}  // namespace eventfile
