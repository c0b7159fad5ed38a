// A file written whole or not at all, for `export --output`, through the one replacement of
// eventfile/replacement.h: the bytes go into a scratch file beside it, which takes the old
// file's mode (or 0666 less the umask for a new one), is synced, renamed over the name and
// made durable by a sync of its folder. Until then the old file is untouched, and a write
// given up on the way removes its scratch file. Symlinks are followed in every part of the
// name only when they are the user's or root's, so the target is replaced and a link stays a
// link. Missing folders on the way are made (0700); an existing folder of another user, or
// one that others may write in (but a sticky one, as /tmp), is refused, and so is a name
// that is no plain file (a FIFO, a device, /dev/stdout and whatever it leads to). Failures
// are not thrown: they are kept for the caller to report.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eventfile/file_system.h"
#include "eventfile/replacement.h"

namespace commands {

class OutputFile {
 public:
  OutputFile(eventfile::FileSystem& fs, std::string_view name);
  // Without commit(): the scratch file is removed, the old one left as it was.
  ~OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False once anything has failed; later calls then do nothing.
  bool write(std::span<const std::uint8_t> bytes);
  bool commit();
  // The first failure, with what was being done then; its name is the caller's.
  const std::optional<eventfile::Failure>& failure() const { return failure_; }
  // The folders made for the file, outermost first.
  const std::vector<std::string>& created() const { return created_; }

 private:
  bool fail(eventfile::Failure failure);

  eventfile::FileSystem& fs_;
  std::string directory_;  // the folder of the name with its links followed
  std::optional<eventfile::Replacement> replacement_;
  std::vector<std::string> created_;
  std::optional<eventfile::Failure> failure_;
};

}  // namespace commands
