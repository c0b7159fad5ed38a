#include "eventfile/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace eventfile {

namespace {

static_assert(AT_FDCWD == -100, "the default directory_ value stands for AT_FDCWD");

// Repeats `call` while a signal interrupts it; a failure becomes its errno.
template <typename Call>
SysResult retrying(Call call) {
  for (;;) {
    const auto value = call();
    if (value >= 0) return SysResult::success(static_cast<std::int64_t>(value));
    if (errno != EINTR) return SysResult::failure(errno);
  }
}

// A name holding a NUL byte cannot reach the kernel intact.
bool usable(std::string_view name) { return name.find('\0') == std::string_view::npos; }

void describe(const struct stat& st, FileStatus& status) {
  status.size = static_cast<std::int64_t>(st.st_size);
  status.regular = S_ISREG(st.st_mode);
  status.directory = S_ISDIR(st.st_mode);
  status.symlink = S_ISLNK(st.st_mode);
  status.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  status.owner = static_cast<std::uint32_t>(st.st_uid);
  status.group = static_cast<std::uint32_t>(st.st_gid);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.modified_ns =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  status.inode = static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace

PosixFileSystem::PosixFileSystem(const std::string& directory, NoReplaceRename no_replace)
    : no_replace_(no_replace) {
  const SysResult opened =
      retrying([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (!opened.ok()) throw std::runtime_error("cannot open directory " + directory);
  directory_ = static_cast<int>(opened.value);
  owns_directory_ = true;
}

PosixFileSystem::~PosixFileSystem() {
  if (owns_directory_) ::close(directory_);
}

SysResult PosixFileSystem::open(std::string_view name, OpenRequest request) {
  if (!usable(name)) return SysResult::failure(EINVAL);
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (request.access) {
    case Access::read_write:
      flags |= O_RDWR;
      break;
    case Access::write_only:
      flags |= O_WRONLY;
      break;
    case Access::read_only:
      flags |= O_RDONLY;
      break;
  }
  if (request.create) flags |= O_CREAT;
  if (request.exclusive) flags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  if (request.no_follow) flags |= O_NOFOLLOW;
  const std::string path(name);
  const mode_t mode = request.exclusive ? 0600 : 0666;
  return retrying([&] { return ::openat(directory_, path.c_str(), flags, mode); });
}

SysResult PosixFileSystem::status(int descriptor, FileStatus& status) {
  struct stat st {};
  const SysResult result = retrying([&] { return ::fstat(descriptor, &st); });
  if (result.ok()) describe(st, status);
  return result;
}

SysResult PosixFileSystem::link_status(std::string_view name, FileStatus& status) {
  if (!usable(name)) return SysResult::failure(EINVAL);
  const std::string path(name);
  struct stat st {};
  const SysResult result =
      retrying([&] { return ::fstatat(directory_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW); });
  if (result.ok()) describe(st, status);
  return result;
}

SysResult PosixFileSystem::read_link(std::string_view name, FileStatus& link, std::string& target) {
  if (!usable(name)) return SysResult::failure(EINVAL);
  const std::string path(name);
  // A descriptor of the name itself: the owner and the text then come from the same link.
  const SysResult opened =
      retrying([&] { return ::openat(directory_, path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (!opened.ok()) return opened;
  const int descriptor = static_cast<int>(opened.value);
  struct stat st {};
  SysResult result = retrying([&] { return ::fstatat(descriptor, "", &st, AT_EMPTY_PATH); });
  target.clear();
  if (result.ok()) {
    describe(st, link);
    if (link.symlink) {
      std::string buffer(4096, '\0');
      result = retrying([&] { return ::readlinkat(descriptor, "", buffer.data(), buffer.size()); });
      if (result.ok() && static_cast<std::size_t>(result.value) >= buffer.size()) {
        result = SysResult::failure(ENAMETOOLONG);
      }
      if (result.ok()) target.assign(buffer.data(), static_cast<std::size_t>(result.value));
    }
  }
  ::close(descriptor);
  return result;
}

SysResult PosixFileSystem::list_directory(std::string_view directory,
                                          std::vector<std::string>& names) {
  if (!usable(directory)) return SysResult::failure(EINVAL);
  const std::string path = directory.empty() ? std::string(".") : std::string(directory);
  const SysResult opened = retrying(
      [&] { return ::openat(directory_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (!opened.ok()) return opened;
  DIR* listing = ::fdopendir(static_cast<int>(opened.value));
  if (listing == nullptr) {
    const int error = errno;
    ::close(static_cast<int>(opened.value));
    return SysResult::failure(error);
  }
  names.clear();
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entry_name(entry->d_name);
    if (entry_name != "." && entry_name != "..") names.emplace_back(entry_name);
  }
  const int error = errno;
  ::closedir(listing);
  return error == 0 ? SysResult::success() : SysResult::failure(error);
}

SysResult PosixFileSystem::lock(int descriptor, std::chrono::milliseconds patience) {
  // Polled rather than blocking, so that the wait has an end and no signal is needed for it.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const SysResult locked = retrying([&] { return ::flock(descriptor, LOCK_EX | LOCK_NB); });
    if (locked.error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      return locked;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SysResult PosixFileSystem::read_at(int descriptor, std::span<std::uint8_t> buffer,
                                   std::int64_t offset) {
  return retrying([&] { return ::pread(descriptor, buffer.data(), buffer.size(), offset); });
}

SysResult PosixFileSystem::write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                    std::int64_t offset) {
  // A short write is continued, so that the refusal behind it says why: EFBIG at a file-size
  // limit, ENOSPC on a full disk. Callers give up a file whose write failed, so the bytes
  // written before the refusal need no count.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const SysResult put = retrying([&] {
      return ::pwrite(descriptor, bytes.data() + done, bytes.size() - done,
                      offset + static_cast<std::int64_t>(done));
    });
    if (!put.ok()) return put;
    if (put.value == 0) break;
    done += static_cast<std::size_t>(put.value);
  }
  return SysResult::success(static_cast<std::int64_t>(done));
}

SysResult PosixFileSystem::sync(int descriptor) {
  return retrying([&] { return ::fsync(descriptor); });
}

SysResult PosixFileSystem::start_writeback(int descriptor) {
  return retrying([&] { return ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE); });
}

SysResult PosixFileSystem::make_directory(std::string_view name, std::uint32_t mode) {
  if (!usable(name)) return SysResult::failure(EINVAL);
  const std::string path(name);
  return retrying([&] { return ::mkdirat(directory_, path.c_str(), static_cast<mode_t>(mode)); });
}

SysResult PosixFileSystem::close(int descriptor) {
  // On Linux the descriptor is released even when close reports EINTR; repeating it could
  // close a descriptor that another open has just been given.
  if (::close(descriptor) == 0 || errno == EINTR) return SysResult::success();
  return SysResult::failure(errno);
}

SysResult PosixFileSystem::remove(std::string_view name) {
  if (!usable(name)) return SysResult::failure(EINVAL);
  const std::string path(name);
  return retrying([&] { return ::unlinkat(directory_, path.c_str(), 0); });
}

SysResult PosixFileSystem::rename(std::string_view from, std::string_view to, bool replace) {
  if (!usable(from) || !usable(to)) return SysResult::failure(EINVAL);
  const std::string old_path(from);
  const std::string new_path(to);
  if (replace) {
    return retrying(
        [&] { return ::renameat(directory_, old_path.c_str(), directory_, new_path.c_str()); });
  }
  if (no_replace_ == NoReplaceRename::kernel) {
    const SysResult result = retrying([&] {
      return ::renameat2(directory_, old_path.c_str(), directory_, new_path.c_str(),
                         RENAME_NOREPLACE);
    });
    // EINVAL: a file system without the flag; ENOSYS: a kernel without the call.
    if (result.error != EINVAL && result.error != ENOSYS) return result;
  }
  // A file system without no-replace renames: look first, then rename.
  struct stat st {};
  if (::fstatat(directory_, new_path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    return SysResult::failure(EEXIST);
  }
  return retrying(
      [&] { return ::renameat(directory_, old_path.c_str(), directory_, new_path.c_str()); });
}

SysResult PosixFileSystem::sync_directory(std::string_view directory) {
  if (!usable(directory)) return SysResult::failure(EINVAL);
  if (directory.empty() && owns_directory_) return sync(directory_);
  const std::string path = directory.empty() ? std::string(".") : std::string(directory);
  const SysResult opened = retrying(
      [&] { return ::openat(directory_, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (!opened.ok()) return opened;
  const int descriptor = static_cast<int>(opened.value);
  const SysResult synced = sync(descriptor);
  const SysResult closed = close(descriptor);
  return synced.ok() ? closed : synced;
}

SysResult PosixFileSystem::set_owner_and_mode(int descriptor, const FileStatus& like) {
  const auto owner = static_cast<uid_t>(like.owner);
  const auto group = static_cast<gid_t>(like.group);
  // EPERM: only root gives a file away; EINVAL: an id this user namespace cannot map.
  const auto not_permitted = [](const SysResult& r) {
    return r.error == EPERM || r.error == EINVAL;
  };
  // The owner first, as a change of owner clears the set-id bits that the mode then restores.
  SysResult owned = retrying([&] { return ::fchown(descriptor, owner, group); });
  if (not_permitted(owned)) {
    // A member of the file's group may still keep the group, and so the group's access.
    owned = retrying([&] { return ::fchown(descriptor, static_cast<uid_t>(-1), group); });
  }
  if (!owned.ok() && !not_permitted(owned)) return owned;
  return retrying([&] { return ::fchmod(descriptor, static_cast<mode_t>(like.mode & 07777)); });
}

std::uint32_t PosixFileSystem::user_id() { return static_cast<std::uint32_t>(::geteuid()); }

std::uint32_t PosixFileSystem::private_group_id() {
  // A user's own group, as a umask of 002 leaves folders writable by it: private only while
  // its entry names no member but the user.
  const gid_t group = ::getegid();
  const struct group* entry = ::getgrgid(group);
  if (entry == nullptr) return kNoPrivateGroup;
  const struct passwd* user = ::getpwuid(::geteuid());
  for (char* const* member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (user == nullptr || std::string_view(*member) != user->pw_name) return kNoPrivateGroup;
  }
  return static_cast<std::uint32_t>(group);
}

std::unique_ptr<FileSystem> PosixFileSystem::in_folder(int descriptor, std::string_view,
                                                       int& error) {
  const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = errno;
    return nullptr;
  }
  auto inside = std::make_unique<PosixFileSystem>();
  inside->directory_ = copy;
  inside->owns_directory_ = true;
  inside->no_replace_ = no_replace_;
  return inside;
}

std::uint32_t PosixFileSystem::new_file_mode() {
  // The umask can only be read by setting it.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~static_cast<std::uint32_t>(mask);
}

}  // namespace eventfile
