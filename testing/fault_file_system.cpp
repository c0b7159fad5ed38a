/*
 * Each operation first goes through enter(), which logs it and checks it against the armed stop
 * and failure. It then goes on to the wrapped file system or is answered with the chosen errno.
 * The log is the one record behind both the overall and the per-kind counts, and it is never
 * cleared, so call numbers run from the construction of the object. One stop, one failure and one
 * write refusal can be armed at a time, and arming again replaces the earlier one.
 */
#include "testing/fault_file_system.h"

#include <algorithm>
#include <utility>

namespace test_support {

void FaultFileSystem::stop_at(int n, std::function<void()> stop) {
  stop_at_ = n;
  stop_ = std::move(stop);
}

// `n` includes calls of this kind already logged: after three writes, arming write 2 never fires,
// while write 4 hits the next one.
void FaultFileSystem::fail_at(Call call, int n, int errno_value) {
  fail_call_ = call;
  fail_at_ = n;
  fail_errno_ = errno_value;
}

void FaultFileSystem::refuse_write_access(std::string name, int errno_value) {
  // The lambda holds its own copy of the name, because it is kept and run at later opens, after
  // this parameter is gone.
  refuse_write_access([name](std::string_view n) { return n == name; }, errno_value);
}

void FaultFileSystem::refuse_write_access(std::function<bool(std::string_view name)> refused,
                                          int errno_value) {
  write_refused_ = std::move(refused);
  write_refusal_ = errno_value;
}

int FaultFileSystem::calls_of(Call call) const {
  return static_cast<int>(std::count(log_.begin(), log_.end(), call));
}

bool FaultFileSystem::enter(Call call) {
  // Logged before the checks, so the current call is part of both counts and the first call is
  // number 1. Stopped, failed and refused calls stay in the log too.
  log_.push_back(call);
  // A throwing callback leaves through here, before the caller reaches the target. If the callback
  // returns, the call carries on as usual.
  if (stop_at_ > 0 && calls() == stop_at_ && stop_) stop_();
  // With write 2 armed, the log open, write, write gives a count of 2 and fails; a third write
  // gives 3 and passes.
  return fail_at_ > 0 && call == fail_call_ && calls_of(call) == fail_at_;
}

SysResult FaultFileSystem::open(std::string_view name, OpenRequest request) {
  if (enter(Call::open)) return SysResult::failure(fail_errno_);
  // The test for 0 comes first because `write_refused_` is empty until a refusal is set, and
  // calling an empty std::function throws. An errno of 0 therefore also switches the refusal off.
  if (write_refusal_ != 0 && request.access != Access::read_only && write_refused_(name)) {
    return SysResult::failure(write_refusal_);
  }
  const SysResult result = target().open(name, request);
  // Only an open that succeeded counts, so failed and refused ones need no matching close.
  if (result.ok()) ++open_descriptors_;
  return result;
}

SysResult FaultFileSystem::status(int descriptor, FileStatus& status) {
  if (enter(Call::status)) return SysResult::failure(fail_errno_);
  return target().status(descriptor, status);
}

SysResult FaultFileSystem::link_status(std::string_view name, FileStatus& status) {
  if (enter(Call::link_status)) return SysResult::failure(fail_errno_);
  return target().link_status(name, status);
}

SysResult FaultFileSystem::read_link(std::string_view name, FileStatus& link,
                                     std::string& target_text) {
  if (enter(Call::read_link)) return SysResult::failure(fail_errno_);
  return target().read_link(name, link, target_text);
}

SysResult FaultFileSystem::list_directory(std::string_view directory,
                                          std::vector<std::string>& names) {
  if (enter(Call::list_directory)) return SysResult::failure(fail_errno_);
  return target().list_directory(directory, names);
}

SysResult FaultFileSystem::lock(int descriptor, std::chrono::milliseconds patience) {
  if (enter(Call::lock)) return SysResult::failure(fail_errno_);
  return target().lock(descriptor, patience);
}

SysResult FaultFileSystem::read_at(int descriptor, std::span<std::uint8_t> buffer,
                                   std::int64_t offset) {
  if (enter(Call::read)) return SysResult::failure(fail_errno_);
  return target().read_at(descriptor, buffer, offset);
}

SysResult FaultFileSystem::write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                    std::int64_t offset) {
  if (enter(Call::write)) {
    if (fail_errno_ != 0) return SysResult::failure(fail_errno_);
    // The half rounds down: 4 bytes write 2, 5 write 2, and 1 writes none. The bytes really reach
    // the target, and its own result is returned.
    return target().write_at(descriptor, bytes.first(bytes.size() / 2), offset);
  }
  return target().write_at(descriptor, bytes, offset);
}

SysResult FaultFileSystem::sync(int descriptor) {
  if (enter(Call::sync)) return SysResult::failure(fail_errno_);
  return target().sync(descriptor);
}

SysResult FaultFileSystem::close(int descriptor) {
  // The descriptor is released even when close fails, so the count drops either way.
  const bool fail = enter(Call::close);
  // The real close runs even when a failure is due, so an injected error changes only the answer
  // and leaks no descriptor. A stop that throws in enter() skips both the close and the count.
  const SysResult result = target().close(descriptor);
  --open_descriptors_;
  return fail ? SysResult::failure(fail_errno_) : result;
}

SysResult FaultFileSystem::remove(std::string_view name) {
  if (enter(Call::remove)) return SysResult::failure(fail_errno_);
  return target().remove(name);
}

SysResult FaultFileSystem::rename(std::string_view from, std::string_view to, bool replace) {
  if (enter(Call::rename)) return SysResult::failure(fail_errno_);
  return target().rename(from, to, replace);
}

SysResult FaultFileSystem::sync_directory(std::string_view directory) {
  if (enter(Call::sync_directory)) return SysResult::failure(fail_errno_);
  return target().sync_directory(directory);
}

SysResult FaultFileSystem::set_owner_and_mode(int descriptor, const FileStatus& like) {
  if (enter(Call::set_owner_and_mode)) return SysResult::failure(fail_errno_);
  return target().set_owner_and_mode(descriptor, like);
}

SysResult FaultFileSystem::start_writeback(int descriptor) {
  if (enter(Call::start_writeback)) return SysResult::failure(fail_errno_);
  return target().start_writeback(descriptor);
}

SysResult FaultFileSystem::make_directory(std::string_view name, std::uint32_t mode) {
  if (enter(Call::make_directory)) return SysResult::failure(fail_errno_);
  return target().make_directory(name, mode);
}

const char* call_name(FaultFileSystem::Call call) {
  using C = FaultFileSystem::Call;
  // There is no default case, so compilers that check switches over enums can warn when a new kind
  // lacks a name.
  switch (call) {
    case C::open:
      return "open";
    case C::status:
      return "status";
    case C::read:
      return "read";
    case C::write:
      return "write";
    case C::sync:
      return "sync";
    case C::close:
      return "close";
    case C::remove:
      return "remove";
    case C::rename:
      return "rename";
    case C::sync_directory:
      return "sync_directory";
    case C::set_owner_and_mode:
      return "set_owner_and_mode";
    case C::link_status:
      return "link_status";
    case C::read_link:
      return "read_link";
    case C::lock:
      return "lock";
    case C::list_directory:
      return "list_directory";
    case C::start_writeback:
      return "start_writeback";
    case C::make_directory:
      return "make_directory";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return "?";
}

}  // namespace test_support
