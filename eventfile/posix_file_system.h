// The real files behind the FileSystem seam: POSIX calls on the current directory, or on a
// directory given at construction (handy for tests, which need not change directory).
// A call interrupted by a signal is repeated; close is not, as the descriptor is gone.
#pragma once

#include <string>

#include "eventfile/file_system.h"

namespace eventfile {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() = default;
  // Names are taken relative to `directory`, which must exist; it is opened once here.
  explicit PosixFileSystem(const std::string& directory);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  SysResult open(std::string_view name, OpenRequest request) override;
  SysResult status(int descriptor, FileStatus& status) override;
  SysResult read_at(int descriptor, std::span<std::uint8_t> buffer, std::int64_t offset) override;
  SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                     std::int64_t offset) override;
  SysResult sync(int descriptor) override;
  SysResult close(int descriptor) override;
  SysResult remove(std::string_view name) override;
  SysResult rename(std::string_view from, std::string_view to, bool replace) override;
  SysResult sync_directory() override;
  SysResult set_owner_and_mode(int descriptor, const FileStatus& like) override;

 private:
  int directory_ = -100;  // AT_FDCWD unless a directory was given
  bool owns_directory_ = false;
};

}  // namespace eventfile
