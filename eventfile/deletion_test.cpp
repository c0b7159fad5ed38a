#include "eventfile/deletion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "eventfile/pager.h"
#include "testing/expect_error.h"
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
  std::int64_t record_number;
  Bytes after;
};

// The record `number` of an image, as the confirmation screen shows it.
EventRecord record_of(const Bytes& image, std::int64_t number) {
  const auto at = static_cast<std::size_t>(number - 1) * kRecordSize;
  return decode(std::span<const std::uint8_t, kRecordSize>(image.data() + at, kRecordSize));
}

void run_removals(const std::vector<RemoveCase>& cases) {
  for (const int block : kBlockSizes) {
    for (const RemoveCase& c : cases) {
      SCOPED_TRACE(c.name + ", block " + std::to_string(block));
      Workspace ws(block);
      write_file(ws.event_path(), c.before);
      EXPECT_EQ(remove_record(ws.files, c.record_number, record_of(c.before, c.record_number)),
                Removal::removed);
      EXPECT_TRUE(ws.open_files.empty());
      EXPECT_EQ(read_file_bytes(ws.event_path()), c.after);
      EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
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
                     static_cast<std::int64_t>(place + 1), join(after)});
  }
  run_removals(cases);
}

TEST(RemoveRecordTest, ARecordThatIsNotTheConfirmedOneIsLeftAlone) {
  const Bytes a = event_bytes(1, 1, 0, "A");
  const Bytes b = event_bytes(2, 2, 0, "B");
  const Bytes image = join({reserved_record_bytes(), a, b});
  const EventRecord shown_b = record_of(image, 3);
  struct Case {
    const char* name;
    std::int64_t number;
    EventRecord confirmed;
    std::optional<int> error;  // nothing: refused with events_changed
  };
  const Case cases[] = {
      {"record 0", 0, shown_b, base::error::kBadRecordNumber},
      {"record -1", -1, shown_b, base::error::kBadRecordNumber},
      {"another event in its place", 2, shown_b, std::nullopt},
      {"past the end (the file shrank)", 4, EventRecord{}, std::nullopt},
      {"one byte of the description differs", 3,
       [&] {
         EventRecord r = shown_b;
         r.description[1] ^= 1;
         return r;
       }(),
       std::nullopt},
  };
  // The screen's removal, and the one that compacts as the screen would in the same change.
  const std::function<Removal(Files&, std::int64_t, const EventRecord&)> removals[] = {
      remove_record, [](Files& f, std::int64_t n, const EventRecord& r) {
        return remove_as_delete_screen(f, n, r);
      }};
  for (const auto& remove : removals) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Workspace ws;
      write_file(ws.event_path(), image);
      std::optional<Removal> result;
      EXPECT_EQ(error_number_of([&] { result = remove(ws.files, c.number, c.confirmed); }),
                c.error);
      if (!c.error) {
        EXPECT_EQ(result, Removal::events_changed);
      }
      EXPECT_EQ(read_file_bytes(ws.event_path()), image);
      EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
      EXPECT_TRUE(ws.open_files.empty());
    }
  }
}

