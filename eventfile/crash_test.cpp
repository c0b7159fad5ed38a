// What a stop leaves: insertion, removal and compaction on files of 0, 1, 2 and 50 events,
// at the front, in the middle and at the end. A killed process is stopped at every file
// call in turn; a stopped machine is explored through every crash state that the calls
// recorded allow; failures are injected at every call of each kind. Each check reads the
// event file as a fresh run would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/runtime_error.h"
#include "eventfile/deletion.h"
#include "eventfile/insertion.h"
#include "testing/crash_states.h"
#include "testing/expect_error.h"
#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

using Records = std::vector<Bytes>;
using Call = FaultFileSystem::Call;

constexpr int kSmallBlock = 3;  // so that 50 events take many block reads and writes

enum class Op { insert, remove, compact };
const char* const kOpNames[] = {"insert", "remove", "compact"};

struct Scenario {
  std::string name;
  Op op;
  Records before;
  std::int16_t month = 0, day = 0;  // the event to insert
  std::int64_t remove_at = 0;       // the record number to remove
  Records after = {};
};

Bytes with_month0(Bytes record) {
  record[0] = record[1] = 0;
  return record;
}

Records events(int n) {
  Records records = {reserved_record_bytes()};
  for (int i = 0; i < n; ++i) {
    records.push_back(event_bytes(1 + 11 * i / n, i + 1, 1900 + i, "event " + std::to_string(i)));
  }
  return records;
}

EventRecord decoded(const Bytes& record) {
  return decode(std::span<const std::uint8_t, kRecordSize>(record.data(), kRecordSize));
}

Scenario insertion(int n, const char* where, std::size_t place, std::int16_t month,
                   std::int16_t day) {
  Scenario s{std::to_string(n) + " events, insert " + where, Op::insert, events(n)};
  s.month = month;
  s.day = day;
  s.after = s.before;
  s.after.insert(s.after.begin() + static_cast<long>(place),
                 event_bytes(static_cast<int>(month), static_cast<int>(day), 0, "new"));
  return s;
}

Scenario removal(int n, const char* where, std::size_t place) {
  Scenario s{std::to_string(n) + " events, remove " + where, Op::remove, events(n)};
  s.remove_at = static_cast<std::int64_t>(place + 1);
  const std::size_t last = s.before.size() - 1;
  s.after = s.before;
  s.after.erase(s.after.begin() + static_cast<long>(place));
  s.after.push_back(place == last ? Bytes(56, 0) : with_month0(s.before[last]));
  return s;
}

Scenario compaction(int n, const char* where, std::optional<std::size_t> end) {
  Scenario s{std::to_string(n) + " events, compact " + where, Op::compact, events(n)};
  if (end) s.before[*end] = with_month0(s.before[*end]);
  const std::size_t keep = end ? *end + 1 : s.before.size();
  s.after = Records(s.before.begin(), s.before.begin() + static_cast<long>(keep));
  if (!end) s.after.push_back(Bytes(56, 0));
  return s;
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> all;
  for (const int n : {0, 1, 2, 50}) {
    const std::size_t middle = 1 + static_cast<std::size_t>(n) / 2;
    const Records list = events(n);
    all.push_back(insertion(n, "first", 1, 1, 0));
    if (n > 0) {
      // A copy of the middle event's date goes right before it.
      const EventRecord mid = decoded(list[middle]);
      all.push_back(insertion(n, "middle", middle, mid.month, mid.day));
      all.push_back(insertion(n, "last", list.size(), 12, 999));
      all.push_back(removal(n, "first", 1));
      all.push_back(removal(n, "middle", middle));
      all.push_back(removal(n, "last", list.size() - 1));
      all.push_back(compaction(n, "ending first", 1));
      all.push_back(compaction(n, "ending in the middle", middle));
      all.push_back(compaction(n, "ending last", list.size() - 1));
    }
    all.push_back(compaction(n, "without a month-0 record", std::nullopt));
  }
  return all;
}

