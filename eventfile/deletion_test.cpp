#include "eventfile/deletion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

const Bytes kZero(56, 0);
const int kBlockSizes[] = {1, 2, 3, kDefaultBlockRecords};

Bytes with_month0(Bytes record) {
  record[0] = 0;
  record[1] = 0;
  return record;
}

struct RemoveCase {
  std::string name;
  Bytes before;
  float record_number;
  Bytes after;
};

void run_removals(const std::vector<RemoveCase>& cases) {
  for (const int block : kBlockSizes) {
    for (const RemoveCase& c : cases) {
      SCOPED_TRACE(c.name + ", block " + std::to_string(block));
      Workspace ws(block);
      write_file(ws.event_path(), c.before);
      RecordFile file = open_record_file(ws.files, kEventFileName);
      remove_record(file, c.record_number);
      EXPECT_TRUE(ws.open_files.holds(kEventFileName));  // the caller closes it
      close_record_file(file);
      EXPECT_EQ(read_file_bytes(ws.event_path()), c.after);
    }
  }
}

TEST(RemoveRecordTest, LaterRecordsMoveDownAndTheLastBecomesMonthZero) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes b = event_bytes(2, 2, 0, "B");
  const Bytes c = event_bytes(3, 3, 1990, "C");
  run_removals({
      {"middle of three", join({r1, a, b, c}), 3, join({r1, a, c, with_month0(c)})},
      {"first of three", join({r1, a, b, c}), 2, join({r1, b, c, with_month0(c)})},
      {"last record: zeros", join({r1, a, b}), 3, join({r1, a, kZero})},
      {"the only event", join({r1, a}), 2, join({r1, kZero})},
      // The trailing part of a record is not a record: nothing moves, the tail stays.
      {"before a partial record", join({r1, a, Bytes(38, 0x77)}), 2,
       join({r1, kZero, Bytes(38, 0x77)})},
  });
}

TEST(RemoveRecordTest, EveryPlaceInALongFileMatchesAListRemoval) {
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (int i = 0; i < 20; ++i) records.push_back(event_bytes(1 + i / 2, i, i, "e"));
  std::vector<RemoveCase> cases;
  for (std::size_t place = 1; place <= 20; ++place) {
    std::vector<Bytes> after = records;
    after.erase(after.begin() + static_cast<std::ptrdiff_t>(place));
    after.push_back(place == 20 ? kZero : with_month0(records.back()));
    cases.push_back({"record " + std::to_string(place + 1), join(records),
                     static_cast<float>(place + 1), join(after)});
  }
  run_removals(cases);
}

TEST(RemoveRecordTest, ARecordNumberOutOfRangeWritesNothing) {
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")});
  struct Case {
    const char* name;
    float number;
    int expected;
  };
  const Case cases[] = {
      {"0", 0, base::error::kBadRecordNumber},
      {"-1", -1, base::error::kBadRecordNumber},
      {"3e9", 3e9f, base::error::kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    write_file(ws.event_path(), image);
    RecordFile file = open_record_file(ws.files, kEventFileName);
    try {
      remove_record(file, c.number);
      ADD_FAILURE() << "nothing raised";
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), c.expected);
    }
    close_record_file(file);
    EXPECT_EQ(read_file_bytes(ws.event_path()), image);
  }
}

// The delete screen shows "EVENT DELETED" before it closes the file, so the removal itself
// must reach the disk, with one sync for the whole change.
TEST(RemoveRecordTest, TheRemovalIsSyncedBeforeItReturns) {
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes b = event_bytes(2, 2, 0, "B");
  struct Case {
    const char* name;
    int sync_errno;  // 0: the sync succeeds
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"sync succeeds", 0, std::nullopt},
      {"sync fails", EIO, base::error::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    write_file(ws.event_path(), join({reserved_record_bytes(), a, b}));
    FaultFileSystem fault(ws.fs);
    if (c.sync_errno != 0) fault.fail_at(FaultFileSystem::Call::kSync, 1, c.sync_errno);
    Files files(fault, ws.open_files);
    RecordFile file = open_record_file(files, kEventFileName);
    std::optional<int> error;
    try {
      remove_record(file, 2);
    } catch (const base::RuntimeError& e) {
      error = e.number();
    }
    EXPECT_EQ(error, c.expected);
    EXPECT_EQ(fault.calls_of(FaultFileSystem::Call::kSync), 1);
    EXPECT_EQ(file.is_open(), !c.expected.has_value());
    close_record_file(file);
    EXPECT_EQ(fault.calls_of(FaultFileSystem::Call::kSync), 1);  // nothing new to sync
    EXPECT_EQ(fault.open_descriptors(), 0);
    EXPECT_TRUE(ws.open_files.empty());
    EXPECT_EQ(read_file_bytes(ws.event_path()), join({reserved_record_bytes(), b, with_month0(b)}));
  }
}

struct CompactCase {
  std::string name;
  std::optional<Bytes> before;
  std::function<void(const Workspace&)> prepare;  // may plant a "temp.dat"
  Bytes after;
};

void run_compactions(const std::vector<CompactCase>& cases) {
  for (const int block : kBlockSizes) {
    for (const CompactCase& c : cases) {
      SCOPED_TRACE(c.name + ", block " + std::to_string(block));
      Workspace ws(block);
      if (c.before) write_file(ws.event_path(), *c.before);
      if (c.prepare) c.prepare(ws);
      compact_file(ws.files);
      EXPECT_EQ(read_file_bytes(ws.event_path()), c.after);
      EXPECT_FALSE(read_file_bytes(ws.scratch_path()).has_value());
      EXPECT_TRUE(ws.open_files.empty());
    }
  }
}

