// One change of the event file, made whole or not at all, and one writer at a time.
// A change locks the file (flock), makes sure that the locked file still carries the name,
// streams the complete new contents into a scratch file of its own beside it (a new hidden
// name, ".reminder.dat.XXXXXX", created exclusively), syncs that, renames it over the file
// and syncs the directory; only then is the lock let go. Until the rename the file is
// untouched, and a change given up on the way removes its scratch file. No other file is
// ever removed or written, but the user's own scratch files that a stopped change left:
// the lock tells that nobody holds them.
// A symlink owned by the user or by root is followed: its target is changed and the link
// stays a link. Any other symlink, and a file with more than one hard link (a new file
// would split the names), is refused with "Path/File access error" before anything is
// written. Readers need no lock: they see the old file or the new one.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eventfile/record_file.h"

namespace eventfile {

class FileChange {
 public:
  FileChange(Files& files, std::string_view name);
  ~FileChange();
  FileChange(const FileChange&) = delete;
  FileChange& operator=(const FileChange&) = delete;

  // The locked file as it is, for reading.
  RecordFile& old_file() { return old_; }
  std::int64_t old_length() const { return old_length_; }
  // Appends bytes to the new contents.
  void append(std::span<const std::uint8_t> bytes);
  // Appends the old file's bytes from `from` (a multiple of 56) up to `to`, zeros where they
  // lie past its end.
  void copy(std::int64_t from, std::int64_t to);
  // Puts the new contents in the file's place and makes that last.
  void commit();

 private:
  void write_pending(bool all);

  Files& files_;
  std::string path_;       // the file changed: the name, or where its symlinks lead
  std::string directory_;  // path_'s directory, "" for the seam's own
  RecordFile old_;
  std::int64_t old_length_ = 0;
  RecordFile scratch_;
  std::string scratch_path_;
  bool scratch_made_ = false;
  std::vector<std::uint8_t> pending_;  // new bytes not yet written
  std::vector<std::uint8_t> block_;    // old bytes being copied
  std::int64_t written_ = 0;           // new bytes written so far
  bool renamed_ = false;
};

}  // namespace eventfile