void run(const Scenario& s, Files& files) {
  switch (s.op) {
    case Op::insert:
      insert_sorted(files, s.month, s.day, 0, "new");
      break;
    case Op::remove: {
      const Removal done = remove_record(
          files, s.remove_at, decoded(s.before[static_cast<std::size_t>(s.remove_at) - 1]));
      if (done != Removal::removed) ADD_FAILURE() << "the confirmed record was not found";
      break;
    }
    case Op::compact:
      compact_file(files);
      break;
  }
}

// The events a fresh run lists, through the record layer: every record from record 2 up to
// the last whole one with a month other than 0. Keyed by std::string: GCC 12 at -O3 warns
// falsely (-Wstringop-overread) on ordering std::vector<std::uint8_t> keys.
std::multiset<std::string> listed_events(const Bytes& image) {
  Workspace ws;
  write_file(ws.event_path(), image);
  RecordFile file = open_record_file(ws.files, kEventFileName);
  std::multiset<std::string> listed;
  EventRecord record;
  for (int n = 2; n <= last_whole_record(file); ++n) {
    read_record(file, n, record);
    if (record.month != 0) {
      const auto bytes = encode(record);
      listed.insert(std::string(bytes.begin(), bytes.end()));
    }
  }
  close_record_file(file);
  return listed;
}

// What is wrong with the events a state shows, against every outcome that may be seen.
struct Damage {
  int lost = 0;     // an event every allowed outcome keeps is missing
  int doubled = 0;  // an event is there more often than in any allowed outcome
  int torn = 0;     // an event that no allowed outcome has
  bool any() const { return lost + doubled + torn > 0; }
};

Damage damage_of(const std::vector<Bytes>& allowed, const Bytes& image) {
  std::vector<std::multiset<std::string>> outcomes;
  for (const Bytes& a : allowed) outcomes.push_back(listed_events(a));
  const std::multiset<std::string> now = listed_events(image);
  Damage d;
  std::set<std::string> all(now.begin(), now.end());
  for (const auto& o : outcomes) all.insert(o.begin(), o.end());
  for (const std::string& event : all) {
    std::size_t least = SIZE_MAX, most = 0;
    for (const auto& o : outcomes) {
      least = std::min(least, o.count(event));
      most = std::max(most, o.count(event));
    }
    const std::size_t seen = now.count(event);
    if (most == 0) {
      d.torn += static_cast<int>(seen);
    } else if (seen < least) {
      d.lost += static_cast<int>(least - seen);
    } else if (seen > most) {
      d.doubled += static_cast<int>(seen - most);
    }
  }
  return d;
}

// A file of the user's that bears the scratch file's old name; no change may touch it.
constexpr std::string_view kUsersNotes = "notes\n";
// The scratch file of an earlier change that was stopped.
constexpr std::string_view kStaleScratch = ".reminder.dat.kalendro-St4le0";

// Every change finds the user's temp.dat; a compaction also finds a stale scratch file.
void prepare(const Workspace& ws, const Scenario& s) {
  write_file(ws.event_path(), join(s.before));
  for (const std::string& name : ws.scratch_files()) ::unlink(ws.dir.file(name).c_str());
  write_file(ws.dir.file("temp.dat"), kUsersNotes);
  if (s.op == Op::compact) write_file(ws.dir.file(std::string(kStaleScratch)), join(events(7)));
}

// What a stopped or failed change may leave of the scratch files: none of its own, and the
// stale one only until the lock is had. The user's temp.dat is always as it was.
void expect_only_the_users_files(const Workspace& ws, const Scenario& s) {
  EXPECT_EQ(read_file(ws.dir.file("temp.dat")), std::string(kUsersNotes));
  for (const std::string& name : ws.scratch_files()) {
    EXPECT_TRUE(s.op == Op::compact && name == kStaleScratch) << name << " left";
  }
}

constexpr int kStopped = 10;
constexpr int kCompleted = 11;
constexpr int kRaised = 12;

