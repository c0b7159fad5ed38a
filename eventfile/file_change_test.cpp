// A change against a second Kalendro and against links: two real processes on one file,
// a lock held elsewhere, "reminder.dat" as a symlink (the user's, or another user's), and
// as a hard link.
#include "eventfile/file_change.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "base/runtime_error.h"
#include "eventfile/deletion.h"
#include "eventfile/insertion.h"
#include "testing/expect_error.h"
#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

namespace e = base::error;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
const Bytes kZero(56, 0);

// One end of a pipe each way, so that two processes can wait for each other.
class Signal {
 public:
  Signal() {
    if (::pipe(ends_) != 0) ADD_FAILURE() << "pipe failed";
  }
  ~Signal() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  void give() const {
    const char byte = 1;
    if (::write(ends_[1], &byte, 1) != 1) ::_exit(99);
  }
  void wait() const {
    char byte;
    if (::read(ends_[0], &byte, 1) != 1) ::_exit(98);
  }

 private:
  int ends_[2] = {-1, -1};
};

// Runs `body` in a second process, which works on the directory with its own files and list
// of open files, as another Kalendro would. Its exit status is 0 when it ended normally and
// 100 plus the number of a run-time error it raised.
class OtherKalendro {
 public:
  OtherKalendro(const std::string& directory, const std::function<void(Files&)>& body) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(20);
      PosixFileSystem fs(directory);
      base::OpenFiles open_files;
      Files files(fs, open_files);
      const auto error = error_number_of([&] { body(files); });
      ::_exit(error ? 100 + *error : 0);
    }
  }
  ~OtherKalendro() { wait(); }
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

Bytes with_month0(Bytes record) {
  record[0] = record[1] = 0;
  return record;
}

EventRecord decoded(const Bytes& record) {
  return decode(std::span<const std::uint8_t, kRecordSize>(record.data(), kRecordSize));
}

// The events a fresh run lists, with how often each is there. Keyed by std::string: GCC 12
// at -O3 warns falsely (-Wstringop-overread) on ordering std::vector<std::uint8_t> keys.
std::map<std::string, int> listed(const Bytes& image) {
  std::map<std::string, int> events;
  for (std::size_t at = kRecordSize; at + kRecordSize <= image.size(); at += kRecordSize) {
    if (image[at] != 0 || image[at + 1] != 0) {
      ++events[std::string(image.begin() + static_cast<long>(at),
                           image.begin() + static_cast<long>(at + kRecordSize))];
    }
  }
  return events;
}

// Fault 1: one Kalendro compacts again and again while another adds events, on a file of
// 50,000 events. Without a lock the copy of the compaction dropped what was added meanwhile.
TEST(TwoKalendrosTest, AddingWhileAnotherCompactsLosesAndDoublesNothing) {
  Workspace ws;
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (int i = 0; i < 50000; ++i) {
    records.push_back(
        event_bytes(1 + i % 12, 1 + i % 28, 1900 + i % 100, "old " + std::to_string(i)));
  }
  std::sort(records.begin() + 1, records.end(), [](const Bytes& a, const Bytes& b) {
    const EventRecord x = decoded(a), y = decoded(b);
    return x.month != y.month ? x.month < y.month : x.day < y.day;
  });
  const Bytes image = join(records);
  write_file(ws.event_path(), image);
  constexpr int kChanges = 12;
  Signal start;
  OtherKalendro compacting(ws.dir.path(), [&](Files& files) {
    start.wait();
    for (int i = 0; i < kChanges; ++i) compact_file(files);
  });
  start.give();
  for (int i = 0; i < kChanges; ++i) {
    insert_sorted(ws.files, static_cast<std::int16_t>(1 + i % 12), 15, 0,
                  "added " + std::to_string(i));
  }
  EXPECT_EQ(compacting.wait(), 0);

  const Bytes after = *read_file_bytes(ws.event_path());
  std::map<std::string, int> expected = listed(image);
  for (int i = 0; i < kChanges; ++i) {
    ++expected[record_bytes(1 + i % 12, 15, 0, "added " + std::to_string(i))];
  }
  const std::map<std::string, int> found = listed(after);
  EXPECT_EQ(found.size(), expected.size());
  int wrong = 0;
  for (const auto& [event, count] : expected) {
    const auto f = found.find(event);
    wrong += f == found.end() || f->second != count;
  }
  EXPECT_EQ(wrong, 0) << "events lost or doubled";
  EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
}

