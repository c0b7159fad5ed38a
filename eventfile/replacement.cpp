#include "eventfile/replacement.h"

#include <cerrno>
#include <random>
#include <vector>

#include "eventfile/links.h"

namespace eventfile {

namespace {

// Names tried for a scratch file before giving up: each taken one was somebody's.
constexpr int kMostScratchNames = 100;

std::string random_suffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  // Two draws give more than the 36 bits the six letters hold.
  std::uint64_t bits = (static_cast<std::uint64_t>(source()) << 32) | source();
  std::string suffix;
  for (std::size_t i = 0; i < kScratchSuffixLength; ++i) {
    suffix += kLetters[bits % kLetters.size()];
    bits /= kLetters.size();
  }
  return suffix;
}

}  // namespace

SysResult create_scratch_file(FileSystem& fs, std::string_view target, std::string& name) {
  SysResult opened;
  for (int attempt = 0;; ++attempt) {
    name = scratch_name(target, random_suffix());
    opened = fs.open(
        name, {.access = Access::read_write, .create = true, .exclusive = true, .no_follow = true});
    if (opened.ok() || (opened.error != EEXIST && opened.error != ELOOP) ||
        attempt == kMostScratchNames) {
      return opened;
    }
  }
}

void clear_leftovers(FileSystem& fs, std::string_view directory,
                     const std::function<bool(std::string_view name)>& ours, Leftovers held) {
  std::vector<std::string> names;
  if (fs.list_directory(directory, names).ok()) clear_leftovers(fs, directory, names, ours, held);
}

void clear_leftovers(FileSystem& fs, std::string_view directory, std::vector<std::string>& names,
                     const std::function<bool(std::string_view name)>& ours, Leftovers held) {
  std::erase_if(names, [&](const std::string& name) {
    if (!ours(name)) return false;
    const std::string leftover = beside(directory, name);
    // Someone else's file of that form, a link or a file with a second name is not ours.
    const auto is_ours = [&](const FileStatus& status) {
      return status.regular && !status.symlink && status.owner == fs.user_id() && status.links == 1;
    };
    if (held == Leftovers::under_our_lock) {
      FileStatus status;
      std::string target;
      return fs.read_link(leftover, status, target).ok() && is_ours(status) &&
             fs.remove(leftover).ok();
    }
    const SysResult opened = fs.open(leftover, {.access = Access::read_only, .no_follow = true});
    if (!opened.ok()) return false;
    const int descriptor = static_cast<int>(opened.value);
    FileStatus status;
    // One whose lock is taken is still being written.
    const bool removed = fs.status(descriptor, status).ok() && is_ours(status) &&
                         fs.lock(descriptor, std::chrono::milliseconds(0)).ok() &&
                         fs.remove(leftover).ok();
    fs.close(descriptor);
    return removed;
  });
}

Replacement::Replacement(Replacement&& other) noexcept
    : fs_(other.fs_),
      path_(std::move(other.path_)),
      scratch_(std::move(other.scratch_)),
      descriptor_(other.descriptor_),
      written_(other.written_) {
  other.descriptor_ = -1;
  other.scratch_.clear();
}

Replacement::~Replacement() { discard(); }

void Replacement::discard() {
  if (descriptor_ >= 0) fs_->close(descriptor_);
  descriptor_ = -1;
  if (!scratch_.empty()) fs_->remove(scratch_);
  scratch_.clear();
}

std::optional<Failure> Replacement::create(const FileStatus* like) {
  const SysResult made = create_scratch_file(*fs_, path_, scratch_);
  if (!made.ok()) {
    scratch_.clear();
    return Failure{FileOperation::create, made.error, "making a file beside it"};
  }
  descriptor_ = static_cast<int>(made.value);
  // Held while it is written, so that another run tells it from a killed run's leftover.
  if (const SysResult locked = fs_->lock(descriptor_, std::chrono::milliseconds(0)); !locked.ok()) {
    discard();
    return Failure{FileOperation::lock, locked.error, "making a file beside it"};
  }
  FileStatus mode_of;
  if (like != nullptr) {
    mode_of = *like;
  } else {
    if (const SysResult s = fs_->status(descriptor_, mode_of); !s.ok()) {
      discard();
      return Failure{FileOperation::status, s.error, "making a file beside it"};
    }
    mode_of.mode = fs_->new_file_mode();
  }
  // Before any byte is in it, so that it never shows them to more users than the old file.
  if (const SysResult s = fs_->set_owner_and_mode(descriptor_, mode_of); !s.ok()) {
    discard();
    return Failure{FileOperation::create, s.error, "making a file beside it"};
  }
  return std::nullopt;
}

std::optional<Failure> Replacement::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const SysResult put = fs_->write_at(descriptor_, bytes, written_);
    if (!put.ok() || put.value == 0) {
      discard();
      return Failure{FileOperation::write, put.ok() ? ENOSPC : put.error, "writing"};
    }
    written_ += put.value;
    bytes = bytes.subspan(static_cast<std::size_t>(put.value));
  }
  return std::nullopt;
}

void Replacement::start_writeback() {
  // Only a head start: a system without it syncs all the same.
  if (descriptor_ >= 0) fs_->start_writeback(descriptor_);
}

std::optional<Failure> Replacement::put_in_place() {
  // A failed sync is never retried: the pages it could not write may be gone already.
  if (const SysResult synced = fs_->sync(descriptor_); !synced.ok()) {
    discard();
    return Failure{FileOperation::sync, synced.error, "writing"};
  }
  // Renamed while still open, so locked: unlocked, the scratch file would look like a
  // killed run's leftover to another run clearing them.
  if (const SysResult renamed = fs_->rename(scratch_, path_, true); !renamed.ok()) {
    discard();
    return Failure{FileOperation::rename, renamed.error, "putting it in place"};
  }
  scratch_.clear();
  const SysResult closed = fs_->close(descriptor_);
  descriptor_ = -1;
  if (!closed.ok()) return Failure{FileOperation::close, closed.error, "writing"};
  return std::nullopt;
}

}  // namespace eventfile
