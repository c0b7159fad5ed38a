// The narrow seam between the event file code and the operating system's files.
// Every call answers with a SysResult: a value (a descriptor, a byte count, a size) or the
// errno of the refusal, never both, and never an exception. Names are relative to the
// seam's directory. Implementations retry calls interrupted by a signal themselves.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eventfile {

struct SysResult {
  std::int64_t value = 0;
  int error = 0;  // an errno; 0 when the call succeeded
  bool ok() const { return error == 0; }
  static SysResult success(std::int64_t v = 0) { return {v, 0}; }
  static SysResult failure(int e) { return {-1, e}; }
};

enum class Access { read_write, write_only, read_only };

struct OpenRequest {
  Access access = Access::read_write;
  bool create = false;  // create the file (empty) when it is missing
  // Fail if the name exists at all, and never follow a symlink. The new file starts readable
  // by its owner only, so that nobody else can hold it open before it is given its own mode.
  bool exclusive = false;
  // Refuse a symlink as the last part of the name (ELOOP), as a name already resolved must
  // not be swapped for a link between the look and the open.
  bool no_follow = false;
};

struct FileStatus {
  std::int64_t size = 0;
  bool regular = false;  // a plain file, not a directory, FIFO, device or socket
  bool directory = false;
  std::uint32_t mode = 0;   // the permission, set-id and sticky bits (07777)
  std::uint32_t owner = 0;  // the owning user and group ids
  std::uint32_t group = 0;
  bool symlink = false;      // only from link_status, read_link: the name itself is a symlink
  std::uint64_t links = 0;   // the number of names (hard links) of the file
  std::uint64_t device = 0;  // device and inode together tell one file from another
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;  // the content's last change, in nanoseconds since 1970
  bool same_file(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens without blocking, whatever the name turns out to be (a FIFO, a device).
  // The result's value is the descriptor.
  virtual SysResult open(std::string_view name, OpenRequest request) = 0;
  virtual SysResult status(int descriptor, FileStatus& status) = 0;
  // The status of the name itself: a symlink is described, not followed.
  virtual SysResult link_status(std::string_view name, FileStatus& status) = 0;
  // The status of the name itself and, when it is a symlink, the text it holds as it stands
  // (a relative target is relative to the link's directory), both from one look at the
  // name, so that a link swapped in between cannot pair one link's owner with another's
  // target. `target` is empty for a name that is no symlink.
  virtual SysResult read_link(std::string_view name, FileStatus& link, std::string& target) = 0;
  // The names in `directory` ("" for the seam's own), "." and ".." left out, in no order.
  virtual SysResult list_directory(std::string_view directory, std::vector<std::string>& names) = 0;
  // An exclusive advisory lock (flock) on the open file, released when the descriptor is
  // closed. While another open file holds it, tries again for up to `patience`, then
  // answers EWOULDBLOCK.
  virtual SysResult lock(int descriptor, std::chrono::milliseconds patience) = 0;
  // Reads at most buffer.size() bytes at offset; a value of 0 means the end of the file.
  virtual SysResult read_at(int descriptor, std::span<std::uint8_t> buffer,
                            std::int64_t offset) = 0;
  // Writes at offset; the value may be less than bytes.size() (a short write, when nothing
  // more fits and the system gave no reason).
  virtual SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                             std::int64_t offset) = 0;
  virtual SysResult sync(int descriptor) = 0;
  // Starts writing the file's data to the disk without waiting for it, so that the syncs of
  // many files that follow overlap their waits. Makes nothing durable by itself.
  virtual SysResult start_writeback(int descriptor) = 0;
  // The descriptor is released whatever the result.
  virtual SysResult close(int descriptor) = 0;
  virtual SysResult remove(std::string_view name) = 0;
  // Without `replace`, an existing `to` is refused with EEXIST; with it, `to` is replaced in
  // one step, so that either the old or the new file carries the name at every moment.
  virtual SysResult rename(std::string_view from, std::string_view to, bool replace) = 0;
  // Makes a folder with `mode` (less the umask); an existing name is EEXIST.
  virtual SysResult make_directory(std::string_view name, std::uint32_t mode) = 0;
  // Makes the entries (a rename, a new file) of `directory` durable: a directory name, or ""
  // for the seam's own directory.
  virtual SysResult sync_directory(std::string_view directory) = 0;
  // Gives the open file the mode of `like`, and its owner and group as far as the caller may
  // give them away: a change of owner that is not permitted is no failure.
  virtual SysResult set_owner_and_mode(int descriptor, const FileStatus& like) = 0;
  // The user whose rights the calls have (the effective user id).
  virtual std::uint32_t user_id() = 0;
  // The user's private group (the effective group id, when it lists no other member), or
  // kNoPrivateGroup: a folder writable by that group is writable by the user alone.
  static constexpr std::uint32_t kNoPrivateGroup = 0xFFFFFFFFu;
  virtual std::uint32_t private_group_id() = 0;
  // The mode a plain open gives a new file: 0666 less the umask.
  virtual std::uint32_t new_file_mode() = 0;
  // A seam whose names are relative to the open folder `descriptor` (opened from `name`),
  // which the seam holds a descriptor of its own of: renames and removals then stay in the
  // folder that was checked, whatever becomes of its path. Null with `error` set when it
  // cannot be had. This one goes through this seam with `name/` put in front of each name,
  // so that a double sees every call; the real files hold the folder itself.
  virtual std::unique_ptr<FileSystem> in_folder(int descriptor, std::string_view name, int& error);
};

