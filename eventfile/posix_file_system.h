// The real files behind the FileSystem seam: POSIX calls on the current directory, or on a
// directory given at construction (handy for tests, which need not change directory).
// A call interrupted by a signal is repeated; close is not, as the descriptor is gone.
#pragma once

#include <string>

#include "eventfile/file_system.h"

namespace eventfile {

class PosixFileSystem : public FileSystem {
 public:
  // How a rename that must not replace is made. The kernel's own no-replace rename is the
  // safe one; where it is missing (an old kernel, some file systems) the name is looked up
  // first, which leaves a moment in which another program could create it.
  enum class NoReplaceRename { kernel, look_first };

  PosixFileSystem() = default;
  // Names are taken relative to `directory`, which must exist; it is opened once here.
  explicit PosixFileSystem(const std::string& directory,
                           NoReplaceRename no_replace = NoReplaceRename::kernel);
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  SysResult open(std::string_view name, OpenRequest request) override;
  SysResult status(int descriptor, FileStatus& status) override;
  SysResult link_status(std::string_view name, FileStatus& status) override;
  SysResult read_link(std::string_view name, FileStatus& link, std::string& target) override;
  SysResult list_directory(std::string_view directory, std::vector<std::string>& names) override;
  SysResult lock(int descriptor, std::chrono::milliseconds patience) override;
  SysResult read_at(int descriptor, std::span<std::uint8_t> buffer, std::int64_t offset) override;
  SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                     std::int64_t offset) override;
  SysResult sync(int descriptor) override;
  SysResult start_writeback(int descriptor) override;
  SysResult close(int descriptor) override;
  SysResult remove(std::string_view name) override;
  SysResult rename(std::string_view from, std::string_view to, bool replace) override;
  SysResult make_directory(std::string_view name, std::uint32_t mode) override;
  SysResult sync_directory(std::string_view directory) override;
  SysResult set_owner_and_mode(int descriptor, const FileStatus& like) override;
  std::uint32_t user_id() override;
  std::uint32_t private_group_id() override;
  std::uint32_t new_file_mode() override;
  // A seam of its own on a copy of the folder's descriptor.
  std::unique_ptr<FileSystem> in_folder(int descriptor, std::string_view name, int& error) override;

 private:
  int directory_ = -100;  // AT_FDCWD unless a directory was given
  bool owns_directory_ = false;
  NoReplaceRename no_replace_ = NoReplaceRename::kernel;
};

}  // namespace eventfile
