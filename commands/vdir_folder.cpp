/*
 * Gives an export sole use of one folder, in which it lists, reads, replaces and removes files by
 * name. Opening resolves and checks the links at the end of the path, makes the folder if needed
 * and locks it. Later calls work through the descriptor kept from then on, so they stay in that
 * folder even if its path is renamed. New content is written to a scratch file and renamed over
 * the old name; sync() must follow to put the renames and removals on disk. Failures come back as
 * text that names the step.
 */
#include "commands/vdir_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace commands {

namespace {

// Eight links are followed; if the path is still a link after that, it is refused with ELOOP.
constexpr int kMostLinks = 8;
constexpr int kMostScratchNames = 100;  // scratch files of killed exports passed over
constexpr int kLockTries = 100;         // 5 s in all: a timer's export is soon done
constexpr useconds_t kLockPauseMicroseconds = 50'000;

// Takes the error as a value because callers often have to close or unlink first, which can
// overwrite errno. ENOSPC while writing gives "No space left on device (writing)".
std::string failure(int error, std::string_view step) {
  return std::string(std::strerror(error)).append(" (").append(step).append(")");
}

// "cal" gives ".", "/cal" gives "/" and "/a/cal" gives "/a".
std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder's path with its symlinks followed, each checked; nullopt with `error` set.
std::optional<std::string> resolved(std::string path, std::string& error) {
  // "link/" would have the link followed unchecked, by lstat and open alike.
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  for (int hops = 0;; ++hops) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) {
      // A missing name is no error here, since open() goes on to make it. That holds for the
      // target of a dangling link too.
      if (errno == ENOENT) return path;
      error = failure(errno, "looking at it");
      return std::nullopt;
    }
    if (!S_ISLNK(status.st_mode)) return path;
    // Another user's link could lead the export into any folder this user may write.
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
      error = "a symlink of another user, not followed";
      return std::nullopt;
    }
    if (hops == kMostLinks) {
      error = failure(ELOOP, "following its link");
      return std::nullopt;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
    if (got <= 0) {
      // An empty target leaves errno unset, so ENOENT stands in for it.
      error = failure(got < 0 ? errno : ENOENT, "following its link");
      return std::nullopt;
    }
    // readlink writes no terminating zero, so its return value is the only sign of where the
    // target ends.
    target.resize(static_cast<std::size_t>(got));
    // A relative target counts from the link's own folder: "/a/cal" pointing to "b" becomes
    // "/a/b". The result goes round again, as it may be a link itself.
    path = target.front() == '/' ? target : directory_of(path) + "/" + target;
  }
}

VdirFolder::Entry entry_of(const std::string& name, const struct stat& status) {
  VdirFolder::Entry e{name};
  e.regular = S_ISREG(status.st_mode);
  e.links = status.st_nlink;
  e.size = static_cast<std::uint64_t>(status.st_size);
  // Widened before the multiplication, so that a narrower time_t could not overflow.
  e.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
  e.inode = status.st_ino;
  return e;
}

}  // namespace

