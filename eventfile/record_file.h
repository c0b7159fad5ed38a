// Record access to the event file and the scratch file: numbered 56-byte records from 1.
// A read past the end gives zero bytes and leaves the file alone; a write past the end
// extends the file; every read and write goes straight to the file. Every failure raises
// its run-time error; nothing is returned to report it. An open RecordFile stands in the
// list of open files, which every ending closes, and a written file is synced on closing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/open_files.h"
#include "eventfile/event_record.h"
#include "eventfile/file_system.h"

namespace eventfile {

inline constexpr std::string_view kEventFileName = "reminder.dat";
inline constexpr std::string_view kScratchFileName = "temp.dat";
// Records moved per read and per write: the fewest that make at least 256 KiB.
inline constexpr int kDefaultBlockRecords = (256 * 1024 + kRecordSize - 1) / kRecordSize;

// What the file operations work with: the platform's files, the program's list of open
// files, and how many records a block move takes at a time.
class Files {
 public:
  Files(FileSystem& fs, base::OpenFiles& open_files, int block_records = kDefaultBlockRecords);
  FileSystem& file_system() const { return fs_; }
  base::OpenFiles& open_files() const { return open_files_; }
  int block_records() const { return block_records_; }

 private:
  FileSystem& fs_;
  base::OpenFiles& open_files_;
  int block_records_;
};

class RecordFile {
 public:
  RecordFile();   // not open
  ~RecordFile();  // closes as an ending does: synced if written, failures ignored
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;

  bool is_open() const;
  int block_records() const;

 private:
  struct Handle;
  explicit RecordFile(std::unique_ptr<Handle> handle);
  // An open descriptor as a listed RecordFile; closed again if that cannot be done.
  static RecordFile adopt(Files& files, std::string_view name, int descriptor);
  Handle& handle() const;

  std::unique_ptr<Handle> handle_;

  friend RecordFile open_record_file(Files&, std::string_view);
  friend RecordFile create_scratch_file(Files&, std::string_view, const RecordFile&);
  friend int write_refusal(const RecordFile&);
  friend float record_count(const RecordFile&);
  friend std::size_t read_records(RecordFile&, std::int64_t, std::span<std::uint8_t>);
  friend void write_records(RecordFile&, std::int64_t, std::span<const std::uint8_t>);
  friend void sync_record_file(RecordFile&);
  friend void close_record_file(RecordFile&);
};

// Opens for reading and writing, else writing only, else reading only; a missing file is
// created empty and an existing one is never truncated. Anything but a regular file is
// refused ("Path/File access error") without waiting on it. A file opened for reading only
// keeps the refusal of write access, and its first write raises that refusal's error.
RecordFile open_record_file(Files& files, std::string_view name);
// The errno that refused write access when the file was opened for reading only, else 0.
int write_refusal(const RecordFile& file);
// The length in bytes divided by 56, not rounded.
float record_count(const RecordFile& file);
void read_record(RecordFile& file, float record_number, EventRecord& record);
void write_record(RecordFile& file, float record_number, const EventRecord& record);
// Makes what was written so far last and keeps the file open, for a change that is reported
// done before its file is closed; a close right after it syncs nothing more. A failure is
// raised with the file closed, so the sync is never retried.
void sync_record_file(RecordFile& file);
// Syncs a written file first; a failure there is raised, with the file closed. Closing a
// file that is not open does nothing.
void close_record_file(RecordFile& file);
void delete_file(Files& files, std::string_view name);
// Refuses to replace an existing `new_name` ("File already exists").
void rename_file(Files& files, std::string_view old_name, std::string_view new_name);

// Block access for moving many records at once. `first` is a record number (1 or more);
// bytes.size() is a whole number of records. Reads are zero-filled past the end and give
// the number of bytes that the file itself supplied.
std::size_t read_records(RecordFile& file, std::int64_t first, std::span<std::uint8_t> bytes);
void write_records(RecordFile& file, std::int64_t first, std::span<const std::uint8_t> bytes);
// The number of the last whole record: the whole part of record_count.
std::int32_t last_whole_record(const RecordFile& file);

// A new, empty scratch file under `name`: whatever had the name before (a leftover file,
// a planted symlink) is removed first and never written through. It is given the mode of
// `like` (an open file), and its owner and group where that is permitted, before it is
// returned, so that it may take `like`'s place without widening who can read it.
RecordFile create_scratch_file(Files& files, std::string_view name, const RecordFile& like);
// Renames `from` over `to` in one step, so that `to` names the old or the new file at every
// moment, then syncs the directory so that the rename itself lasts.
void replace_file(Files& files, std::string_view from, std::string_view to);

}  // namespace eventfile
