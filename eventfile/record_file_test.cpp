/*
 * Exercises record files on disk in a Workspace directory, where a record is 56 bytes and record n
 * starts at byte (n - 1) * 56. The usual path is to write a raw image, open it, read or write by
 * record number, close, and compare the bytes left on disk. ws.open_files is the shared list of
 * open files, which closing and destruction must empty. A FaultFileSystem placed around the
 * workspace's own file system counts reads and syncs and can make a sync fail.
 */
#include "eventfile/record_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/runtime_error.h"
#include "testing/expect_error.h"
#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

namespace e = base::error;

// Gives the encoded form as Bytes, so that a record compares directly with a slice of a file
// image.
Bytes record_bytes(const EventRecord& record) {
  const auto bytes = encode(record);
  return Bytes(bytes.begin(), bytes.end());
}

class RecordFileTest : public ::testing::Test {
 protected:
  Workspace ws;
};

TEST_F(RecordFileTest, OpeningAMissingFileCreatesItEmpty) {
  RecordFile file = open_record_file(ws.files, kEventFileName);
  EXPECT_EQ(file.status().size, 0);
  EventRecord record;
  record.month = 9;  // must be overwritten by the zeros past the end
  // Record 2 would start at byte 56 of a file of 0 bytes, so the read finds nothing and must fill
  // the whole record with zeros.
  read_record(file, 2, record);
  EXPECT_EQ(record_bytes(record), Bytes(56, 0));
  close_record_file(file);
  // Empty Bytes mean a file with nothing in it; a file that is not there reads as std::nullopt.
  EXPECT_EQ(read_file_bytes(ws.event_path()), Bytes{});
}

// For readers: one call says whether there is a file and opens it, and makes nothing.
TEST_F(RecordFileTest, OpeningOnlyIfPresentLeavesAMissingFileMissing) {
  EXPECT_FALSE(RecordFile::open_if_present(ws.files, kEventFileName).has_value());
  EXPECT_EQ(read_file_bytes(ws.event_path()), std::nullopt);
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 2, 3, "kept")});
  write_file(ws.event_path(), image);
  std::optional<RecordFile> file = RecordFile::open_if_present(ws.files, kEventFileName);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(last_whole_record(*file), 2);
  close_record_file(*file);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
}

// Uses the call that also creates a missing file: 112 bytes go in, count as two whole records and
// must come back unchanged.
TEST_F(RecordFileTest, OpeningNeverTruncates) {
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 2, 3, "kept")});
  write_file(ws.event_path(), image);
  RecordFile file = open_record_file(ws.files, kEventFileName);
  EXPECT_EQ(last_whole_record(file), 2);
  close_record_file(file);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
}

