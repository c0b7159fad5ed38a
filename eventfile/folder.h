// A folder whose files Kalendro replaces one by one: the calendar folder of the export and of
// sync. It is opened once (made with its missing parents, 0700, when missing), must be the
// user's and closed to others' writes, and is locked (flock, exclusive, with the event
// file's patience) while the object lives; scratch files that a killed run left in it are
// removed then. Names are bare names in the folder, looked up in the folder that was opened
// and checked, whatever becomes of its path. A replaced file is written and its
// writeback started at once, but synced and renamed into place in batches, so that the
// disk's waits overlap; every staged file is in place before any file is removed, and
// commit() ends with the one folder sync that makes the renames and removals last. A file
// is always whole or absent, old or new. Failures are returned, with what was being done.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eventfile/file_system.h"
#include "eventfile/replacement.h"

namespace eventfile {

// Makes the folders of `path` that are missing, outermost first, each 0700 and made durable
// in its parent; `created` gets their names. `path` has its links followed already.
std::optional<Failure> make_missing_folders(FileSystem& fs, std::string_view path,
                                            std::vector<std::string>& created);

// Why the folder described cannot be trusted with the user's files, or 0: another user's
// (root's only with `root_may_own`), or one that others may write in and not sticky
// (with `sticky_may_share`) or at all. Write rights of the user's private group (`group`,
// FileSystem::private_group_id) are the user's own.
int folder_refusal(const FileStatus& folder, std::uint32_t user, std::uint32_t group,
                   bool root_may_own, bool sticky_may_share);

class Folder {
 public:
  struct Entry {
    std::string name;
    bool regular = false;  // a plain file, not a symlink, directory or other
    std::uint64_t links = 0;
    std::uint32_t owner = 0;
    // What tells a file changed without reading it (a sync compares them between runs).
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::uint64_t inode = 0;
  };

  // Opens `path` (relative to fs's directory), making it when missing; nullopt with
  // `failure` set when it cannot. `created` gets the folders made.
  static std::optional<Folder> open(FileSystem& fs, std::string_view path, Failure& failure,
                                    std::vector<std::string>& created,
                                    std::chrono::milliseconds patience = kDefaultLockPatience);
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&&) = delete;
  ~Folder();  // staged files not yet in place are removed; the lock is let go

  // Every entry but "." and "..", sorted by name; before any change, as the folder was
  // found when it was opened and locked.
  std::optional<Failure> entries(std::vector<Entry>& found) const;
  // The entry of that name, or nullopt when there is none.
  std::optional<Entry> entry(std::string_view name) const;
  // The bytes of a plain file of at most `limit` bytes; nullopt for anything else.
  std::optional<std::string> read(std::string_view name, std::size_t limit) const;
  // Writes the file's new contents now; in place by the next remove() or commit().
  std::optional<Failure> replace(std::string_view name, std::span<const std::uint8_t> bytes);
  std::optional<Failure> replace(std::string_view name, std::string_view bytes);
  // Puts every staged file in place first, then removes the name.
  std::optional<Failure> remove(std::string_view name);
  // Every staged file in place, then the folder synced once.
  std::optional<Failure> commit();

 private:
  Folder(FileSystem& fs, int descriptor) : fs_(&fs), descriptor_(descriptor) {}
  std::optional<Failure> put_staged_in_place();

  FileSystem* fs_;
  int descriptor_ = -1;                 // the folder, open and locked
  std::unique_ptr<FileSystem> inside_;  // its names, relative to that descriptor
  std::vector<Replacement> staged_;     // written, not yet synced and renamed
  // The names found on opening, until entries() takes them or a change makes them stale.
  mutable std::vector<std::string> listed_;
};

}  // namespace eventfile
