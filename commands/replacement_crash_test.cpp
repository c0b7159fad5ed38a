// What a crash, a kill or a failing call leaves of the replacements outside the event file:
// the files of a calendar folder and the file of `export --output`. A machine stopped
// between any two calls is explored through every crash state the calls allow; a process is
// killed before each call in turn; each call is made to fail in turn. In every case each
// file is its old bytes or its new ones, whole, or absent only where it was absent before
// or after; the user's files are as they were; at the end the new files are durable; and
// the next run puts things right, clearing what the stopped one left.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "commands/command_test_support.h"
#include "eventfile/links.h"
#include "testing/crash_states.h"
#include "testing/fault_file_system.h"

namespace commands {
namespace {

using namespace test_support;
using Call = FaultFileSystem::Call;

constexpr int kStopped = 10;
constexpr int kCompleted = 11;
constexpr int kFailed = 12;

struct Scenario {
  std::string name;
  std::vector<std::string> args;
  DirectoryImage before;
  DirectoryImage after;
  int replaced = 0;  // files the run must write: no unchanged one is rewritten
};

struct Damage {
  std::int64_t torn = 0;         // a file that is neither its old bytes nor its new ones
  std::int64_t lost = 0;         // a file there before and after, missing
  std::int64_t not_durable = 0;  // a state after the last call that is not the new one
  bool operator==(const Damage&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Damage& d) {
    return out << d.torn << " torn, " << d.lost << " lost, " << d.not_durable << " not durable";
  }
};

bool is_leftover(const std::string& name) {
  return eventfile::is_any_scratch_name(eventfile::base_of(name));
}

// Adds what is wrong with `state` (a crash's, a kill's) to `damage`.
void judge(const Scenario& s, const DirectoryImage& state, Damage& damage) {
  std::set<std::string> names;
  for (const DirectoryImage* image : {&s.before, &s.after, &state}) {
    for (const auto& [name, bytes] : *image) names.insert(name);
  }
  for (const std::string& name : names) {
    if (is_leftover(name)) continue;  // the next run clears it
    const auto now = state.find(name);
    const auto old = s.before.find(name);
    const auto fresh = s.after.find(name);
    if (now == state.end()) {
      if (old != s.before.end() && fresh != s.after.end()) ++damage.lost;
    } else if (!(old != s.before.end() && now->second == old->second) &&
               !(fresh != s.after.end() && now->second == fresh->second)) {
      ++damage.torn;
    }
  }
}

DirectoryImage without_leftovers(DirectoryImage image) {
  std::erase_if(image, [](const auto& entry) { return is_leftover(entry.first); });
  return image;
}

class ReplacementCrashTest : public CommandTest {
 protected:
  // Makes the workspace hold exactly `image`.
  void restore(const DirectoryImage& image) {
    for (const std::string& name : names_in(ws.dir.path())) {
      std::filesystem::remove_all(ws.dir.file(name));
    }
    for (const auto& [name, bytes] : image) {
      std::filesystem::create_directories(std::filesystem::path(ws.dir.file(name)).parent_path());
      write_file(ws.dir.file(name), bytes);
    }
  }
  DirectoryImage now() const { return image_of_directory(ws.dir.path()); }

  // The scenario's after, from a run on its before.
  void complete(Scenario& s) {
    restore(s.before);
    FaultFileSystem counting(ws.fs);
    ASSERT_EQ(run(s.args, &counting).status, 0) << s.name;
    s.after = now();
    EXPECT_EQ(counting.calls_of(Call::rename), s.replaced) << s.name;
    EXPECT_EQ(counting.calls_of(Call::write), s.replaced) << s.name;
  }

  std::vector<Scenario> folder_scenarios() {
    const std::vector<Bytes> three = {event_bytes(1, 1, 0, "New year"),
                                      event_bytes(6, 1, 0, "June"), event_bytes(12, 25, 0, "Xmas")};
    const std::vector<std::string> args = {"export", "--format", "vdir", "--output", "cal"};
    restore({});
    write_events(three);
    write_file(ws.dir.file("temp.dat"), "notes\n");
    std::filesystem::create_directory(ws.dir.file("cal"));
    write_file(ws.dir.file("cal/displayname"), "Dates\n");  // the syncer's, not ours
    std::vector<Scenario> all;
    all.push_back({"first export", args, now(), {}, 3});
    EXPECT_EQ(run(args).status, 0);
    const DirectoryImage exported = now();
    all.push_back({"nothing changed", args, exported, {}, 0});
    DirectoryImage changed = exported;
    for (auto& [name, bytes] : changed) {
      const auto at = bytes.find("SUMMARY:June");
      if (at != std::string::npos)
        bytes.replace(bytes.find("TRANSP:TRANSPARENT"), 18, "TRANSP:OPAQUE");
    }
    all.push_back({"one changed", args, changed, {}, 1});
    write_events({three[0], three[2]});
    DirectoryImage removed = exported;
    removed["reminder.dat"] = *read_file(ws.event_path());
    all.push_back({"one removed", args, removed, {}, 0});
    for (Scenario& s : all) complete(s);
    return all;
  }

