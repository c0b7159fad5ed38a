#include "commands/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace commands {

namespace {

using eventfile::FileStatus;
using eventfile::SysResult;

constexpr int kMostLinks = 8;
constexpr int kMostNames = 100;  // leftover new files of killed exports skipped before giving up

std::string directory_of(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string beside(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return std::string(directory).append(directory.back() == '/' ? "" : "/").append(name);
}

// The mode a plain open would give a new file. The umask can only be read by setting it.
std::uint32_t new_file_mode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~static_cast<std::uint32_t>(mask);
}

}  // namespace

OutputFile::OutputFile(eventfile::FileSystem& fs, std::string_view name) : fs_(fs), path_(name) {
  for (int hops = 0;; ++hops) {
    // Only a plain file can be replaced; /dev/stdout and the like lead to whatever the
    // descriptor is (a pipe, a terminal, or a file shared with other output).
    if (path_.starts_with("/dev/") || path_.starts_with("/proc/")) {
      fail(SysResult::failure(kNotRegular), "");
      return;
    }
    FileStatus status;
    std::string target;
    // One look gives the link's owner and its text: a link swapped in between is not followed.
    const SysResult looked = fs_.read_link(path_, status, target);
    if (looked.error == ENOENT) break;
    if (!looked.ok()) {
      fail(looked, "looking at it");
      return;
    }
    if (!status.symlink && !status.regular) {
      fail(SysResult::failure(kNotRegular), "");
      return;
    }
    if (!status.symlink) {
      existed_ = true;
      break;
    }
    // Another user's link could lead the export into any file this user may write.
    if (status.owner != fs_.user_id() && status.owner != 0) {
      fail(SysResult::failure(kForeignLink), "");
      return;
    }
    if (hops == kMostLinks) {
      fail(SysResult::failure(ELOOP), "following its link");
      return;
    }
    if (target.empty()) {
      fail(SysResult::failure(ENOENT), "following its link");
      return;
    }
    path_ = target.front() == '/' ? target : beside(directory_of(path_), target);
  }
  directory_ = directory_of(path_);
  if (existed_) {
    // Replacing a file that may not be written would undo its protection.
    const SysResult probe = fs_.open(path_, {.access = eventfile::Access::write_only});
    if (!probe.ok()) {
      fail(probe, "opening it");
      return;
    }
    fs_.close(static_cast<int>(probe.value));
  }
  for (int n = 1;; ++n) {
    new_path_ = beside(
        directory_,
        std::string(".").append(base_of(path_)).append(".kalendro-").append(std::to_string(n)));
    const SysResult made = fs_.open(
        new_path_, {.access = eventfile::Access::write_only, .create = true, .exclusive = true});
    if (made.ok()) {
      descriptor_ = static_cast<int>(made.value);
      break;
    }
    if (made.error != EEXIST || n == kMostNames) {
      new_path_.clear();
      fail(made, "making a file beside it");
      return;
    }
  }
  if (existed_) {
    const SysResult looked = fs_.link_status(path_, old_status_);
    if (!looked.ok()) fail(looked, "looking at it");
  }
}

OutputFile::~OutputFile() { discard(); }

std::string OutputFile::error_text() const {
  if (error_ == kNotRegular) {
    return "not a plain file (leave out --output to write to standard output)";
  }
  if (error_ == kForeignLink) return "a symlink of another user, not followed";
  return std::string(std::strerror(error_)).append(" (").append(step_).append(")");
}

bool OutputFile::fail(const SysResult& result, std::string_view step) {
  if (error_ == 0) {
    error_ = result.error;
    step_ = step;
  }
  discard();
  return false;
}

void OutputFile::discard() {
  if (descriptor_ >= 0) fs_.close(descriptor_);
  descriptor_ = -1;
  if (!done_ && !new_path_.empty()) fs_.remove(new_path_);
  new_path_.clear();
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  while (error_ == 0 && !bytes.empty()) {
    const SysResult put = fs_.write_at(descriptor_, bytes, written_);
    if (!put.ok()) return fail(put, "writing");
    if (put.value == 0) return fail(SysResult::failure(ENOSPC), "writing");
    written_ += put.value;
    bytes = bytes.subspan(static_cast<std::size_t>(put.value));
  }
  return error_ == 0;
}

bool OutputFile::commit() {
  if (error_ != 0) return false;
  FileStatus like = old_status_;
  if (!existed_) {
    if (const SysResult s = fs_.status(descriptor_, like); !s.ok()) return fail(s, "writing");
    like.mode = new_file_mode();
  }
  if (const SysResult s = fs_.set_owner_and_mode(descriptor_, like); !s.ok()) {
    return fail(s, "writing");
  }
  if (const SysResult s = fs_.sync(descriptor_); !s.ok()) return fail(s, "writing");
  const SysResult closed = fs_.close(descriptor_);
  descriptor_ = -1;
  if (!closed.ok()) return fail(closed, "writing");
  if (const SysResult s = fs_.rename(new_path_, path_, true); !s.ok()) {
    return fail(s, "putting it in place");
  }
  done_ = true;
  if (const SysResult s = fs_.sync_directory(directory_); !s.ok()) {
    return fail(s, "syncing its directory");
  }
  return true;
}

}  // namespace commands
