// A FileSystem that passes every call on and remembers the last one the system refused, so
// that a command can say in plain words why a run-time error happened ("Permission denied
// (the file is read-only)"), which the error's number alone cannot.
#pragma once

#include <string>

#include "eventfile/file_system.h"

namespace commands {

class FailureReason : public eventfile::FileSystem {
 public:
  explicit FailureReason(eventfile::FileSystem& real) : real_(real) {}

  // The system's reason for the last refusal, with what it means for the user where that is
  // known; empty when nothing was refused.
  std::string text() const;

  eventfile::SysResult open(std::string_view name, eventfile::OpenRequest request) override;
  eventfile::SysResult status(int descriptor, eventfile::FileStatus& status) override;
  eventfile::SysResult link_status(std::string_view name, eventfile::FileStatus& status) override;
  eventfile::SysResult read_link(std::string_view name, std::string& target) override;
  eventfile::SysResult lock(int descriptor, std::chrono::milliseconds patience) override;
  eventfile::SysResult read_at(int descriptor, std::span<std::uint8_t> buffer,
                               std::int64_t offset) override;
  eventfile::SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                std::int64_t offset) override;
  eventfile::SysResult sync(int descriptor) override;
  eventfile::SysResult close(int descriptor) override;
  eventfile::SysResult remove(std::string_view name) override;
  eventfile::SysResult rename(std::string_view from, std::string_view to, bool replace) override;
  eventfile::SysResult sync_directory(std::string_view directory) override;
  eventfile::SysResult set_owner_and_mode(int descriptor,
                                          const eventfile::FileStatus& like) override;
  std::uint32_t user_id() override { return real_.user_id(); }

 private:
  enum class Kind { none, open_for_writing, create_in_directory, other };
  eventfile::SysResult note(eventfile::SysResult result, Kind kind);

  eventfile::FileSystem& real_;
  int error_ = 0;
  Kind kind_ = Kind::none;
};

}  // namespace commands