// Faults 2 and 3: the delete screen showed one record, and another Kalendro changed the file
// before the answer came. The removal takes only the record that was shown, from the file
// that now carries the name.
TEST(TwoKalendrosTest, ARemovalTakesOnlyTheConfirmedRecordFromTheCurrentFile) {
  const Bytes a = event_bytes(1, 1, 0, "EVENT-A");
  const Bytes c = event_bytes(3, 3, 0, "EVENT-C");
  const Bytes d = event_bytes(4, 4, 0, "EVENT-D");
  const Bytes e5 = event_bytes(5, 5, 0, "EVENT-E");
  const Bytes b = event_bytes(2, 2, 0, "EVENT-B");
  const Bytes r1 = reserved_record_bytes();
  struct Case {
    const char* name;
    std::function<void(Files&)> other;  // what the other Kalendro does meanwhile
    Removal expected;
    Bytes after;
  };
  const Case cases[] = {
      {"an event added before the confirmed one",
       [](Files& f) { insert_sorted(f, 2, 2, 0, "EVENT-B"); }, Removal::events_changed,
       join({r1, a, b, c, d, e5})},
      {"an earlier event deleted and the file compacted",
       [=](Files& f) {
         remove_record(f, 2, decoded(a));
         compact_file(f);
       },
       Removal::events_changed, join({r1, c, d, e5, with_month0(e5)})},
      {"a later event deleted and the file compacted",
       [=](Files& f) {
         remove_record(f, 5, decoded(e5));
         compact_file(f);
       },
       Removal::removed, join({r1, a, d, kZero, kZero})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Workspace ws;
    write_file(ws.event_path(), join({r1, a, c, d, e5}));
    // The screen's listing keeps the file open and reads what it shows from it.
    RecordFile listing = open_record_file(ws.files, kEventFileName);
    EventRecord shown;
    read_record(listing, 3, shown);
    ASSERT_EQ(shown, decoded(c));
    OtherKalendro other(ws.dir.path(), k.other);
    ASSERT_EQ(other.wait(), 0);
    EXPECT_EQ(remove_record(ws.files, 3, shown), k.expected);
    close_record_file(listing);
    EXPECT_EQ(read_file_bytes(ws.event_path()), k.after);
  }
}

// Holds the lock of `path` in another process until told to let go.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(20);
      const int fd = ::open(path.c_str(), O_RDWR);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      locked_.give();
      release_.wait();
      ::_exit(0);
    }
    locked_.wait();
  }
  void release() { release_.give(); }
  ~LockHolder() {
    release_.give();
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  Signal locked_, release_;
};

