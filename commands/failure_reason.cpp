#include "commands/failure_reason.h"

#include <cerrno>
#include <cstring>

namespace commands {

using eventfile::SysResult;

std::string FailureReason::text() const {
  if (kind_ == Kind::none) return "";
  // The system's own words for a held lock ("Resource temporarily unavailable") say nothing.
  if (error_ == EWOULDBLOCK || error_ == EAGAIN) return "the file is locked by another program";
  std::string text = std::strerror(error_);
  const bool refused = error_ == EACCES || error_ == EPERM;
  if (refused && kind_ == Kind::open_for_writing) text += " (the file is read-only)";
  if (refused && kind_ == Kind::create_in_directory) text += " (the directory is read-only)";
  return text;
}

SysResult FailureReason::note(SysResult result, Kind kind) {
  if (!result.ok()) {
    error_ = result.error;
    kind_ = kind;
  }
  return result;
}

SysResult FailureReason::open(std::string_view name, eventfile::OpenRequest request) {
  Kind kind = Kind::other;
  if (request.exclusive) {
    kind = Kind::create_in_directory;
  } else if (request.access != eventfile::Access::read_only) {
    kind = Kind::open_for_writing;
  }
  return note(real_.open(name, request), kind);
}

SysResult FailureReason::status(int descriptor, eventfile::FileStatus& status) {
  return note(real_.status(descriptor, status), Kind::other);
}

SysResult FailureReason::link_status(std::string_view name, eventfile::FileStatus& status) {
  const SysResult looked = real_.link_status(name, status);
  // A change looks before it creates: a missing file is no refusal.
  if (looked.error == ENOENT) return looked;
  return note(looked, Kind::other);
}

SysResult FailureReason::read_link(std::string_view name, std::string& target) {
  return note(real_.read_link(name, target), Kind::other);
}

SysResult FailureReason::lock(int descriptor, std::chrono::milliseconds patience) {
  return note(real_.lock(descriptor, patience), Kind::other);
}

SysResult FailureReason::read_at(int descriptor, std::span<std::uint8_t> buffer,
                                 std::int64_t offset) {
  return note(real_.read_at(descriptor, buffer, offset), Kind::other);
}

SysResult FailureReason::write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                  std::int64_t offset) {
  const SysResult put = real_.write_at(descriptor, bytes, offset);
  // A short write is the system's way of saying that nothing more fits.
  if (put.ok() && static_cast<std::size_t>(put.value) < bytes.size()) {
    note(SysResult::failure(ENOSPC), Kind::other);
    return put;
  }
  // A write through a descriptor opened for reading only: the refused open says why.
  if (put.error == EBADF && kind_ == Kind::open_for_writing) return put;
  return note(put, Kind::other);
}

SysResult FailureReason::sync(int descriptor) { return note(real_.sync(descriptor), Kind::other); }

SysResult FailureReason::close(int descriptor) {
  return note(real_.close(descriptor), Kind::other);
}

SysResult FailureReason::remove(std::string_view name) {
  const SysResult removed = real_.remove(name);
  // Clearing away a scratch file that is not there is no refusal worth reporting.
  if (removed.error == ENOENT) return removed;
  return note(removed, Kind::create_in_directory);
}

SysResult FailureReason::rename(std::string_view from, std::string_view to, bool replace) {
  return note(real_.rename(from, to, replace), Kind::create_in_directory);
}

SysResult FailureReason::sync_directory(std::string_view directory) {
  return note(real_.sync_directory(directory), Kind::other);
}

SysResult FailureReason::set_owner_and_mode(int descriptor, const eventfile::FileStatus& like) {
  return note(real_.set_owner_and_mode(descriptor, like), Kind::other);
}

}  // namespace commands