  std::vector<Scenario> output_scenarios() {
    const std::vector<std::string> args = {"export", "-f", "csv", "-o", "out.csv"};
    restore({});
    write_events({event_bytes(1, 1, 0, "New year"), event_bytes(12, 25, 0, "Xmas")});
    write_file(ws.dir.file("temp.dat"), "notes\n");
    std::vector<Scenario> all;
    all.push_back({"a new file", args, now(), {}, 1});
    write_file(ws.dir.file("out.csv"), "old contents\n");
    all.push_back({"a file replaced", args, now(), {}, 1});
    for (Scenario& s : all) complete(s);
    return all;
  }

  std::vector<Scenario> every_scenario() {
    std::vector<Scenario> all = folder_scenarios();
    for (Scenario& s : output_scenarios()) all.push_back(std::move(s));
    return all;
  }

  // Runs the scenario in a child killed before its nth file call; the exit code says how far
  // it came.
  int run_killed_at(const Scenario& s, int n) {
    const pid_t child = ::fork();
    if (child == 0) {
      FaultFileSystem fault(ws.fs);
      fault.stop_at(n, [] { ::_exit(kStopped); });
      const Result got = run(s.args, &fault);
      ::_exit(got.status == 0 ? kCompleted : kFailed);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(ReplacementCrashTest, EveryCrashStateHoldsEachFileOldOrNewAndTheEndIsDurable) {
  for (const Scenario& s : every_scenario()) {
    SCOPED_TRACE(s.name);
    restore(s.before);
    CrashRecorder recorder(ws.fs, s.before);
    ASSERT_EQ(run(s.args, &recorder).status, 0);
    Damage damage;
    std::int64_t states = 0;
    const int last = recorder.recorded();
    for (int point = 0; point <= last; ++point) {
      states += recorder.for_each_crash_state(point, [&](const DirectoryImage& state) {
        judge(s, state, damage);
        if (point == last && without_leftovers(state) != s.after) ++damage.not_durable;
      });
    }
    EXPECT_EQ(damage, Damage{});
    EXPECT_GT(states, last);
    std::cout << s.name << ": " << last + 1 << " crash points, " << states << " crash states\n";
  }
}

TEST_F(ReplacementCrashTest, AKillAnywhereLeavesEachFileOldOrNewAndTheNextRunClearsUp) {
  for (const Scenario& s : every_scenario()) {
    SCOPED_TRACE(s.name);
    restore(s.before);
    FaultFileSystem counting(ws.fs);
    ASSERT_EQ(run(s.args, &counting).status, 0);
    const int calls = counting.calls();
    int stopped = 0;
    for (int n = 1; n <= calls + 1; ++n) {
      SCOPED_TRACE("killed before call " + std::to_string(n));
      restore(s.before);
      const int ending = run_killed_at(s, n);
      ASSERT_EQ(ending, n <= calls ? kStopped : kCompleted);
      stopped += ending == kStopped;
      Damage damage;
      judge(s, now(), damage);
      EXPECT_EQ(damage, Damage{});
      const Result again = run(s.args);
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(now(), s.after) << "the next run ends as an unstopped one, leftovers cleared";
    }
    EXPECT_EQ(stopped, calls) << "every call was a stop point";
  }
}

TEST_F(ReplacementCrashTest, AFailingCallIsReportedAndLeavesEachFileOldOrNewAndNoScratchFile) {
  for (const Scenario& s : every_scenario()) {
    SCOPED_TRACE(s.name);
    restore(s.before);
    FaultFileSystem counting(ws.fs);
    ASSERT_EQ(run(s.args, &counting).status, 0);
    const std::vector<Call> log = counting.log();
    int reported = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
      const int k = static_cast<int>(std::count(log.begin(), log.begin() + i + 1, log[i]));
      SCOPED_TRACE(std::string(call_name(log[i])) + " " + std::to_string(k));
      restore(s.before);
      FaultFileSystem fault(ws.fs);
      fault.fail_at(log[i], k, EIO);
      const Result got = run(s.args, &fault);
      EXPECT_EQ(fault.open_descriptors(), 0);
      const DirectoryImage left = now();
      Damage damage;
      judge(s, left, damage);
      EXPECT_EQ(damage, Damage{});
      EXPECT_EQ(left, without_leftovers(left)) << "a failed run removes its scratch files";
      if (got.status == 0) {
        // An item that cannot be read is not proven ours: left alone, and named.
        if (left != s.after) {
          EXPECT_NE(got.err, "") << "a run that says nothing did all of it";
        }
      } else {
        EXPECT_EQ(got.status, 1);
        EXPECT_NE(got.err, "");
        ++reported;
      }
    }
    EXPECT_GT(reported, 0);
  }
}

}  // namespace
}  // namespace commands