TEST(LockTest, AChangeWaitsForAnotherProgramsLockThenGivesUpWithPermissionDenied) {
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")});
  struct Case {
    const char* name;
    std::function<void(Files&)> change;
  };
  const Case cases[] = {
      {"insert", [](Files& f) { insert_sorted(f, 2, 2, 0, "B"); }},
      {"remove", [](Files& f) { remove_record(f, 2, decoded(event_bytes(1, 1, 0, "A"))); }},
      {"compact", [](Files& f) { compact_file(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    write_file(ws.event_path(), image);
    LockHolder holder(ws.event_path());
    Files files(ws.fs, ws.open_files, kDefaultBlockRecords, milliseconds(300));
    const auto started = steady_clock::now();
    EXPECT_EQ(error_number_of([&] { c.change(files); }), e::kPermissionDenied);
    EXPECT_GE(steady_clock::now() - started, milliseconds(300));
    EXPECT_EQ(read_file_bytes(ws.event_path()), image);
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
    EXPECT_TRUE(ws.open_files.empty());
  }
}

TEST(LockTest, AChangeGoesOnOnceTheLockIsLetGo) {
  Workspace ws;
  write_file(ws.event_path(), join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")}));
  LockHolder holder(ws.event_path());
  std::thread releaser([&] {
    std::this_thread::sleep_for(milliseconds(200));
    holder.release();
  });
  const auto started = steady_clock::now();
  insert_sorted(ws.files, 2, 2, 0, "B");
  EXPECT_GE(steady_clock::now() - started, milliseconds(200));
  releaser.join();
  EXPECT_EQ(read_file_bytes(ws.event_path()),
            join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"), event_bytes(2, 2, 0, "B")}));
}

// A change that waited for the lock finds the file replaced by the change it waited for: it
// must start again on the new file, not write the old one's content under the name.
TEST(LockTest, AFileReplacedWhileWaitingIsOpenedAgain) {
  class ReplaceAtFirstLock : public FileSystemWrapper {
   public:
    ReplaceAtFirstLock(FileSystem& real, const std::string& directory)
        : FileSystemWrapper(real), directory_(directory) {}
    SysResult lock(int descriptor, milliseconds patience) override {
      if (locks_++ == 0) {
        OtherKalendro other(directory_, [](Files& f) { insert_sorted(f, 1, 1, 0, "other"); });
        if (other.wait() != 0) return SysResult::failure(EIO);
      }
      return FileSystemWrapper::lock(descriptor, patience);
    }
    int locks_ = 0;

   private:
    std::string directory_;
  };
  Workspace ws;
  write_file(ws.event_path(), join({reserved_record_bytes(), event_bytes(3, 3, 0, "C")}));
  ReplaceAtFirstLock fs(ws.fs, ws.dir.path());
  Files files(fs, ws.open_files);
  insert_sorted(files, 2, 2, 0, "mine");
  EXPECT_EQ(fs.locks_, 2);
  EXPECT_EQ(read_file_bytes(ws.event_path()),
            join({reserved_record_bytes(), event_bytes(1, 1, 0, "other"),
                  event_bytes(2, 2, 0, "mine"), event_bytes(3, 3, 0, "C")}));
}

// The steps of a change in order, each failure stopping it where it is: a sync that fails
// is reported once and nothing is renamed; once renamed, the new file stays.
TEST(ChangeStepsTest, TwoSyncsAndOneRenamePerChangeAndAFailedSyncIsNeverRetried) {
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes image = join({reserved_record_bytes(), a});
  const Bytes inserted = join({image, event_bytes(2, 2, 0, "B")});
  using Call = FaultFileSystem::Call;
  struct Case {
    const char* name;
    std::optional<Call> failing;
    std::optional<int> error;
    Bytes after;
    int renames;
  };
  const Case cases[] = {
      {"every call succeeds", std::nullopt, std::nullopt, inserted, 1},
      {"the copy's fsync fails", Call::sync, e::kDeviceIoError, image, 0},
      {"the rename fails", Call::rename, e::kDeviceIoError, image, 1},
      {"the directory's fsync fails", Call::sync_directory, e::kDeviceIoError, inserted, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    write_file(ws.event_path(), image);
    FaultFileSystem fs(ws.fs);
    if (c.failing) fs.fail_at(*c.failing, 1, EIO);
    Files files(fs, ws.open_files);
    EXPECT_EQ(error_number_of([&] { insert_sorted(files, 2, 2, 0, "B"); }), c.error);
    EXPECT_EQ(fs.calls_of(Call::lock), 1);
    EXPECT_EQ(fs.calls_of(Call::sync), 1);
    EXPECT_EQ(fs.calls_of(Call::rename), c.renames);
    EXPECT_EQ(fs.calls_of(Call::sync_directory), c.after == inserted ? 1 : 0);
    EXPECT_EQ(read_file_bytes(ws.event_path()), c.after);
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
}

struct Attributes {
  bool link;
  std::string link_text;
  ino_t inode;
};

Attributes attributes_of(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  Attributes a{S_ISLNK(st.st_mode), "", st.st_ino};
  if (a.link) {
    char text[4096];
    const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
    a.link_text.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  return a;
}

// Fault 4: a "reminder.dat" that is the user's own symlink (into a synced folder, say) is
// followed: the target gets every change and the link stays a link.
TEST(SymlinkTest, TheUsersOwnLinkIsFollowedAndStaysALink) {
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes b = event_bytes(2, 2, 0, "B");
  const Bytes r1 = reserved_record_bytes();
  struct Case {
    const char* name;
    std::string link_text;    // what reminder.dat holds; "{dir}" stands for the workspace
    std::string target;       // the file finally reached, relative to the workspace
    std::string second_link;  // a link in between, if any: its name and text
    std::string second_text;
  };
  const Case cases[] = {
      {"a relative link into a folder", "synced/events.dat", "synced/events.dat", "", ""},
      {"an absolute link", "{dir}/synced/events.dat", "synced/events.dat", "", ""},
      {"a link to a link", "synced/hop.dat", "synced/deeper/events.dat", "synced/hop.dat",
       "deeper/events.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    ::mkdir(ws.dir.file("synced").c_str(), 0755);
    ::mkdir(ws.dir.file("synced/deeper").c_str(), 0755);
    std::string text = c.link_text;
    if (text.rfind("{dir}", 0) == 0) text = ws.dir.path() + text.substr(5);
    const std::string target = ws.dir.file(c.target);
    write_file(target, join({r1, a}));
    ASSERT_EQ(::symlink(text.c_str(), ws.event_path().c_str()), 0);
    if (!c.second_link.empty()) {
      ASSERT_EQ(::symlink(c.second_text.c_str(), ws.dir.file(c.second_link).c_str()), 0);
    }
    insert_sorted(ws.files, 2, 2, 0, "B");
    EXPECT_EQ(read_file_bytes(target), join({r1, a, b}));
    EXPECT_EQ(remove_record(ws.files, 2, decoded(a)), Removal::removed);
    EXPECT_EQ(read_file_bytes(target), join({r1, b, with_month0(b)}));
    compact_file(ws.files);
    EXPECT_EQ(read_file_bytes(target), join({r1, b, with_month0(b)}));
    const Attributes link = attributes_of(ws.event_path());
    EXPECT_TRUE(link.link);
    EXPECT_EQ(link.link_text, text);
    // The copy was made beside the target, so nothing is left in either folder.
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
    EXPECT_EQ(scratch_files_beside(target), std::vector<std::string>{});
  }
}

TEST(SymlinkTest, TheUsersOwnDanglingLinkGetsItsTargetCreated) {
  Workspace ws;
  ::mkdir(ws.dir.file("synced").c_str(), 0755);
  ASSERT_EQ(::symlink("synced/new.dat", ws.event_path().c_str()), 0);
  insert_sorted(ws.files, 2, 2, 0, "B");
  EXPECT_EQ(read_file_bytes(ws.dir.file("synced/new.dat")),
            join({kZero, event_bytes(2, 2, 0, "B")}));
  EXPECT_TRUE(attributes_of(ws.event_path()).link);
}

// Fault 5: a link that another user planted in a shared directory leads nowhere: changes
// are refused before anything is written, and no file is created through it.
TEST(SymlinkTest, AnotherUsersLinkIsRefusedBeforeAnythingIsWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  struct Case {
    const char* name;
    bool target_exists;
  };
  const Case cases[] = {{"a link to a root-only file", true}, {"a dangling link", false}};
  const Bytes secret = join({reserved_record_bytes(), event_bytes(9, 9, 0, "root only")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    ::chmod(ws.dir.path().c_str(), 01777);  // a shared directory, like /tmp
    const std::string target = ws.dir.file("secret.dat");
    if (c.target_exists) {
      write_file(target, secret);
      ::chmod(target.c_str(), 0600);
    }
    ASSERT_EQ(::symlink("secret.dat", ws.event_path().c_str()), 0);
    ASSERT_EQ(::lchown(ws.event_path().c_str(), kNobody, kNobody), 0);
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { insert_sorted(ws.files, 1, 1, 0, "x"); },
             [&] { remove_record(ws.files, 2, decoded(event_bytes(9, 9, 0, "root only"))); },
             [&] { compact_file(ws.files); }}) {
      EXPECT_EQ(error_number_of(change), e::kPathFileAccessError);
      EXPECT_EQ(read_file_bytes(target), c.target_exists ? std::optional(secret) : std::nullopt);
      EXPECT_TRUE(attributes_of(ws.event_path()).link);
      EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
      EXPECT_TRUE(ws.open_files.empty());
    }
  }
}

// The opening that creates a missing event file (the list screen's) follows the links that a
// change follows and no other: through another user's dangling link nothing is created, in
// a shared folder with or without the sticky bit; through the user's own, the target is.
TEST(SymlinkTest, CreatingAMissingFileRefusesTheLinksThatAChangeRefuses) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  struct Case {
    const char* name;
    mode_t folder_mode;
    uid_t link_owner;
    bool created;
  };
  const Case cases[] = {
      {"another user's link, folder anyone may write", 0777, kNobody, false},
      {"another user's link, sticky folder", 01777, kNobody, false},
      {"the user's own link", 0755, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    ::chmod(ws.dir.path().c_str(), c.folder_mode);
    const std::string target = ws.dir.file("planted.dat");
    ASSERT_EQ(::symlink("planted.dat", ws.event_path().c_str()), 0);
    ASSERT_EQ(::lchown(ws.event_path().c_str(), c.link_owner, c.link_owner), 0);
    const auto opened = error_number_of([&] {
      RecordFile file = open_record_file(ws.files, kEventFileName);
      close_record_file(file);
    });
    EXPECT_EQ(opened, c.created ? std::nullopt : std::optional(e::kPathFileAccessError));
    EXPECT_EQ(read_file_bytes(target), c.created ? std::optional(Bytes{}) : std::nullopt);
    EXPECT_TRUE(attributes_of(ws.event_path()).link);
    EXPECT_TRUE(ws.open_files.empty());
  }
}

// A hard link cannot see a new file: every change is refused, both names keep the file as
// it was, and it is still listed.
TEST(HardLinkTest, AFileWithTwoNamesIsListedButNeverChanged) {
  Workspace ws;
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes image = join({reserved_record_bytes(), a, kZero});
  write_file(ws.event_path(), image);
  ASSERT_EQ(::link(ws.event_path().c_str(), ws.dir.file("other-name.dat").c_str()), 0);
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { insert_sorted(ws.files, 2, 2, 0, "B"); },
           [&] { remove_record(ws.files, 2, decoded(a)); }, [&] { compact_file(ws.files); }}) {
    EXPECT_EQ(error_number_of(change), e::kPathFileAccessError);
    EXPECT_EQ(read_file_bytes(ws.event_path()), image);
    EXPECT_EQ(read_file_bytes(ws.dir.file("other-name.dat")), image);
    EXPECT_EQ(attributes_of(ws.event_path()).inode,
              attributes_of(ws.dir.file("other-name.dat")).inode);
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
  }
  RecordFile file = open_record_file(ws.files, kEventFileName);
  EventRecord record;
  read_record(file, 2, record);
  EXPECT_EQ(record, decoded(a));
  close_record_file(file);
}

}  // namespace
}  // namespace eventfile

namespace eventfile {
namespace {

// Plants something at the scratch file's name just before the change creates it, as another
// program that guessed the name would: the change must take another name and leave the
// planted file, or the link and the file it leads to, exactly as they were.
TEST(ScratchFileTest, ANameTakenAtTheLastMomentIsLeftAloneAndAnotherIsUsed) {
  class PlantAtScratch : public FileSystemWrapper {
   public:
    PlantAtScratch(FileSystem& real, std::string directory, bool link)
        : FileSystemWrapper(real), directory_(std::move(directory)), link_(link) {}
    SysResult open(std::string_view name, OpenRequest request) override {
      if (request.create && planted_.empty() && name.starts_with(".reminder.dat.")) {
        planted_ = std::string(name);
        const std::string path = directory_ + "/" + planted_;
        if (link_) {
          EXPECT_EQ(::symlink("victim.dat", path.c_str()), 0);
        } else {
          write_file(path, std::string_view("planted"));
        }
      }
      return FileSystemWrapper::open(name, request);
    }
    std::string planted_;

   private:
    std::string directory_;
    bool link_;
  };
  const Bytes a = event_bytes(1, 1, 0, "A");
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a symlink planted" : "a file planted");
    Workspace ws;
    write_file(ws.event_path(), join({reserved_record_bytes(), a}));
    write_file(ws.dir.file("victim.dat"), std::string_view("victim"));
    PlantAtScratch planting(ws.fs, ws.dir.path(), link);
    Files files(planting, ws.open_files);
    insert_sorted(files, 2, 2, 0, "B");
    ASSERT_FALSE(planting.planted_.empty()) << "the scratch file was never opened";
    EXPECT_EQ(read_file_bytes(ws.event_path()),
              join({reserved_record_bytes(), a, event_bytes(2, 2, 0, "B")}));
    EXPECT_EQ(read_file(ws.dir.file("victim.dat")), "victim");
    const std::string planted = ws.dir.file(planting.planted_);
    if (link) {
      EXPECT_TRUE(attributes_of(planted).link);
    } else {
      EXPECT_EQ(read_file(planted), "planted");
    }
    EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{planting.planted_});
  }
}

}  // namespace
}  // namespace eventfile