std::optional<VdirFolder> VdirFolder::open(const std::string& path, std::string& error) {
  const auto real = resolved(path, error);
  if (!real) return std::nullopt;
  // Making the folder without looking first leaves no gap in which another process could make it.
  // EEXIST covers any kind of entry; O_DIRECTORY below then refuses one that is not a folder.
  if (::mkdir(real->c_str(), 0700) == 0) {
    // The new folder's name must be on disk before the files in it count for anything.
    const int parent = ::open(directory_of(*real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = parent >= 0 && ::fsync(parent) == 0;
    // Saved before close can change it. If the parent could not be opened, fsync was not tried and
    // this is the error of open.
    const int sync_error = errno;
    if (parent >= 0) ::close(parent);
    if (!synced) {
      error = failure(sync_error, "syncing the folder it is in");
      return std::nullopt;
    }
  } else if (errno != EEXIST) {
    error = failure(errno, "making it");
    return std::nullopt;
  }
  // O_NOFOLLOW: the name was checked above and must not become a link in between.
  const int descriptor = ::open(real->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) {
    error = failure(errno, "opening it");
    return std::nullopt;
  }
  // Two exports into one folder take turns, so neither removes what the other just wrote.
  for (int tries = 0; ::flock(descriptor, LOCK_EX | LOCK_NB) != 0; ++tries) {
    // An interrupted call counts as a try like a held lock does; any other error ends the wait at
    // once.
    if ((errno != EWOULDBLOCK && errno != EINTR) || tries == kLockTries) {
      error = failure(errno, "locking it");
      ::close(descriptor);
      return std::nullopt;
    }
    ::usleep(kLockPauseMicroseconds);
  }
  // Keeps the path as the caller gave it, for messages; the resolved one is no longer needed.
  return VdirFolder(path, descriptor);
}

VdirFolder::VdirFolder(VdirFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(other.descriptor_) {
  // Otherwise the destructor of the moved-from object would close the descriptor and with it give
  // up the lock.
  other.descriptor_ = -1;
}

VdirFolder::~VdirFolder() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string VdirFolder::shown(const std::string& name) const {
  return path_ + (path_.ends_with('/') ? "" : "/") + name;
}

std::optional<std::vector<VdirFolder::Entry>> VdirFolder::entries(std::string& error) const {
  // fdopendir takes the descriptor over: list through a copy of our own.
  const int copy = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
  if (listing == nullptr) {
    error = failure(errno, "listing it");
    if (copy >= 0) ::close(copy);
    return std::nullopt;
  }
  std::vector<Entry> found;
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared before each call because fstatat may have set it.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status;
    // An entry that cannot be examined, such as one just deleted, is still listed, with nothing
    // but its name filled in.
    Entry e{name};
    if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      e = entry_of(name, status);
    }
    found.push_back(std::move(e));
    errno = 0;
  }
  const int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) {
    error = failure(read_error, "listing it");
    return std::nullopt;
  }
  // Sorted by name because readdir gives no dependable order.
  std::sort(found.begin(), found.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return found;
}

std::optional<VdirFolder::Entry> VdirFolder::entry(const std::string& name) const {
  struct stat status;
  if (::fstatat(descriptor_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return entry_of(name, status);
}

std::optional<std::string> VdirFolder::read(const std::string& name, std::size_t limit) const {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOFOLLOW
  // makes a symlink fail. The type is then checked on the open file itself.
  const int descriptor =
      ::openat(descriptor_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat status;
  std::optional<std::string> bytes;
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.emplace();
    char buffer[16384];
    for (;;) {
      const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      // The error test comes first, so -1 is never cast to a size. A file of exactly `limit` bytes
      // passes; one more byte gives nothing at all, not a cut text.
      if (got < 0 || bytes->size() + static_cast<std::size_t>(got) > limit) {
        bytes.reset();
        break;
      }
      if (got == 0) break;
      bytes->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(descriptor);
  return bytes;
}

std::optional<std::string> VdirFolder::replace(const std::string& name,
                                               const std::string& bytes) const {
  struct stat old;
  const bool existed = ::fstatat(descriptor_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  std::string scratch;
  int descriptor = -1;
  // O_EXCL refuses a name that exists, so a leftover is never overwritten and the next number is
  // tried.
  for (int n = 1; descriptor < 0; ++n) {
    scratch = "." + name + ".kalendro-" + std::to_string(n);
    // A new file gets 0666 less the umask, as any file written by the user's programs.
    descriptor =
        ::openat(descriptor_, scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 existed ? 0600 : 0666);
    if (descriptor < 0 && (errno != EEXIST || n == kMostScratchNames)) {
      return failure(errno, "making a file beside it");
    }
  }
  const auto give_up = [&](int error, std::string_view step) {
    ::close(descriptor);
    ::unlinkat(descriptor_, scratch.c_str(), 0);
    return failure(error, step);
  };
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t put = ::write(descriptor, bytes.data() + at, bytes.size() - at);
    if (put < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno and would otherwise repeat without end, so it counts as
    // a full disk.
    if (put <= 0) return give_up(put < 0 ? errno : ENOSPC, "writing");
    at += static_cast<std::size_t>(put);
  }
  // Sets the old file's mode exactly, as fchmod ignores the umask. Until then the scratch file is
  // open to its owner alone.
  if (existed && ::fchmod(descriptor, old.st_mode & 07777) != 0) return give_up(errno, "writing");
  // The content must be on disk before the rename, or a crash could leave the name on an
  // incomplete file.
  if (::fsync(descriptor) != 0) return give_up(errno, "writing");
  // Does not go through give_up, which would close the descriptor a second time.
  if (::close(descriptor) != 0) {
    const int error = errno;
    ::unlinkat(descriptor_, scratch.c_str(), 0);
    return failure(error, "writing");
  }
  if (::renameat(descriptor_, scratch.c_str(), descriptor_, name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(descriptor_, scratch.c_str(), 0);
    return failure(error, "putting it in place");
  }
  return std::nullopt;
}

// Without AT_REMOVEDIR a folder is refused, and a symlink is removed itself, not its target.
std::optional<std::string> VdirFolder::remove(const std::string& name) const {
  if (::unlinkat(descriptor_, name.c_str(), 0) != 0) return failure(errno, "removing it");
  return std::nullopt;
}

std::optional<std::string> VdirFolder::sync() const {
  if (::fsync(descriptor_) != 0) return failure(errno, "syncing it");
  return std::nullopt;
}

}  // namespace commands