// Runs the scenario in a child that ends at the nth file system call as a killed process
// would, leaving the files exactly as they are; the exit code tells how far it came.
int run_stopped_at(const Workspace& ws, const Scenario& s, int n, int block) {
  const pid_t child = ::fork();
  if (child == 0) {
    PosixFileSystem real(ws.dir.path());
    FaultFileSystem fault(real);
    fault.stop_at(n, [] { ::_exit(kStopped); });
    base::OpenFiles open_files;
    Files files(fault, open_files, block);
    try {
      run(s, files);
    } catch (...) {
      ::_exit(kRaised);
    }
    ::_exit(kCompleted);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number of file system calls of an unstopped run: as many stop points must be reached.
int calls_of_a_run(const Scenario& s, int block) {
  Workspace ws;
  prepare(ws, s);
  FaultFileSystem counting(ws.fs);
  Files files(counting, ws.open_files, block);
  run(s, files);
  EXPECT_EQ(read_file_bytes(ws.event_path()), join(s.after));
  return counting.calls();
}

TEST(KillPointTest, AProcessStoppedAtAnyCallLeavesTheOldFileOrTheNew) {
  std::map<Op, int> points;
  for (const int block : {kSmallBlock, kDefaultBlockRecords}) {
    for (const Scenario& s : scenarios()) {
      // Files of fewer records than a small block take the same calls with either block.
      if (block == kSmallBlock && s.before.size() <= kSmallBlock) continue;
      SCOPED_TRACE(s.name + ", block " + std::to_string(block));
      const int calls = calls_of_a_run(s, block);
      Workspace ws;
      int stopped = 0;
      for (int n = 1; n <= calls + 1; ++n) {
        SCOPED_TRACE("stopped before call " + std::to_string(n));
        prepare(ws, s);
        const int ending = run_stopped_at(ws, s, n, block);
        // Every call of the unstopped run is a stop point, and the run past them completes.
        ASSERT_EQ(ending, n <= calls ? kStopped : kCompleted);
        if (ending == kStopped) ++stopped;
        const std::optional<Bytes> image = read_file_bytes(ws.event_path());
        ASSERT_TRUE(image.has_value()) << "reminder.dat is missing";
        EXPECT_TRUE(*image == join(s.before) || *image == join(s.after));
        if (n > calls) {
          EXPECT_EQ(*image, join(s.after));
          EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{}) << "stale scratch file kept";
        }
        EXPECT_EQ(read_file(ws.dir.file("temp.dat")), std::string(kUsersNotes));
      }
      EXPECT_EQ(stopped, calls);
      points[s.op] += stopped;
    }
  }
  for (const auto& [op, n] : points) {
    std::cout << kOpNames[static_cast<int>(op)] << ": " << n << " stop points reached\n";
  }
}

struct Exploration {
  std::int64_t points = 0;
  std::int64_t states = 0;
  std::int64_t other = 0;  // states whose reminder.dat is neither an allowed old nor new file
  Damage damage;
  std::int64_t not_durable_at_end = 0;  // states after the return that lack the new file
  std::int64_t touched = 0;             // states in which a file that is not Kalendro's differs
};

// Where the events are and what must stay as it is: reminder.dat itself, or where its link
// leads, and the user's files.
struct Layout {
  std::string events = std::string(kEventFileName);
  DirectoryImage untouched;
};

// Explores every crash state at every point of what `recorder` recorded. `allowed` are the
// files reminder.dat may be (the first is the old one); `final` the one it must be once the
// last call has returned.
void explore(const CrashRecorder& recorder, const std::vector<Bytes>& allowed, const Bytes& final,
             Exploration& x, const Layout& layout = {}) {
  std::map<std::string, Damage> checked;  // each distinct reminder.dat is read once
  const int last = recorder.recorded();
  for (int point = 0; point <= last; ++point) {
    ++x.points;
    x.states += recorder.for_each_crash_state(point, [&](const DirectoryImage& state) {
      for (const auto& [name, bytes] : layout.untouched) {
        const auto kept = state.find(name);
        if (kept == state.end() || kept->second != bytes) ++x.touched;
      }
      const auto found = state.find(layout.events);
      // A missing file is opened as an empty one.
      const Bytes image = found == state.end() ? Bytes{} : to_bytes(found->second);
      if (std::find(allowed.begin(), allowed.end(), image) == allowed.end()) ++x.other;
      if (point == last && image != final) ++x.not_durable_at_end;
      const std::string key = to_string(image);
      if (!checked.count(key)) checked[key] = damage_of(allowed, image);
      const Damage& d = checked[key];
      x.damage.lost += d.lost;
      x.damage.doubled += d.doubled;
      x.damage.torn += d.torn;
    });
  }
}

void add_to(Exploration& total, const Exploration& x) {
  total.points += x.points;
  total.states += x.states;
  total.damage.lost += x.damage.lost;
  total.damage.doubled += x.damage.doubled;
  total.damage.torn += x.damage.torn;
}

void print_totals(const std::string& prefix, const std::map<Op, Exploration>& totals) {
  for (const auto& [op, t] : totals) {
    std::cout << prefix << kOpNames[static_cast<int>(op)] << ": " << t.points << " crash points, "
              << t.states << " crash states, " << t.damage.lost << " lost, " << t.damage.doubled
              << " doubled, " << t.damage.torn << " torn\n";
  }
}

void expect_sound(const Exploration& x) {
  EXPECT_EQ(x.other, 0);
  EXPECT_EQ(x.damage.lost, 0);
  EXPECT_EQ(x.damage.doubled, 0);
  EXPECT_EQ(x.damage.torn, 0);
  EXPECT_EQ(x.not_durable_at_end, 0);
  EXPECT_EQ(x.touched, 0);
}

Exploration explore_scenario(const Scenario& s, int block, bool drop_file_syncs) {
  // Forgets every fsync of a file, as a change that leaves it out would.
  class WithoutFileSyncs : public FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    SysResult sync(int) override { return SysResult::success(); }
  };
  Workspace ws;
  prepare(ws, s);
  CrashRecorder recorder(ws.fs, image_of_directory(ws.dir.path()));
  WithoutFileSyncs without(recorder);
  Files files(drop_file_syncs ? static_cast<FileSystem&>(without) : recorder, ws.open_files, block);
  run(s, files);
  Exploration x;
  explore(recorder, {join(s.before), join(s.after)}, join(s.after), x,
          {.untouched = {{"temp.dat", std::string(kUsersNotes)}}});
  return x;
}

