// sync: keeps reminder.dat and a calendar folder (one UID.ics per event) in step both ways,
// and follows address-book folders one way (sync_plan.h has the rules). The whole sync is
// one replacement of reminder.dat under its lock and the folder's changes under the folder's
// lock, in the order that lets a sync stopped anywhere be finished by the next one:
// reminder.dat first, then the folder's files, then the state. A file is removed or written
// only if it still is what was read; one changed meanwhile is taken at the next sync.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "commands/sync_state.h"
#include "eventfile/folder.h"
#include "eventfile/record_file.h"

namespace commands {

// The folder calls a sync makes, each returning its failure; a seam for stopping a sync
// mid-way.
class SyncFolder {
 public:
  using Failure = eventfile::Failure;
  virtual ~SyncFolder() = default;
  virtual std::optional<std::vector<eventfile::Folder::Entry>> entries(Failure& failure) = 0;
  virtual std::optional<std::string> read(const std::string& name, std::size_t limit) = 0;
  virtual std::optional<FileStamp> stamp(const std::string& name) = 0;
  virtual std::optional<Failure> replace(const std::string& name, const std::string& bytes) = 0;
  virtual std::optional<Failure> remove(const std::string& name) = 0;
  // Every file replaced is in place, and the folder synced.
  virtual std::optional<Failure> commit() = 0;
};

// The folder at `path` (a name of `fs`'s) checked, a folder of the user's, then opened and
// locked; nullptr with `failure` set when it is not.
std::unique_ptr<SyncFolder> open_sync_folder(eventfile::FileSystem& fs, const std::string& path,
                                             eventfile::Failure& failure);

int sync_events(const Invocation& invocation, Environment& env, eventfile::Files& files);
// The same with the calendar folder given, for tests that stop it on the way.
int sync_events(const Invocation& invocation, Environment& env, eventfile::Files& files,
                SyncFolder& folder);

}  // namespace commands
