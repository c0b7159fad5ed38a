// Stops and failures at every file system call of an insertion, a removal and a compaction,
// checked by reading the event file afterwards as a fresh run would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "base/runtime_error.h"
#include "eventfile/deletion.h"
#include "eventfile/insertion.h"
#include "testing/fault_file_system.h"
#include "testing/workspace.h"

namespace eventfile {

using namespace test_support;
namespace {

using Records = std::vector<Bytes>;
using Call = FaultFileSystem::Call;

constexpr int kSmallBlock = 3;  // so that 50 events take many block moves

enum class Op { kInsert, kRemove, kCompact };

struct Scenario {
  std::string name;
  Op op;
  Records before;
  float month = 0, day = 0;  // the event to insert
  float remove_at = 0;       // the record number to remove
  Records after = {};
  std::vector<Records> between = {};  // the states allowed between two writes besides these two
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

Scenario insertion(int n, const char* where, std::size_t place, float month, float day) {
  Scenario s{std::to_string(n) + " events, insert " + where, Op::kInsert, events(n)};
  s.month = month;
  s.day = day;
  s.after = s.before;
  s.after.insert(s.after.begin() + static_cast<long>(place),
                 event_bytes(static_cast<int>(month), static_cast<int>(day), 0, "new"));
  // Moving from the last record down doubles one record at a time.
  for (std::size_t j = place; j < s.before.size(); ++j) {
    Records doubled = s.before;
    doubled.insert(doubled.begin() + static_cast<long>(j) + 1, s.before[j]);
    s.between.push_back(doubled);
  }
  return s;
}

Scenario removal(int n, const char* where, std::size_t place) {
  Scenario s{std::to_string(n) + " events, remove " + where, Op::kRemove, events(n)};
  s.remove_at = static_cast<float>(place + 1);
  const std::size_t last = s.before.size() - 1;
  s.after = s.before;
  s.after.erase(s.after.begin() + static_cast<long>(place));
  s.after.push_back(place == last ? Bytes(56, 0) : with_month0(s.before[last]));
  // Moving from the place up: the removed record is gone, one later record is doubled.
  for (std::size_t k = place + 1; k <= last; ++k) {
    Records state(s.before.begin(), s.before.begin() + static_cast<long>(place));
    state.insert(state.end(), s.before.begin() + static_cast<long>(place) + 1,
                 s.before.begin() + static_cast<long>(k) + 1);
    state.insert(state.end(), s.before.begin() + static_cast<long>(k), s.before.end());
    s.between.push_back(state);
  }
  return s;
}

Scenario compaction(int n, const char* where, std::optional<std::size_t> end) {
  Scenario s{std::to_string(n) + " events, compact " + where, Op::kCompact, events(n)};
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
      const EventRecord mid =
          decode(std::span<const std::uint8_t, kRecordSize>(list[middle].data(), kRecordSize));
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
    case Op::kInsert:
      insert_sorted(files, s.month, s.day, 0, "new");
      break;
    case Op::kRemove: {
      RecordFile file = open_record_file(files, kEventFileName);
      remove_record(file, s.remove_at);
      close_record_file(file);
      break;
    }
    case Op::kCompact:
      compact_file(files);
      break;
  }
}

// The events a fresh run lists: every record after the first with a month other than 0.
// Keyed by std::string: GCC 12 at -O3 warns falsely (-Wstringop-overread) on ordering
// std::vector<std::uint8_t> keys.
std::map<std::string, int> listed_events(const Bytes& image) {
  std::map<std::string, int> listed;
  for (std::size_t at = kRecordSize; at + kRecordSize <= image.size(); at += kRecordSize) {
    if (image[at] != 0 || image[at + 1] != 0) {
      ++listed[std::string(image.begin() + static_cast<long>(at),
                           image.begin() + static_cast<long>(at) + kRecordSize)];
    }
  }
  return listed;
}

// Events in both the old and the new file: what no stop may lose.
int events_lost(const Scenario& s, const Bytes& image) {
  const auto before = listed_events(join(s.before));
  const auto after = listed_events(join(s.after));
  const auto now = listed_events(image);
  int lost = 0;
  for (const auto& [event, count] : before) {
    const auto kept = after.find(event);
    const int must = std::min(count, kept == after.end() ? 0 : kept->second);
    const auto present = now.find(event);
    lost += std::max(0, must - (present == now.end() ? 0 : present->second));
  }
  return lost;
}

enum class Seen { kBefore, kAfter, kBetween, kOther };

Seen classify(const Scenario& s, const std::optional<Bytes>& image) {
  if (!image) return Seen::kOther;
  if (*image == join(s.before)) return Seen::kBefore;
  if (*image == join(s.after)) return Seen::kAfter;
  for (const Records& state : s.between) {
    if (*image == join(state)) return Seen::kBetween;
  }
  return Seen::kOther;
}

void prepare(const Workspace& ws, const Scenario& s) {
  write_file(ws.event_path(), join(s.before));
  ::unlink(ws.scratch_path().c_str());
  // A compaction finds the leftover of an earlier one that was stopped.
  if (s.op == Op::kCompact) write_file(ws.scratch_path(), join(events(7)));
}

constexpr int kStopped = 10;
constexpr int kCompleted = 11;
constexpr int kRaised = 12;

// Runs the scenario in a child that ends at the nth file system call as a killed process
// would, leaving the files exactly as they are; the exit code tells how far it came.
int run_stopped_at(const Workspace& ws, const Scenario& s, int n) {
  const pid_t child = ::fork();
  if (child == 0) {
    PosixFileSystem real(ws.dir.path());
    FaultFileSystem fault(real);
    fault.stop_at(n, [] { ::_exit(kStopped); });
    base::OpenFiles open_files;
    Files files(fault, open_files, kSmallBlock);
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

TEST(CrashTest, AStopBeforeAnyCallLosesNoEvent) {
  struct Figures {
    int points = 0, lost = 0, doubled = 0;
  };
  std::map<Op, Figures> figures;
  for (const Scenario& s : scenarios()) {
    SCOPED_TRACE(s.name);
    Workspace ws;
    for (int n = 1;; ++n) {
      SCOPED_TRACE("stopped before call " + std::to_string(n));
      prepare(ws, s);
      const int ending = run_stopped_at(ws, s, n);
      ASSERT_TRUE(ending == kStopped || ending == kCompleted) << "child ended with " << ending;
      const std::optional<Bytes> image = read_file_bytes(ws.event_path());
      const Seen seen = classify(s, image);
      if (ending == kCompleted) {
        EXPECT_EQ(image, join(s.after));
        break;
      }
      Figures& f = figures[s.op];
      ++f.points;
      ASSERT_TRUE(image.has_value()) << "reminder.dat is missing";
      const int lost = events_lost(s, *image);
      f.lost += lost;
      EXPECT_EQ(lost, 0);
      if (seen == Seen::kBetween) ++f.doubled;
      // A compaction never leaves a state in between.
      EXPECT_TRUE(seen == Seen::kBefore || seen == Seen::kAfter ||
                  (seen == Seen::kBetween && s.op != Op::kCompact));
    }
  }
  const char* names[] = {"insert", "remove", "compact"};
  for (const auto& [op, f] : figures) {
    std::cout << names[static_cast<int>(op)] << ": " << f.points << " stop points, events lost "
              << f.lost << ", states with one record doubled " << f.doubled << "\n";
  }
}

TEST(ErrorInjectionTest, EachFailureIsReportedOnceWithNothingLeftOpen) {
  struct Fault {
    const char* name;
    Call call;
    int errno_value;  // 0 for a short write
    int expected;
    bool fallback = false;           // a narrower open may still be granted and suffice
    bool before_any_change = false;  // comes before the event file is written or replaced
  };
  const Fault faults[] = {
      {"no space at a write", Call::kWrite, ENOSPC, base::error::kDiskFull},
      {"short write", Call::kWrite, 0, base::error::kDiskFull},
      {"i/o error at fsync", Call::kSync, EIO, base::error::kDeviceIoError},
      {"i/o error at the directory fsync", Call::kSyncDirectory, EIO, base::error::kDeviceIoError},
      {"access refused at open", Call::kOpen, EACCES, base::error::kPathFileAccessError, true},
      {"i/o error at a read", Call::kRead, EIO, base::error::kDeviceIoError},
      {"i/o error at close", Call::kClose, EIO, base::error::kDeviceIoError},
      {"rename across file systems", Call::kRename, EXDEV, base::error::kRenameAcrossDisks},
      {"removal of the old temp.dat refused", Call::kRemove, EACCES,
       base::error::kPathFileAccessError, false, true},
      {"i/o error giving temp.dat its mode", Call::kSetOwnerAndMode, EIO,
       base::error::kDeviceIoError, false, true},
  };
  int points = 0;
  int torn_lost = 0;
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
        std::optional<int> reported;
        try {
          run(s, files);
        } catch (const base::RuntimeError& e) {
          reported = e.number();
        }
        if (fs.calls_of(fault.call) < k) {
          EXPECT_FALSE(reported.has_value());
          break;  // past the last call of this kind
        }
        ++points;
        EXPECT_EQ(fs.open_descriptors(), 0);
        EXPECT_TRUE(ws.open_files.empty());
        const std::optional<Bytes> image = read_file_bytes(ws.event_path());
        ASSERT_TRUE(image.has_value());
        if (fault.fallback && !reported) {
          // Opened for writing only, and nothing needed reading: the work is done.
          EXPECT_EQ(*image, join(s.after));
          continue;
        }
        EXPECT_EQ(reported, fault.expected);
        if (fault.call == Call::kWrite && fault.errno_value == 0) {
          // A torn write leaves part of a block; only a removal's moves are safe against it.
          // An insertion's first write, the one that grows the file, tears only a copy.
          const int lost = events_lost(s, *image);
          if (s.op == Op::kInsert && k > 1) {
            torn_lost += lost;
          } else {
            EXPECT_EQ(lost, 0);
          }
        } else if (fault.before_any_change) {
          EXPECT_EQ(classify(s, image), Seen::kBefore);
        } else {
          EXPECT_NE(classify(s, image), Seen::kOther);
        }
        if (fault.call == Call::kSync) {
          // Whatever failed to reach the disk is never given the event file's name.
          const auto& log = fs.log();
          auto failed = log.begin();
          for (int seen_syncs = 0; failed != log.end(); ++failed) {
            if (*failed == Call::kSync && ++seen_syncs == k) break;
          }
          EXPECT_EQ(std::find(failed, log.end(), Call::kRename), log.end());
          EXPECT_EQ(std::count(failed, log.end(), Call::kSync), 1);  // never retried
        }
      }
    }
  }
  std::cout << points << " injected failures; events lost to torn insertion writes: " << torn_lost
            << "\n";
}

}  // namespace
}  // namespace eventfile