// reminder.dat a link into another folder: the scratch file and the rename belong to the
// target's folder, and only that folder's sync makes the change durable. `wrap` may stand
// between the change and the recorder, as a faulty change would.
Exploration explore_through_link(
    const Scenario& s,
    const std::function<void(FileSystem& real, const std::function<void(FileSystem&)>& use)>&
        wrap) {
  Workspace ws;
  ::mkdir(ws.dir.file("synced").c_str(), 0755);
  const std::string target = "synced/events.dat";
  write_file(ws.dir.file(target), join(s.before));
  if (s.op == Op::compact) {
    write_file(ws.dir.file("synced/.events.dat.kalendro-St4le0"), join(events(7)));
  }
  EXPECT_EQ(::symlink(target.c_str(), ws.event_path().c_str()), 0);
  write_file(ws.dir.file("temp.dat"), kUsersNotes);
  write_file(ws.dir.file("synced/temp.dat"), kUsersNotes);
  CrashRecorder recorder(ws.fs, image_of_directory(ws.dir.path()));
  wrap(recorder, [&](FileSystem& fs) {
    Files files(fs, ws.open_files);
    run(s, files);
  });
  Exploration x;
  explore(
      recorder, {join(s.before), join(s.after)}, join(s.after), x,
      {target,
       {{"temp.dat", std::string(kUsersNotes)}, {"synced/temp.dat", std::string(kUsersNotes)}}});
  EXPECT_EQ(scratch_files_beside(ws.dir.file(target)), std::vector<std::string>{});
  EXPECT_EQ(ws.scratch_files(), std::vector<std::string>{});
  return x;
}

void as_it_is(FileSystem& real, const std::function<void(FileSystem&)>& use) { use(real); }

TEST(CrashStateTest, EveryStateAMachineStopMayLeaveHoldsTheOldFileOrTheNew) {
  std::map<Op, Exploration> totals;
  for (const int block : {kSmallBlock, kDefaultBlockRecords}) {
    for (const Scenario& s : scenarios()) {
      SCOPED_TRACE(s.name + ", block " + std::to_string(block));
      const Exploration x = explore_scenario(s, block, false);
      expect_sound(x);
      add_to(totals[s.op], x);
    }
  }
  print_totals("", totals);
}

