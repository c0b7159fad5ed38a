// Record access to the event file and the scratch file: numbered 56-byte records from 1.
// A read past the end gives zero bytes and leaves the file alone; a write past the end
// extends the file; a record written is seen by the next read. Reads of single records come
// from one cached block of the open file, dropped by any write through it. Kalendro's
// changes replace the file (file_change.h) rather than write it in place, so no other
// Kalendro changes the bytes under an open file. Every failure raises
// its run-time error; nothing is returned to report it. An open RecordFile stands in the
// list of open files, which every ending closes, and a written file is synced on closing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/open_files.h"
#include "eventfile/event_record.h"
#include "eventfile/file_system.h"
#include "eventfile/replacement.h"

namespace eventfile {

inline constexpr std::string_view kEventFileName = "reminder.dat";
// Records moved per read and per write: the fewest that make at least 256 KiB.
inline constexpr int kDefaultBlockRecords = (256 * 1024 + kRecordSize - 1) / kRecordSize;

// What the file operations work with: the platform's files, the program's list of open
// files, how many records a block move takes at a time, and how long a change waits for
// the lock of another program.
class Files {
 public:
  Files(FileSystem& fs, base::OpenFiles& open_files, int block_records = kDefaultBlockRecords,
        std::chrono::milliseconds lock_patience = kDefaultLockPatience);
  FileSystem& file_system() const { return fs_; }
  base::OpenFiles& open_files() const { return open_files_; }
  int block_records() const { return block_records_; }
  std::chrono::milliseconds lock_patience() const { return lock_patience_; }

 private:
  FileSystem& fs_;
  base::OpenFiles& open_files_;
  int block_records_;
  std::chrono::milliseconds lock_patience_;
};

class RecordFile {
 public:
  RecordFile();   // not open
  ~RecordFile();  // closes as an ending does: synced if written, failures ignored
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;

  // Opens for reading and writing, else writing only, else reading only; a missing file is
  // created empty (never through a link that a change refuses) and an existing one is never
  // truncated. Anything but a regular file is
  // refused ("Path/File access error") without waiting on it. A file opened for reading only
  // keeps the refusal of write access, and its first write raises that refusal's error.
  // With `no_follow`, a symlink as the last part of the name is refused too.
  static RecordFile open(Files& files, std::string_view name, bool no_follow = false);
  // As open, but a missing file is not created: nothing is given back instead, so that a
  // reader finds out and opens in one call.
  static std::optional<RecordFile> open_if_present(Files& files, std::string_view name);
  // A new, empty scratch file beside `target` (the file it is to replace), under a name of
  // its own (links.h) created exclusively: a name already taken, by a file or a link, is
  // left alone and another is tried. It is given the mode of `like`, and its owner and group
  // where that is permitted, before it is returned, so that it may take the place of the
  // file `like` describes without widening who can read it; if that fails it is removed.
  // Its failures carry `target`'s name.
  static RecordFile create_scratch(Files& files, std::string_view target, const FileStatus& like);

  bool is_open() const;
  int block_records() const;
  const std::string& name() const;
  // The errno that refused write access when the file was opened for reading only, else 0.
  int write_refusal() const;
  // The file as it is now (its length, its identity, its names).
  FileStatus status() const;
  // Block access. `first` is a record number (1 or more). A read is zero-filled past the
  // end and gives the number of bytes that the file itself supplied; a write of fewer bytes
  // than asked is "Disk full".
  std::size_t read(std::int64_t first, std::span<std::uint8_t> bytes);
  // The same straight from the file, past the cached block: for passes that read each part
  // once, where a block's room and its zeros past the end would cost more than the read.
  std::size_t read_uncached(std::int64_t first, std::span<std::uint8_t> bytes);
  void write(std::int64_t first, std::span<const std::uint8_t> bytes);
  // Takes the exclusive lock, waiting as long as `files` allows; a lock still held by
  // another program then is "Permission denied".
  void lock(std::chrono::milliseconds patience);
  // Makes what was written so far last and keeps the file open. A failure is raised with the
  // file closed, so the sync is never retried.
  void sync();
  // Syncs a written file first; a failure there is raised, with the file closed. Closing a
  // file that is not open does nothing.
  void close();

 private:
  struct Handle;
  explicit RecordFile(std::unique_ptr<Handle> handle);
  // An open descriptor as a listed RecordFile; closed again if that cannot be done.
  static RecordFile adopt(Files& files, std::string_view name, int descriptor);
  static std::optional<RecordFile> open_as(Files& files, std::string_view name, bool no_follow,
                                           bool create_missing);
  Handle& handle() const;

  std::unique_ptr<Handle> handle_;
};

// The operations of the record-access layer, as the screens and the changes use them.
// Record numbers are whole numbers from 1; 0 and below are "Bad record number".
inline RecordFile open_record_file(Files& files, std::string_view name) {
  return RecordFile::open(files, name);
}
void read_record(RecordFile& file, std::int64_t record_number, EventRecord& record);
inline void close_record_file(RecordFile& file) { file.close(); }
// The number of the last whole record: the length divided by 56, rounded down.
std::int64_t last_whole_record(const RecordFile& file);

}  // namespace eventfile
