#include "commands/output_file.h"

#include <cerrno>

#include "eventfile/folder.h"
#include "eventfile/links.h"

namespace commands {

namespace {

using eventfile::Failure;
using eventfile::FileOperation;
using eventfile::FileStatus;
using eventfile::SysResult;

Failure not_plain_file() {
  return {FileOperation::open, eventfile::kNotPlainFile,
          "leave out --output to write to standard output"};
}

// Only a plain file can be replaced; /dev/stdout and the like lead to whatever the
// descriptor is (a pipe, a terminal, or a file shared with other output).
bool is_device_name(std::string_view path) {
  return path.starts_with("/dev/") || path.starts_with("/proc/");
}

}  // namespace

OutputFile::OutputFile(eventfile::FileSystem& fs, std::string_view name) : fs_(fs) {
  if (is_device_name(name)) {
    fail(not_plain_file());
    return;
  }
  const eventfile::Resolved resolved = eventfile::resolve_own_links(fs_, name);
  if (resolved.error != 0) {
    fail(eventfile::refused_path(resolved.error));
    return;
  }
  const std::string& path = resolved.path;
  if (is_device_name(path)) {
    fail(not_plain_file());
    return;
  }
  directory_ = eventfile::directory_of(path);
  if (resolved.missing) {
    if (auto failed = eventfile::make_missing_folders(fs_, directory_, created_)) {
      fail(*failed);
      return;
    }
  }
  FileStatus folder;
  const SysResult looked_folder = fs_.link_status(directory_.empty() ? "." : directory_, folder);
  if (!looked_folder.ok()) {
    fail({FileOperation::status, looked_folder.error, "looking at its folder"});
    return;
  }
  // The only other users who could change the file there are root and, in a sticky
  // folder, nobody: anyone else's folder could hand the export's bytes to them.
  if (const int refusal =
          eventfile::folder_refusal(folder, fs_.user_id(), fs_.private_group_id(), true, true)) {
    fail({FileOperation::open, refusal});
    return;
  }
  FileStatus old;
  const SysResult looked = fs_.link_status(path, old);
  const bool existed = looked.ok();
  if (!existed && looked.error != ENOENT) {
    fail({FileOperation::status, looked.error, "looking at it"});
    return;
  }
  if (existed && !old.regular) {
    fail(not_plain_file());
    return;
  }
  if (existed) {
    // Replacing a file that may not be written would undo its protection.
    const SysResult probe = fs_.open(path, {.access = eventfile::Access::write_only});
    if (!probe.ok()) {
      fail({FileOperation::open, probe.error, "opening it"});
      return;
    }
    fs_.close(static_cast<int>(probe.value));
  }
  // No other run writes a scratch file of this name's that it does not hold locked.
  eventfile::clear_leftovers(
      fs_, directory_, [&](std::string_view n) { return eventfile::is_scratch_name(path, n); },
      eventfile::Leftovers::each_locked);
  replacement_.emplace(fs_, path);
  if (auto failed = replacement_->create(existed ? &old : nullptr)) fail(*failed);
}

bool OutputFile::fail(Failure failure) {
  if (!failure_) failure_ = std::move(failure);
  replacement_.reset();
  return false;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (failure_) return false;
  if (auto failed = replacement_->write(bytes)) return fail(*failed);
  return true;
}

bool OutputFile::commit() {
  if (failure_) return false;
  if (auto failed = replacement_->put_in_place()) return fail(*failed);
  if (const SysResult synced = fs_.sync_directory(directory_); !synced.ok()) {
    return fail({FileOperation::sync, synced.error, "syncing its directory"});
  }
  return true;
}

}  // namespace commands
