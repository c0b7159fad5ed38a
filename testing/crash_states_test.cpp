/*
 * Plays short call sequences through a CrashRecorder and compares the states a crash after the
 * last call may leave with a list written out by hand. For each case, states_after puts the
 * starting files on disk, records the calls and turns each state into one line of text. The sets
 * must be equal, so a state too many fails a case just as a missing one does.
 */
#include "testing/crash_states.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "testing/workspace.h"

namespace test_support {
namespace {

using eventfile::Access;

// The states a crash at the end of `calls` may leave, each shown as "name=bytes;...".
std::set<std::string> states_after(const DirectoryImage& initial,
                                   const std::function<void(eventfile::FileSystem&)>& calls) {
  Workspace ws;
  for (const auto& [name, bytes] : initial) {
    // A name such as "d/a" needs its folder before the file can be written.
    std::filesystem::create_directories(std::filesystem::path(ws.dir.file(name)).parent_path());
    write_file(ws.dir.file(name), bytes);
  }
  // Built only after the files are written, because the constructor opens each one to learn its
  // identity. The image is read back from disk and counts as durable.
  CrashRecorder recorder(ws.fs, image_of_directory(ws.dir.path()));
  calls(recorder);
  std::set<std::string> shown;
  recorder.for_each_crash_state(recorder.recorded(), [&](const DirectoryImage& state) {
    std::string text;
    // The image is ordered by name, so equal states give equal text: "a=old;t=new;" whatever the
    // order of the calls. A state without files gives an empty text.
    for (const auto& [name, bytes] : state) text += name + "=" + bytes + ";";
    shown.insert(text);
  });
  return shown;
}

// Asks for creation even when the file exists; the recorder then knows the file and logs no new
// name.
int open_file(eventfile::FileSystem& fs, const char* name, bool exclusive = false) {
  return static_cast<int>(
      fs.open(name, {.access = Access::read_write, .create = true, .exclusive = exclusive}).value);
}

void write(eventfile::FileSystem& fs, int fd, const std::string& bytes, std::int64_t at) {
  fs.write_at(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at);
}

TEST(CrashRecorderTest, StatesFollowThePersistenceModel) {
  const std::string k512(512, 'k');
  const std::string n512(512, 'n');
  struct Case {
    const char* name;
    DirectoryImage initial;
    std::function<void(eventfile::FileSystem&)> calls;
    // The complete set expected, not a sample of it.
    std::set<std::string> states;
  };
  const Case cases[] = {
      {"an unsynced write may be lost, kept, or leave only its length",
       {{"a", "old"}},
       [](eventfile::FileSystem& fs) {
         const int fd = open_file(fs, "a");
         // Four bytes over three: if only the length lands, "old" stays and one zero byte follows
         // it.
         write(fs, fd, "NEW!", 0);
         fs.close(fd);
       },
       {"a=old;", "a=NEW!;", std::string("a=old") + '\0' + ";"}},
      {"a synced write is never lost",
       {{"a", "old"}},
       [](eventfile::FileSystem& fs) {
         const int fd = open_file(fs, "a");
         write(fs, fd, "NEW!", 0);
         fs.sync(fd);
         fs.close(fd);
       },
       {"a=NEW!;"}},
      {"a write is torn at a 512-byte boundary, either part reaching the disk",
       {{"a", k512 + k512}},
       [=](eventfile::FileSystem& fs) {
         const int fd = open_file(fs, "a");
         // The write ends at 1024, so 512 is the only boundary inside it. That makes five outcomes
         // but four states, as the file already has its full length and the zeros outcome changes
         // nothing.
         write(fs, fd, n512 + n512, 0);
         fs.close(fd);
       },
       {"a=" + k512 + k512 + ";", "a=" + n512 + n512 + ";", "a=" + n512 + k512 + ";",
        "a=" + k512 + n512 + ";"}},
      {"a new name is lost until the directory is synced, whatever its data",
       {},
       [](eventfile::FileSystem& fs) {
         const int fd = open_file(fs, "b", true);
         write(fs, fd, "x", 0);
         // Settles the byte but not the name, so the creation is either lost or kept, and "b" is
         // never shown empty.
         fs.sync(fd);
         fs.close(fd);
       },
       {"", "b=x;"}},
      {"a rename is whole or not at all, and lasts once the directory is synced",
       {{"a", "old"}, {"t", "new"}},
       [](eventfile::FileSystem& fs) { fs.rename("t", "a", true); },
       {"a=old;t=new;", "a=new;"}},
      {"after a directory sync the rename is all there is",
       {{"a", "old"}, {"t", "new"}},
       [](eventfile::FileSystem& fs) {
         fs.rename("t", "a", true);
         fs.sync_directory("");
       },
       {"a=new;"}},
      {"another folder's sync leaves a rename in doubt",
       {{"d/a", "old"}, {"d/t", "new"}},
       [](eventfile::FileSystem& fs) {
         fs.rename("d/t", "d/a", true);
         // The rename owes a sync of "d" only, which this call does not give.
         fs.sync_directory("");
       },
       {"d/a=old;d/t=new;", "d/a=new;"}},
      {"its own folder's sync makes it last",
       {{"d/a", "old"}, {"d/t", "new"}},
       [](eventfile::FileSystem& fs) {
         fs.rename("d/t", "d/a", true);
         fs.sync_directory("d");
       },
       {"d/a=new;"}},
      {"a rename between folders needs both synced",
       {{"d/a", "old"}, {"t", "new"}},
       [](eventfile::FileSystem& fs) {
         fs.rename("t", "d/a", true);
         // Settles one of the two folders. The rename stays pending as one entry, so no state
         // shows both names gone or the new file under both.
         fs.sync_directory("d");
       },
       {"d/a=old;t=new;", "d/a=new;"}},
      // The fault the explorer exists to find: the rename reaches the disk, the data not.
      {"a rename of unsynced data may show the name with nothing in it",
       {{"a", "old"}},
       [](eventfile::FileSystem& fs) {
         const int fd = open_file(fs, "t", true);
         write(fs, fd, "new", 0);
         fs.close(fd);
         fs.rename("t", "a", true);
         // Creation and rename are now durable, in that order, which leaves "a" as the only name.
         // The write is still pending, and its three outcomes over an empty file are the three
         // states.
         fs.sync_directory("");
       },
       {"a=;", "a=new;", std::string("a=") + std::string(3, '\0') + ";"}},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message; EXPECT_EQ then lets the remaining cases run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(states_after(c.initial, c.calls), c.states);
  }
}

}  // namespace
}  // namespace test_support
