#include "eventfile/file_change.h"

#include <algorithm>
#include <cerrno>

#include "base/runtime_error.h"
#include "eventfile/file_errors.h"
#include "eventfile/links.h"
#include "eventfile/replacement.h"

namespace eventfile {

namespace {

constexpr int kMostReplacements = 50;  // times the file may be replaced under a waiting change

}  // namespace

FileChange::FileChange(Files& files, std::string_view name) : files_(files) {
  FileSystem& fs = files.file_system();
  FileStatus held;
  for (int attempt = 0;; ++attempt) {
    if (attempt == kMostReplacements) base::raise_error(base::error::kPermissionDenied);
    path_ = follow_own_links(fs, name);
    // Not followed: a link put in the resolved file's place meanwhile is refused.
    old_ = RecordFile::open(files, path_, true);
    // Replacing a file that may not be written would undo its protection: the rename needs
    // only a writable directory, and the new file would be writable.
    if (const int refusal = old_.write_refusal(); refusal != 0) {
      raise_file_error(FileOperation::write, refusal, path_);
    }
    old_.lock(files.lock_patience());
    // The lock holds the file that was opened; another change may have renamed a new one
    // over the name meanwhile, and then this file is nobody's any more.
    held = old_.status();
    FileStatus named;
    const SysResult looked = fs.link_status(path_, named);
    if (!looked.ok() && looked.error != ENOENT) {
      raise_file_error(FileOperation::open, looked.error, path_);
    }
    if (looked.ok() && !named.symlink && named.same_file(held)) break;
    old_.close();
  }
  if (held.links > 1) base::raise_error(base::error::kPathFileAccessError);
  old_length_ = held.size;
  directory_ = directory_of(path_);
  // Only a change holds a scratch file, and only under the lock.
  clear_leftovers(
      fs, directory_, [&](std::string_view n) { return is_scratch_name(path_, n); },
      Leftovers::under_our_lock);
  // Beside the file itself, not its link: a rename cannot cross folders.
  scratch_ = RecordFile::create_scratch(files, path_, held);
  scratch_path_ = scratch_.name();
  scratch_made_ = true;
}

FileChange::~FileChange() {
  if (renamed_ || !scratch_made_) return;
  scratch_ = RecordFile();
  // If it cannot be removed, the next change removes it; nothing ever reads it.
  files_.file_system().remove(scratch_path_);
}

void FileChange::append(std::span<const std::uint8_t> bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  write_pending(false);
}

void FileChange::copy(std::int64_t from, std::int64_t to) {
  const auto block_bytes = static_cast<std::int64_t>(files_.block_records()) * kRecordSize;
  for (std::int64_t at = from; at < to;) {
    const std::int64_t size = std::min(block_bytes, to - at);
    // Whole records are read, the last one zero-filled past the end.
    const std::int64_t whole = (size + kRecordSize - 1) / kRecordSize * kRecordSize;
    block_.resize(static_cast<std::size_t>(whole));
    old_.read(at / kRecordSize + 1, block_);
    append(std::span(block_).first(static_cast<std::size_t>(size)));
    at += size;
  }
}

// Writes whole blocks as they fill, so that memory stays at about two blocks whatever the
// file's size; `all` writes the rest too.
void FileChange::write_pending(bool all) {
  const auto block_bytes = static_cast<std::size_t>(files_.block_records()) * kRecordSize;
  std::size_t done = 0;
  while (pending_.size() - done >= block_bytes || (all && done < pending_.size())) {
    const std::size_t size = std::min(block_bytes, pending_.size() - done);
    scratch_.write(written_ / kRecordSize + 1, std::span(pending_).subspan(done, size));
    written_ += static_cast<std::int64_t>(size);
    done += size;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
}

void FileChange::commit() {
  write_pending(true);
  // A failed sync closes the copy and is raised: never retried, and nothing renamed.
  scratch_.close();
  FileSystem& fs = files_.file_system();
  const SysResult renamed = fs.rename(scratch_path_, path_, true);
  if (!renamed.ok()) raise_file_error(FileOperation::rename, renamed.error, path_);
  renamed_ = true;
  const SysResult synced = fs.sync_directory(directory_);
  if (!synced.ok()) raise_file_error(FileOperation::sync, synced.error, path_);
  old_.close();
}

}  // namespace eventfile