// The explorer itself must see the fault it is there for: without the fsync before the
// rename, the new name may reach the disk before the data does.
TEST(CrashStateTest, ADroppedFsyncBeforeTheRenameIsFound) {
  int lost_or_torn = 0;
  for (const Scenario& s : scenarios()) {
    if (s.before.size() != 51) continue;
    SCOPED_TRACE(s.name);
    const Exploration x = explore_scenario(s, kDefaultBlockRecords, true);
    EXPECT_GT(x.other, 0);
    lost_or_torn += x.damage.lost + x.damage.torn;
  }
  EXPECT_GT(lost_or_torn, 0);
}

TEST(CrashStateTest, AChangeThroughALinkIsDurableInTheTargetsFolder) {
  std::map<Op, Exploration> totals;
  for (const Scenario& s : scenarios()) {
    if (s.before.size() != 3 && s.before.size() != 51) continue;  // 2 and 50 events
    SCOPED_TRACE(s.name);
    const Exploration x = explore_through_link(s, as_it_is);
    expect_sound(x);
    add_to(totals[s.op], x);
  }
  print_totals("through a link, ", totals);
}

// The explorer must tell the folders apart: a change that syncs the folder it started in
// instead of the target's leaves the rename undone by a crash after it has returned.
TEST(CrashStateTest, SyncingTheWrongFolderIsFound) {
  class StartFolderSynced : public FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    SysResult sync_directory(std::string_view) override {
      return FileSystemWrapper::sync_directory("");
    }
  };
  std::int64_t not_durable = 0;
  for (const Scenario& s : scenarios()) {
    if (s.before.size() != 3) continue;
    SCOPED_TRACE(s.name);
    const Exploration x =
        explore_through_link(s, [](FileSystem& real, const std::function<void(FileSystem&)>& use) {
          StartFolderSynced wrong(real);
          use(wrong);
        });
    // A change that leaves the bytes as they were cannot be seen undone.
    if (s.before != s.after) {
      EXPECT_GT(x.not_durable_at_end, 0);
    }
    not_durable += x.not_durable_at_end;
  }
  EXPECT_GT(not_durable, 0);
}

// Two Kalendros change the same file at once, each in its own thread with its own open
// files: under the lock the changes go one after the other, whichever comes first, and
// every crash state holds one of the files that some order of the two leaves.
TEST(CrashStateTest, TwoWritersAtOnceLeaveOneOrderOfTheirChanges) {
  const Records before = events(50);
  const EventRecord fifth = decoded(before[5]);
  struct Writer {
    const char* name;
    std::function<void(Files&)> change;
  };
  const Writer insert_a{"insert", [](Files& f) { insert_sorted(f, 1, 1, 0, "writer A"); }};
  const Writer writers_b[] = {
      {"compact", [](Files& f) { compact_file(f); }},
      {"remove the fifth event", [=](Files& f) { remove_record(f, 6, fifth); }},
      {"insert", [](Files& f) { insert_sorted(f, 6, 6, 0, "writer B"); }},
  };
  std::int64_t states = 0;
  for (const Writer& b : writers_b) {
    SCOPED_TRACE(b.name);
    // The files that either order leaves, computed by the two changes run one after the other.
    std::vector<Bytes> allowed = {join(before)};
    for (const bool a_first : {true, false}) {
      Workspace serial;
      write_file(serial.event_path(), join(before));
      (a_first ? insert_a : b).change(serial.files);
      allowed.push_back(*read_file_bytes(serial.event_path()));
      (a_first ? b : insert_a).change(serial.files);
      allowed.push_back(*read_file_bytes(serial.event_path()));
    }
    Workspace ws;
    write_file(ws.event_path(), join(before));
    CrashRecorder recorder(ws.fs, image_of_directory(ws.dir.path()));
    base::OpenFiles open_a, open_b;
    Files files_a(recorder, open_a), files_b(recorder, open_b);
    std::optional<int> error_a, error_b;
    std::thread thread_a([&] { error_a = error_number_of([&] { insert_a.change(files_a); }); });
    std::thread thread_b([&] { error_b = error_number_of([&] { b.change(files_b); }); });
    thread_a.join();
    thread_b.join();
    EXPECT_EQ(error_a, std::nullopt);
    EXPECT_EQ(error_b, std::nullopt);
    const Bytes final = *read_file_bytes(ws.event_path());
    EXPECT_TRUE(final == allowed[2] || final == allowed[4]);
    Exploration x;
    explore(recorder, allowed, final, x);
    expect_sound(x);
    states += x.states;
  }
  std::cout << "two writers: " << states << " crash states\n";
}

