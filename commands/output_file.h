// A file written whole or not at all, for `export --output`: the bytes go into a new file
// beside it (".NAME.kalendro-N", created exclusively), which is synced, given the old
// file's mode (or 0666 less the umask for a new one), renamed over the name and made
// durable by a sync of the directory. Until then the old file is untouched, and a write
// given up on the way removes its new file. Symlinks are followed as the event file's are:
// only the user's and root's, so the target is replaced and the link stays a link. A name
// that is no plain file (a FIFO, a device, /dev/stdout and whatever it leads to) is refused:
// it cannot be replaced. Failures are not thrown: they are kept for the caller to report.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "eventfile/file_system.h"

namespace commands {

class OutputFile {
 public:
  OutputFile(eventfile::FileSystem& fs, std::string_view name);
  ~OutputFile();  // without commit(): the new file is removed, the old one left as it was
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once anything has failed; later calls then do nothing.
  bool write(std::span<const std::uint8_t> bytes);
  bool commit();
  // The first failure in words, with what was being done then ("" if none).
  std::string error_text() const;

 private:
  static constexpr int kNotRegular = -1;  // not errnos
  static constexpr int kForeignLink = -2;
  bool fail(const eventfile::SysResult& result, std::string_view step);
  void discard();

  eventfile::FileSystem& fs_;
  std::string path_;       // the name with its symlinks followed
  std::string directory_;  // path_'s directory, "" for the seam's own
  std::string new_path_;   // the file written; path_ itself when written in place
  int descriptor_ = -1;
  std::int64_t written_ = 0;
  bool existed_ = false;
  eventfile::FileStatus old_status_;
  int error_ = 0;
  std::string step_;
  bool done_ = false;
};

}  // namespace commands