// Passes every call on to another FileSystem, so that a double or a decorator overrides only
// the calls it changes and forwards the rest unchanged.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  // A copy would wrap the original's target, not the original: wrap it by reference instead.
  FileSystemWrapper(const FileSystemWrapper&) = delete;
  FileSystemWrapper& operator=(const FileSystemWrapper&) = delete;
  FileSystem& target() const { return target_; }

  SysResult open(std::string_view name, OpenRequest request) override {
    return target_.open(name, request);
  }
  SysResult status(int descriptor, FileStatus& status) override {
    return target_.status(descriptor, status);
  }
  SysResult link_status(std::string_view name, FileStatus& status) override {
    return target_.link_status(name, status);
  }
  SysResult read_link(std::string_view name, FileStatus& link, std::string& target) override {
    return target_.read_link(name, link, target);
  }
  SysResult list_directory(std::string_view directory, std::vector<std::string>& names) override {
    return target_.list_directory(directory, names);
  }
  SysResult lock(int descriptor, std::chrono::milliseconds patience) override {
    return target_.lock(descriptor, patience);
  }
  SysResult read_at(int descriptor, std::span<std::uint8_t> buffer, std::int64_t offset) override {
    return target_.read_at(descriptor, buffer, offset);
  }
  SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                     std::int64_t offset) override {
    return target_.write_at(descriptor, bytes, offset);
  }
  SysResult sync(int descriptor) override { return target_.sync(descriptor); }
  SysResult start_writeback(int descriptor) override { return target_.start_writeback(descriptor); }
  SysResult close(int descriptor) override { return target_.close(descriptor); }
  SysResult remove(std::string_view name) override { return target_.remove(name); }
  SysResult rename(std::string_view from, std::string_view to, bool replace) override {
    return target_.rename(from, to, replace);
  }
  SysResult make_directory(std::string_view name, std::uint32_t mode) override {
    return target_.make_directory(name, mode);
  }
  SysResult sync_directory(std::string_view directory) override {
    return target_.sync_directory(directory);
  }
  SysResult set_owner_and_mode(int descriptor, const FileStatus& like) override {
    return target_.set_owner_and_mode(descriptor, like);
  }
  std::uint32_t user_id() override { return target_.user_id(); }
  std::uint32_t private_group_id() override { return target_.private_group_id(); }
  std::uint32_t new_file_mode() override { return target_.new_file_mode(); }

 private:
  FileSystem& target_;
};

}  // namespace eventfile
