// A FileSystem that passes every call on to another, so that a test double overrides only
// the calls it changes and forwards the rest unchanged.
#pragma once

#include "eventfile/file_system.h"

namespace test_support {

// The target is held by reference and not owned, so it must outlive the wrapper. Wrappers can be
// stacked, since a target may itself be a wrapper: the outer one's calls then pass through the
// inner one before reaching the real files. An override that still wants the normal effect calls
// target() or this class's version of the method.
class FileSystemWrapper : public eventfile::FileSystem {
 public:
  // Explicit, so that a plain FileSystem is not silently turned into a temporary wrapper where one
  // is expected.
  explicit FileSystemWrapper(eventfile::FileSystem& target) : target_(target) {}
  // A copy would wrap the original's target, not the original: wrap it by reference instead.
  FileSystemWrapper(const FileSystemWrapper&) = delete;
  FileSystemWrapper& operator=(const FileSystemWrapper&) = delete;
  // The reference is non-const even from a const wrapper, because constness covers the wrapper and
  // not what it refers to.
  eventfile::FileSystem& target() const { return target_; }

  // The descriptor in the result is the target's own number, with no translation here, so it can
  // be used on the wrapper or directly on the target.
  eventfile::SysResult open(std::string_view name, eventfile::OpenRequest request) override {
    return target_.open(name, request);
  }
  eventfile::SysResult status(int descriptor, eventfile::FileStatus& status) override {
    return target_.status(descriptor, status);
  }
  eventfile::SysResult link_status(std::string_view name, eventfile::FileStatus& status) override {
    return target_.link_status(name, status);
  }
  eventfile::SysResult read_link(std::string_view name, std::string& target) override {
    return target_.read_link(name, target);
  }
  eventfile::SysResult lock(int descriptor, std::chrono::milliseconds patience) override {
    return target_.lock(descriptor, patience);
  }
  // The span is passed on as a view, so the target fills the caller's buffer directly.
  eventfile::SysResult read_at(int descriptor, std::span<std::uint8_t> buffer,
                               std::int64_t offset) override {
    return target_.read_at(descriptor, buffer, offset);
  }
  eventfile::SysResult write_at(int descriptor, std::span<const std::uint8_t> bytes,
                                std::int64_t offset) override {
    return target_.write_at(descriptor, bytes, offset);
  }
  eventfile::SysResult sync(int descriptor) override { return target_.sync(descriptor); }
  eventfile::SysResult close(int descriptor) override { return target_.close(descriptor); }
  eventfile::SysResult remove(std::string_view name) override { return target_.remove(name); }
  eventfile::SysResult rename(std::string_view from, std::string_view to, bool replace) override {
    return target_.rename(from, to, replace);
  }
  eventfile::SysResult sync_directory(std::string_view directory) override {
    return target_.sync_directory(directory);
  }
  eventfile::SysResult set_owner_and_mode(int descriptor,
                                          const eventfile::FileStatus& like) override {
    return target_.set_owner_and_mode(descriptor, like);
  }
  std::uint32_t user_id() override { return target_.user_id(); }

 private:
  eventfile::FileSystem& target_;
};

}  // namespace test_support
