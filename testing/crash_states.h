// Crash states after the abstract persistence model of the ALICE study (Pillai et al.,
// OSDI 2014). CrashRecorder passes every call on to a real FileSystem and records the
// calls that change what a crash can leave: writes, file syncs, new names, removals,
// renames and directory syncs. For any point between two recorded calls it gives every
// set of files that a machine stopped there may show after a restart:
//   - data written since a file's last sync lost, kept whole, kept in part (cut at a
//     512-byte boundary of the file), or its length kept with zeros in place of the data;
//     each write on its own, so that later writes may reach the disk before earlier ones;
//   - names created, removed or renamed since their folder's last sync lost in any
//     combination, but a rename never half done (a rename between folders is durable once
//     both are synced); a folder's sync makes no other folder's entries durable;
//   - nothing synced ever lost.
// Names are relative to the seam's directory, folders below it included ("a/b.dat" is an
// entry of folder "a"); a file reached through a symlink is known by its own name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "eventfile/file_system.h"

namespace test_support {

// The files of a directory and its folders: relative name -> bytes.
using DirectoryImage = std::map<std::string, std::string>;

// The regular files of `path` and of its folders as they are now.
DirectoryImage image_of_directory(const std::string& path);

class CrashRecorder : public eventfile::FileSystemWrapper {
 public:
  // `initial`: the directory's files when recording starts, all of them durable.
  CrashRecorder(eventfile::FileSystem& real, const DirectoryImage& initial);

  // Points between recorded calls: 0 (before the first) to recorded() (after the last).
  int recorded() const;
  // Calls `visit` with every state a crash at `point` may leave; each distinct state once.
  // Gives the number of states visited.
  std::int64_t for_each_crash_state(int point,
                                    const std::function<void(const DirectoryImage&)>& visit) const;

  eventfile::SysResult open(std::string_view name, eventfile::OpenRequest request) override;
  eventfile::SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                std::int64_t offset) override;
  eventfile::SysResult sync(int descriptor) override;
  eventfile::SysResult close(int descriptor) override;
  eventfile::SysResult remove(std::string_view name) override;
  eventfile::SysResult rename(std::string_view from, std::string_view to, bool replace) override;
  eventfile::SysResult sync_directory(std::string_view directory) override;

  struct Entry {
    enum Kind { kCreate, kWrite, kSync, kRemove, kRename, kSyncDirectory };
    explicit Entry(Kind k) : kind(k) {}
    Kind kind;
    int inode = -1;    // kCreate, kWrite, kSync; kRename: the file renamed
    std::string name;  // kCreate, kRemove; kRename: from; kSyncDirectory: the folder
    std::string to;    // kRename
    std::int64_t offset = 0;
    std::string bytes;  // kWrite
  };

 private:
  int inode_of(int descriptor) const;
  void forget_if_unnamed(int inode);
  // The real file's device and inode, to know a file opened through a link.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_of(std::string_view name);
  std::optional<std::pair<std::uint64_t, std::uint64_t>> identity_of_descriptor(int descriptor);

  mutable std::mutex mutex_;  // two writers may share one recorder
  DirectoryImage initial_;
  std::map<std::string, int> initial_inodes_;
  std::map<std::string, int> names_;                                   // what each name is now
  std::map<int, int> descriptors_;                                     // descriptor -> inode
  std::map<std::pair<std::uint64_t, std::uint64_t>, int> identities_;  // real file -> inode
  int next_inode_ = 0;
  std::vector<Entry> log_;
};

}  // namespace test_support