TEST_F(RecordFileTest, ReadsOfAPartialFileAreZeroFilledAndChangeNothing) {
  Bytes image(150);
  // The bytes run from 1 to 150, none zero and no two alike, so a zero in a result can only be
  // fill and a read from a wrong offset shows.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i + 1);
  write_file(ws.event_path(), image);
  RecordFile file = open_record_file(ws.files, kEventFileName);
  EXPECT_EQ(file.status().size, 150);
  // 150 bytes are 2 * 56 = 112 and 38 left over; the partial third record is not counted.
  EXPECT_EQ(last_whole_record(file), 2);

  struct Case {
    const char* name;
    std::int64_t number;
    Bytes expected;
  };
  Bytes third(image.begin() + 112, image.end());
  third.resize(56, 0);  // 38 bytes present, 18 zeros
  const Case cases[] = {
      {"record 1", 1, Bytes(image.begin(), image.begin() + 56)},
      {"record 2", 2, Bytes(image.begin() + 56, image.begin() + 112)},
      {"record 3 partly present", 3, third},
      {"record 4 wholly past the end", 4, Bytes(56, 0)},
      {"far past the end", 100000, Bytes(56, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventRecord record;
    read_record(file, c.number, record);
    EXPECT_EQ(record_bytes(record), c.expected);
    EXPECT_EQ(file.status().size, 150);
  }
  close_record_file(file);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
}

// The position depends on the number alone, and a gap before it becomes zeros. Record 4 after 112
// bytes starts at 168, which leaves 56 zeros between. Record 3 after 66 bytes starts at 112: the
// 10 bytes of 0xEE stay and 46 zeros fill up record 2.
TEST_F(RecordFileTest, WritesLandAtTheirRecordAndExtendTheFile) {
  struct Case {
    const char* name;
    Bytes before;
    std::int64_t number;
    Bytes after;
  };
  const Bytes a = event_bytes(1, 5, 0, "A");
  const Bytes b = event_bytes(3, 2, 1990, "B");
  const Case cases[] = {
      {"record 2 into an empty file", {}, 2, join({Bytes(56, 0), a})},
      {"over record 2 in place", join({reserved_record_bytes(), b}), 2,
       join({reserved_record_bytes(), a})},
      {"record 4 past the end", join({reserved_record_bytes(), b}), 4,
       join({reserved_record_bytes(), b, Bytes(56, 0), a})},
      {"record 3 over a partial record", join({reserved_record_bytes(), Bytes(10, 0xEE)}), 3,
       join({reserved_record_bytes(), Bytes(10, 0xEE), Bytes(46, 0), a})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(ws.event_path(), c.before);
    RecordFile file = open_record_file(ws.files, kEventFileName);
    file.write(c.number, a);
    // The next read and count see the write at once.
    EventRecord back;
    read_record(file, c.number, back);
    EXPECT_EQ(record_bytes(back), a);
    EXPECT_EQ(file.status().size, static_cast<std::int64_t>(c.after.size()));
    close_record_file(file);
    EXPECT_EQ(read_file_bytes(ws.event_path()), c.after);
  }
}

TEST_F(RecordFileTest, RecordNumbersOutOfRangeAreRefusedAndChangeNothing) {
  const Bytes image = join({reserved_record_bytes(), event_bytes(2, 2, 0, "B")});
  write_file(ws.event_path(), image);
  struct Case {
    const char* name;
    std::int64_t number;
    int expected;
  };
  const Case cases[] = {
      {"record 0", 0, e::kBadRecordNumber},
      {"record -1", -1, e::kBadRecordNumber},
  };
  RecordFile file = open_record_file(ws.files, kEventFileName);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventRecord record;
    // A nonzero month makes the record differ from blank space, so a refused write that still
    // reached the file would show in the image.
    record.month = 7;
    // Numbers start at 1; record 0 would lie at byte -56. Reading and writing must both refuse it.
    EXPECT_EQ(error_number_of([&] { read_record(file, c.number, record); }), c.expected);
    EXPECT_EQ(error_number_of([&] { file.write(c.number, encode(record)); }), c.expected);
  }
  close_record_file(file);
  EXPECT_EQ(read_file_bytes(ws.event_path()), image);
}

TEST_F(RecordFileTest, OpenRefusalsMapToTheirErrors) {
  // Sets up two of the refusals: a plain file standing where the path needs a directory, and a
  // directory standing where a file is wanted. The 300-character name fails by itself, being over
  // the usual limit of 255.
  write_file(ws.dir.file("plain"), std::string_view());
  ASSERT_EQ(::mkdir(ws.dir.file("folder.dat").c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string file_name;
    int expected;
  };
  const Case cases[] = {
      {"missing directory", "nodir/reminder.dat", e::kPathNotFound},
      {"a file used as a directory", "plain/reminder.dat", e::kPathNotFound},
      {"name too long", std::string(300, 'n'), e::kBadFileName},
      {"a directory", "folder.dat", e::kPathFileAccessError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(error_number_of([&] { open_record_file(ws.files, c.file_name); }), c.expected);
    // A refused open must not leave its name in the list.
    EXPECT_TRUE(ws.open_files.empty());
  }
}

TEST_F(RecordFileTest, AnOpenFileIsListedUntilClosedOrDestroyed) {
  {
    RecordFile file = open_record_file(ws.files, kEventFileName);
    EXPECT_TRUE(ws.open_files.holds(kEventFileName));
    // The name must stay listed while the open file changes hands, and only once, since a single
    // close empties the list below.
    RecordFile moved = std::move(file);
    EXPECT_TRUE(ws.open_files.holds(kEventFileName));
    close_record_file(moved);
    EXPECT_TRUE(ws.open_files.empty());
    close_record_file(moved);  // closing again does nothing
    // Not closed explicitly, so the empty list after the block is the destructor's work.
    RecordFile again = open_record_file(ws.files, kEventFileName);
  }
  EXPECT_TRUE(ws.open_files.empty());
}

// Paging reads records one at a time: they come from one read of the block that holds
// them, and never from a block older than the file.
TEST_F(RecordFileTest, SingleRecordsAreReadABlockAtATimeAndAWriteDropsTheBlock) {
  // Index 0 is record 1, the reserved one, so record n is records[n - 1]; ten records make a file
  // of 560 bytes.
  std::vector<Bytes> records = {reserved_record_bytes()};
  for (int i = 1; i < 10; ++i)
    records.push_back(event_bytes(i, i, 0, std::string("e").append(std::to_string(i))));
  write_file(ws.event_path(), join(records));
  FaultFileSystem counting(ws.fs);
  // The 3 is the number of records to a block.
  Files files(counting, ws.open_files, 3);
  RecordFile file = open_record_file(files, kEventFileName);
  EventRecord record;
  // Runs two records past the tenth to cover the zeros after the end. The 24 calls come down to 5
  // reads: one for each of the three full blocks, and two for the last, the first giving the 56
  // bytes of record 10 and the second finding the end.
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE("record " + std::to_string(n));
    read_record(file, n, record);
    EXPECT_EQ(record_bytes(record), n <= 10 ? records[n - 1] : Bytes(56, 0));
    read_record(file, n, record);  // the list screen's second read
  }
  // Blocks 1-3, 4-6, 7-9 and 10-12, the last one read up to the end of the file.
  EXPECT_EQ(counting.calls_of(FaultFileSystem::Call::read), 5);

  const Bytes changed = event_bytes(12, 31, 0, "changed");
  // Brings back the block of records 4 to 6, since the loop ended on 10 to 12; otherwise the write
  // would have no held copy of record 5 to drop.
  read_record(file, 5, record);
  file.write(5, changed);
  read_record(file, 5, record);
  EXPECT_EQ(record_bytes(record), changed);
  // A block that ended at the end of the file: a write past it is seen too.
  read_record(file, 11, record);
  // Record 11 starts at byte 560, exactly where the file ends, so it is zeros until the write
  // below extends the file to 616 bytes.
  EXPECT_EQ(record_bytes(record), Bytes(56, 0));
  file.write(11, changed);
  read_record(file, 11, record);
  EXPECT_EQ(record_bytes(record), changed);
  close_record_file(file);
}

// What a written file gets on each way of closing: the sync that makes it last, and the
// descriptor closed, even when that sync fails.
class SyncTest : public ::testing::Test {
 protected:
  Workspace ws;
  // The order of the members matters: fault wraps ws.fs and files uses fault, so each is built
  // after what it refers to and destroyed before it.
  FaultFileSystem fault{ws.fs};
  Files files{fault, ws.open_files};
};

TEST_F(SyncTest, AWrittenFileIsSyncedOnEveryWayOfClosing) {
  struct Case {
    const char* name;
    bool write;
    std::function<void(RecordFile&)> finish;
    int syncs;
  };
  const Case cases[] = {
      {"closed after a write", true, [](RecordFile& f) { close_record_file(f); }, 1},
      {"closed after reads only", false, [](RecordFile& f) { close_record_file(f); }, 0},
      {"destroyed after a write", true, [](RecordFile& f) { RecordFile gone = std::move(f); }, 1},
      {"closed by an ending after a write", true, [&](RecordFile&) { ws.open_files.close_all(); },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count runs on through the cases, so each case is judged by the difference.
    const int syncs_before = fault.calls_of(FaultFileSystem::Call::sync);
    RecordFile file = open_record_file(files, kEventFileName);
    EventRecord record;
    read_record(file, 2, record);
    if (c.write) file.write(2, encode(record));
    // This may leave file moved from, so the checks after it ask fault and the list instead of
    // file.
    c.finish(file);
    EXPECT_EQ(fault.calls_of(FaultFileSystem::Call::sync) - syncs_before, c.syncs);
    EXPECT_EQ(fault.open_descriptors(), 0);
    EXPECT_TRUE(ws.open_files.empty());
  }
}

TEST_F(SyncTest, AFailedSyncClosesTheFileOnEveryWayOfClosing) {
  struct Case {
    const char* name;
    std::function<void(RecordFile&)> finish;
    std::optional<int> raised;  // an ending reports nothing more
  };
  const Case cases[] = {
      {"closed", [](RecordFile& f) { close_record_file(f); }, e::kDeviceIoError},
      {"closed by an ending", [&](RecordFile&) { ws.open_files.close_all(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Aims at the next sync, whatever earlier cases made: after 1 sync, call 2 is the one to fail.
    fault.fail_at(FaultFileSystem::Call::sync, fault.calls_of(FaultFileSystem::Call::sync) + 1,
                  EIO);
    RecordFile file = open_record_file(files, kEventFileName);
    file.write(2, encode(EventRecord{}));
    EXPECT_EQ(error_number_of([&] { c.finish(file); }), c.raised);
    // Checked while file is still alive, so the release is the failed close's doing and not the
    // destructor's.
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(fault.open_descriptors(), 0);
    EXPECT_TRUE(ws.open_files.empty());
  }
}

}  // namespace
}  // namespace eventfile