TEST(CompactFileTest, KeepsRecordOneAndTheListUpToTheFirstMonthZeroRecord) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes c = event_bytes(3, 3, 0, "C");
  const Bytes m0 = with_month0(event_bytes(4, 4, 0, "removed"));
  run_compactions({
      {"empty file", Bytes{}, nullptr, join({kZero, kZero})},
      {"missing file", std::nullopt, nullptr, join({kZero, kZero})},
      {"record 1 shorter than a record", Bytes(30, 0x5A), nullptr,
       join({Bytes(30, 0x5A), Bytes(26, 0), kZero})},
      {"two month-0 records: the first stays", join({r1, a, c, m0, kZero}), nullptr,
       join({r1, a, c, m0})},
      {"no month-0 record: one zero record added", join({r1, a, c}), nullptr,
       join({r1, a, c, kZero})},
      {"month-0 record 2 drops the event after it", join({r1, m0, a}), nullptr, join({r1, m0})},
      {"a partial last record is completed", join({r1, a, Bytes(38, 0x41)}), nullptr,
       join({r1, a, Bytes(38, 0x41), Bytes(18, 0), kZero})},
  });
}

TEST(CompactFileTest, AnOldTempFileNeverReachesTheResult) {
  const Bytes r1 = reserved_record_bytes();
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes junk = join({event_bytes(5, 5, 0, "old 1"), event_bytes(6, 6, 0, "old 2"),
                           event_bytes(7, 7, 0, "old 3"), event_bytes(8, 8, 0, "old 4")});
  run_compactions({
      {"leftover temp.dat longer than the result", join({r1, a}),
       [&](const Workspace& ws) {
         write_file(ws.scratch_path(), join({junk, junk}));
       },
       join({r1, a, kZero})},
      {"temp.dat a symlink to another file", join({r1, a}),
       [&](const Workspace& ws) {
         write_file(ws.dir.file("victim.dat"), junk);
         ASSERT_EQ(::symlink("victim.dat", ws.scratch_path().c_str()), 0);
       },
       join({r1, a, kZero})},
      {"temp.dat a dangling symlink", join({r1, a}),
       [&](const Workspace& ws) {
         ASSERT_EQ(::symlink("created-through-link.dat", ws.scratch_path().c_str()), 0);
       },
       join({r1, a, kZero})},
  });
}

TEST(CompactFileTest, NothingIsWrittenThroughATempSymlink) {
  struct Case {
    const char* name;
    std::optional<Bytes> target;  // the file the link points to, if it exists
  };
  const Case cases[] = {
      {"link to an existing file", event_bytes(5, 5, 0, "victim")},
      {"dangling link", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    write_file(ws.event_path(), join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")}));
    if (c.target) write_file(ws.dir.file("target.dat"), *c.target);
    ASSERT_EQ(::symlink("target.dat", ws.scratch_path().c_str()), 0);
    compact_file(ws.files);
    EXPECT_EQ(read_file_bytes(ws.dir.file("target.dat")), c.target);
  }
}

// Made with the umask's mode, the copy could be opened by others before it gets its own, and
// read through that descriptor once the events are in it.
TEST(CompactFileTest, TheCopyIsPrivateUntilItIsGivenTheEventFilesMode) {
  Workspace ws;
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"), kZero});
  write_file(ws.event_path(), image);
  ASSERT_EQ(::chmod(ws.event_path().c_str(), 0600), 0);
  FaultFileSystem fs(ws.fs);
  fs.fail_at(FaultFileSystem::Call::kSetOwnerAndMode, 1, EIO);
  Files files(fs, ws.open_files);
  const mode_t old_mask = ::umask(0);
  std::optional<int> reported;
  try {
    compact_file(files);
  } catch (const base::RuntimeError& e) {
    reported = e.number();
  }
  ::umask(old_mask);
  EXPECT_EQ(reported, base::error::kDeviceIoError);
  struct stat st {};
  ASSERT_EQ(::stat(ws.scratch_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST(CompactFileTest, RefusedWhileTheEventFileIsOpen) {
  Workspace ws;
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"), kZero, kZero});
  write_file(ws.event_path(), image);
  RecordFile open = open_record_file(ws.files, kEventFileName);
  try {
    compact_file(ws.files);
    ADD_FAILURE() << "nothing raised";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), base::error::kFileAlreadyOpen);
  }
  close_record_file(open);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
}

TEST(CompactFileTest, EveryEndInALongFileMatchesAListCut) {
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (int i = 0; i < 20; ++i) records.push_back(event_bytes(1 + i / 2, i, 0, "e"));
  std::vector<CompactCase> cases;
  for (std::size_t end = 1; end <= 20; ++end) {
    std::vector<Bytes> before = records;
    before[end] = with_month0(before[end]);
    const std::vector<Bytes> after(before.begin(), before.begin() + static_cast<long>(end) + 1);
    cases.push_back(
        {"month 0 at record " + std::to_string(end + 1), join(before), nullptr, join(after)});
  }
  run_compactions(cases);
}

}  // namespace
}  // namespace eventfile