// In one change, what the delete screen's two make: the removal, then the compaction when
// the screen ends on a month-0 record. Every event of every file, at every block size; the
// old file read once, but for the block where copying takes over from the walk and the last
// records again (a month-0 record before the event may make the walk read ahead: not
// counted). Two passes would read every block twice.
TEST(RemoveAsDeleteScreenTest, GivesTheRemovalThenTheScreensCompactionReadingEachBlockOnce) {
  std::vector<Bytes> twenty = {reserved_record_bytes()};
  for (int i = 1; i <= 20; ++i) twenty.push_back(event_bytes(5, i, 0, "May"));
  std::vector<Bytes> holed = twenty;
  holed[3] = with_month0(holed[3]);  // a month-0 record before most events
  struct File {
    std::string name;
    Bytes image;
    bool read_once;
  };
  const File files[] = {
      {"twenty events", join(twenty), true},
      {"twenty and the record a compaction leaves", join({join(twenty), kZero}), true},
      {"a month-0 record among them", join(holed), false},
      {"a part record at the end", join({join(twenty), Bytes(30, 0x41)}), true},
  };
  for (const int block : kBlockSizes) {
    for (const auto& [name, image, read_once] : files) {
      const auto last = static_cast<std::int64_t>(image.size() / kRecordSize);
      // As the screen reads them: a part record with zeros after it, nothing past the end.
      Bytes padded = image;
      padded.resize((static_cast<std::size_t>(last) + 2) * kRecordSize, 0);
      const auto month = [&](std::int64_t n) -> std::int16_t {
        return n <= last + 1 ? record_of(padded, n).month : 0;
      };
      for (std::int64_t r = 2; r <= last; ++r) {
        if (month(r) == 0) continue;
        SCOPED_TRACE(name + ", record " + std::to_string(r) + ", block " + std::to_string(block));
        Workspace two_steps(block);
        write_file(two_steps.event_path(), image);
        ASSERT_EQ(remove_record(two_steps.files, r, record_of(image, r)), Removal::removed);
        if (delete_screen_compacts(r, last, month)) compact_file(two_steps.files);

        Workspace ws(block);
        write_file(ws.event_path(), image);
        FaultFileSystem counting(ws.fs);
        Files files(counting, ws.open_files, block);
        EXPECT_EQ(remove_as_delete_screen(files, r, record_of(image, r)), Removal::removed);
        EXPECT_EQ(read_file_bytes(ws.event_path()), read_file_bytes(two_steps.event_path()));
        const std::int64_t blocks = (last + 1 + block - 1) / block;
        if (read_once) {
          EXPECT_LE(counting.calls_of(FaultFileSystem::Call::read), blocks + 4);
        }
        EXPECT_TRUE(ws.open_files.empty());
      }
    }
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
      EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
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

// What lies beside the event file when a change starts: only a scratch file of the user's
// own, left by a stopped change, is cleared away (never read); a temp.dat, a link, or a file
// of that form owned by someone else is not Kalendro's, and is neither read, written through
// nor removed.
TEST(CompactFileTest, OnlyTheUsersOwnStaleScratchFilesAreClearedAway) {
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A")});
  const Bytes junk = join({event_bytes(5, 5, 0, "old 1"), event_bytes(6, 6, 0, "old 2"),
                           event_bytes(7, 7, 0, "old 3"), event_bytes(8, 8, 0, "old 4")});
  constexpr std::uint32_t kSomeoneElse = 65534;
  struct Case {
    const char* name;
    std::string planted;      // the name planted beside the event file
    bool link = false;        // planted as a symlink to target.dat, else a file of junk
    std::uint32_t owner = 0;  // the planted file's owner, if not the user
    bool removed = false;     // whether the change clears it away
  };
  const Case cases[] = {
      {"the user's temp.dat", "temp.dat"},
      {"temp.dat a symlink to another file", "temp.dat", true},
      {"a stale scratch file of the user's", ".reminder.dat.kalendro-Ab12Cd", false, 0, true},
      {"a scratch name that is a symlink", ".reminder.dat.kalendro-Ab12Cd", true},
      {"a scratch name owned by someone else", ".reminder.dat.kalendro-Ab12Cd", false,
       kSomeoneElse},
      {"a name that only looks like one", ".reminder.dat.kalendro-Ab12C", false},
      {"a longer look-alike", ".reminder.dat.kalendro-Ab12Cd7", false},
      {"a dated look-alike", ".reminder.dat.kalendro-backup2026", false},
      {"the user's backup", ".reminder.dat.backup", false},
      {"the user's longer backup", ".reminder.dat.backup2026", false},
      {"the user's dated backup", ".reminder.dat.270104", false},
      {"rsync's file in flight", ".reminder.dat.dd0Amr", false},
      {"another file's scratch form", ".notes.dat.kalendro-Ab12Cd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != 0 && ::geteuid() != 0) continue;  // only root gives a file away
    Workspace ws;
    write_file(ws.event_path(), image);
    write_file(ws.dir.file("target.dat"), junk);
    const std::string planted = ws.dir.file(c.planted);
    if (c.link) {
      ASSERT_EQ(::symlink("target.dat", planted.c_str()), 0);
    } else {
      write_file(planted, junk);
      if (c.owner != 0) {
        ASSERT_EQ(::chown(planted.c_str(), c.owner, c.owner), 0);
      }
    }
    compact_file(ws.files);
    EXPECT_EQ(read_file_bytes(ws.event_path()), join({image, kZero}));
    EXPECT_EQ(read_file_bytes(ws.dir.file("target.dat")), junk);
    struct stat st {};
    const bool left = ::lstat(planted.c_str(), &st) == 0;
    EXPECT_EQ(left, !c.removed);
    if (left) {
      EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
      EXPECT_EQ(read_file_bytes(planted), junk);
    }
  }
}

// Made with the umask's mode, the copy could be opened by others before it gets its own, and
// read through that descriptor once the events are in it.
TEST(CompactFileTest, TheCopyIsPrivateUntilItIsGivenTheEventFilesMode) {
  // Looks at the copy at the moment it is given its mode.
  class ModeWatch : public FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    SysResult set_owner_and_mode(int descriptor, const FileStatus& like) override {
      target().status(descriptor, seen);
      return FileSystemWrapper::set_owner_and_mode(descriptor, like);
    }
    FileStatus seen;
  };
  Workspace ws;
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"), kZero});
  write_file(ws.event_path(), image);
  ASSERT_EQ(::chmod(ws.event_path().c_str(), 0640), 0);
  ModeWatch fs(ws.fs);
  Files files(fs, ws.open_files);
  const mode_t old_mask = ::umask(0);
  compact_file(files);
  ::umask(old_mask);
  EXPECT_EQ(fs.seen.mode, 0600u);
  EXPECT_EQ(fs.seen.size, 0);
  struct stat st {};
  ASSERT_EQ(::stat(ws.event_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(CompactFileTest, RefusedWhileTheEventFileIsOpen) {
  Workspace ws;
  const Bytes image = join({reserved_record_bytes(), event_bytes(1, 1, 0, "A"), kZero, kZero});
  write_file(ws.event_path(), image);
  RecordFile open = open_record_file(ws.files, kEventFileName);
  EXPECT_EQ(error_number_of([&] { compact_file(ws.files); }), base::error::kFileAlreadyOpen);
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