TEST(ErrorInjectionTest, EachFailureIsReportedOnceAndLeavesTheOldFileOrTheNew) {
  struct Fault {
    const char* name;
    Call call;
    int errno_value;  // 0 for a short write
    std::optional<int> expected;
    bool after_the_rename = false;  // the new file has its name already
  };
  const Fault faults[] = {
      {"no space at a write", Call::write, ENOSPC, base::error::kDiskFull},
      {"short write", Call::write, 0, base::error::kDiskFull},
      {"i/o error at fsync", Call::sync, EIO, base::error::kDeviceIoError},
      {"i/o error at the directory fsync", Call::sync_directory, EIO, base::error::kDeviceIoError,
       true},
      {"access refused at open", Call::open, EACCES, base::error::kPathFileAccessError},
      {"i/o error at a read", Call::read, EIO, base::error::kDeviceIoError},
      {"i/o error at close", Call::close, EIO, base::error::kDeviceIoError},
      {"rename across file systems", Call::rename, EXDEV, base::error::kRenameAcrossDisks},
      // Clearing away a stale scratch file is no part of the change: it stays for the next.
      {"removal of a stale scratch file refused", Call::remove, EACCES, std::nullopt, true},
      {"the folder cannot be listed for stale scratch files", Call::list_directory, EIO,
       std::nullopt, true},
      {"i/o error giving the scratch file its mode", Call::set_owner_and_mode, EIO,
       base::error::kDeviceIoError},
      {"the lock held by another program", Call::lock, EWOULDBLOCK, base::error::kPermissionDenied},
      {"i/o error looking at the name", Call::link_status, EIO, base::error::kDeviceIoError},
  };
  int points = 0;
  for (const Scenario& s : scenarios()) {
    if (s.before.size() != 3 && s.before.size() != 51) continue;  // 2 and 50 events
    SCOPED_TRACE(s.name);
    for (const Fault& fault : faults) {
      SCOPED_TRACE(fault.name);
      for (int k = 1;; ++k) {
        SCOPED_TRACE("at call " + std::to_string(k) + " of its kind");
        Workspace ws;
        prepare(ws, s);
        FaultFileSystem fs(ws.fs);
        fs.fail_at(fault.call, k, fault.errno_value);
        Files files(fs, ws.open_files, kSmallBlock);
        const std::optional<int> reported = error_number_of([&] { run(s, files); });
        if (fs.calls_of(fault.call) < k) {
          EXPECT_FALSE(reported.has_value());
          break;  // past the last call of this kind
        }
        ++points;
        // A close fails only after its descriptor is released: the close of the old
        // file comes last, when the change is complete.
        const bool last_close =
            fault.call == Call::close && fs.calls_of(Call::close) == k && !reported;
        if (!last_close) {
          EXPECT_EQ(reported, fault.expected);
        }
        EXPECT_EQ(fs.open_descriptors(), 0);
        EXPECT_TRUE(ws.open_files.empty());
        expect_only_the_users_files(ws, s);
        const bool renamed =
            std::find(fs.log().begin(), fs.log().end(), Call::rename) != fs.log().end() &&
            fault.call != Call::rename;
        EXPECT_EQ(read_file_bytes(ws.event_path()),
                  renamed && (fault.after_the_rename || fault.call == Call::close)
                      ? join(s.after)
                      : join(s.before));
        if (fault.call == Call::sync) {
          // A failed fsync is never retried, and what failed to reach the disk is never
          // given the event file's name.
          EXPECT_EQ(fs.calls_of(Call::sync), k);
          EXPECT_EQ(fs.calls_of(Call::rename), 0);
        }
      }
    }
  }
  std::cout << points << " injected failures\n";
}

}  // namespace
}  // namespace eventfile
