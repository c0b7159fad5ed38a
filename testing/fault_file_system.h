// A FileSystem wrapper for fault tests: it passes every call on to a real FileSystem,
// counts the calls, and at a chosen call either stops (as a killed process would: the
// callback does not return) or answers with a failure instead of making the call. It can
// also refuse every writing open of one name, as a read-only file system would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "eventfile/file_system.h"

namespace test_support {

using eventfile::Access;
using eventfile::FileStatus;
using eventfile::OpenRequest;
using eventfile::SysResult;

class FaultFileSystem : public eventfile::FileSystemWrapper {
 public:
  enum class Call {
    open,
    status,
    read,
    write,
    sync,
    close,
    remove,
    rename,
    sync_directory,
    set_owner_and_mode,
    link_status,
    read_link,
    lock,
    list_directory,
    start_writeback,
    make_directory
  };

  explicit FaultFileSystem(eventfile::FileSystem& real) : eventfile::FileSystemWrapper(real) {}

  // Runs `stop` before the nth call of any kind (from 1), instead of the call.
  void stop_at(int n, std::function<void()> stop);
  // Fails the nth call of kind `call` (from 1) with `errno_value`; for a write, an
  // errno_value of 0 means a short write of half the bytes instead.
  void fail_at(Call call, int n, int errno_value);
  // Answers every open of `name` that asks for writing with `errno_value`; an open for reading
  // only reaches the real file, which then refuses writes through that descriptor itself.
  void refuse_write_access(std::string name, int errno_value);
  // As above, for every name that `refused` accepts (a scratch file's, of a random name).
  void refuse_write_access(std::function<bool(std::string_view name)> refused, int errno_value);

  int calls() const { return static_cast<int>(log_.size()); }
  int calls_of(Call call) const;
  const std::vector<Call>& log() const { return log_; }
  // Descriptors opened through this wrapper and not yet closed.
  int open_descriptors() const { return open_descriptors_; }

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
  SysResult close(int descriptor) override;
  SysResult remove(std::string_view name) override;
  SysResult rename(std::string_view from, std::string_view to, bool replace) override;
  SysResult sync_directory(std::string_view directory) override;
  SysResult start_writeback(int descriptor) override;
  SysResult make_directory(std::string_view name, std::uint32_t mode) override;
  SysResult set_owner_and_mode(int descriptor, const FileStatus& like) override;

 private:
  // Counts the call; true when it is the one to fail.
  bool enter(Call call);

  std::vector<Call> log_;
  int stop_at_ = 0;
  std::function<void()> stop_;
  Call fail_call_ = Call::open;
  int fail_at_ = 0;
  int fail_errno_ = 0;
  int open_descriptors_ = 0;
  std::function<bool(std::string_view name)> write_refused_;
  int write_refusal_ = 0;
};

const char* call_name(FaultFileSystem::Call call);

}  // namespace test_support
