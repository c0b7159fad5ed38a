// One way to replace a file, for every file Kalendro writes: the event file, an export's
// output and each file of a calendar folder. The new bytes go into a scratch file of
// Kalendro's own form beside the file (links.h), created exclusively and never through a
// link; it takes the old file's mode and owner, is synced and renamed over the name, and
// the folder is synced after the last rename. Until the rename the old file is untouched;
// a replacement given up removes its scratch file, and one that a killed run left is
// removed by the next run once a lock proves nobody writes it (clear_leftovers). Failures
// are returned.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/runtime_error.h"
#include "eventfile/file_system.h"

namespace eventfile {

// How long a writer waits for another's lock, the event file's and a folder's alike.
inline constexpr std::chrono::milliseconds kDefaultLockPatience{3000};

// In a folder, the name is the file it stopped at; "" for the folder itself.
using Failure = base::FileFailure;
using FileOperation = base::FileOperation;

// Creates a new, empty scratch file for `target` under a name not taken, giving its name and
// descriptor. A name already taken, by a file or a link, is somebody's: another is tried.
SysResult create_scratch_file(FileSystem& fs, std::string_view target, std::string& name);

// Whether the caller holds the lock under which every live scratch file of that form is
// written (the event file's, the folder's), or each scratch file's own lock must tell.
enum class Leftovers { under_our_lock, each_locked };

// Removes the scratch files in `directory` whose names `ours` accepts and that are provably
// a stopped run's: the user's, plain files with one name, that no live run holds (a
// replacement holds its scratch file's lock while it writes). Best effort: what cannot be
// looked at stays, and nothing is read.
void clear_leftovers(FileSystem& fs, std::string_view directory,
                     const std::function<bool(std::string_view name)>& ours, Leftovers held);
// The same among `names`, the directory's names as listed; those removed leave the list.
void clear_leftovers(FileSystem& fs, std::string_view directory, std::vector<std::string>& names,
                     const std::function<bool(std::string_view name)>& ours, Leftovers held);

// One file's new bytes on their way to its name.
class Replacement {
 public:
  Replacement(FileSystem& fs, std::string path) : fs_(&fs), path_(std::move(path)) {}
  ~Replacement();  // a scratch file not put in place is removed
  Replacement(Replacement&& other) noexcept;
  Replacement& operator=(Replacement&&) = delete;
  Replacement(const Replacement&) = delete;

  const std::string& path() const { return path_; }
  // Makes the scratch file, locked, with the mode and owner of `like` (the file it
  // replaces), or a new file's mode when `like` is null.
  std::optional<Failure> create(const FileStatus* like);
  // Appends bytes; a write the system cuts short without a reason is "No space left".
  std::optional<Failure> write(std::span<const std::uint8_t> bytes);
  // Starts the writeback of what was written; the sync then waits less.
  void start_writeback();
  // Syncs the scratch file, renames it over the name while it is still locked, and closes
  // it. The folder's sync is the caller's, once after its last rename.
  std::optional<Failure> put_in_place();

 private:
  void discard();

  FileSystem* fs_;
  std::string path_;
  std::string scratch_;
  int descriptor_ = -1;
  std::int64_t written_ = 0;
};

}  // namespace eventfile
