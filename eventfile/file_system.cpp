/*
 * Presents one folder of a file system as a file system of its own. Each call that takes a name
 * has the folder put in front and is then handed to the wrapped file system, whose result comes
 * back unchanged.
 */
#include "eventfile/file_system.h"

#include "eventfile/links.h"

namespace eventfile {

namespace {

// Every name of `inner` taken in its folder `folder`; descriptors pass as they are.
class FolderNames : public FileSystemWrapper {
 public:
  FolderNames(FileSystem& inner, std::string folder)
      : FileSystemWrapper(inner), folder_(std::move(folder)) {}

  SysResult open(std::string_view name, OpenRequest request) override {
    return target().open(in(name), request);
  }
  SysResult link_status(std::string_view name, FileStatus& status) override {
    return target().link_status(in(name), status);
  }
  // Only the link's name gets the folder; the text comes back just as the inner file system
  // reports it.
  SysResult read_link(std::string_view name, FileStatus& link, std::string& text) override {
    return target().read_link(in(name), link, text);
  }
  SysResult list_directory(std::string_view directory, std::vector<std::string>& names) override {
    return target().list_directory(in(directory), names);
  }
  SysResult remove(std::string_view name) override { return target().remove(in(name)); }
  SysResult rename(std::string_view from, std::string_view to, bool replace) override {
    return target().rename(in(from), in(to), replace);
  }
  SysResult make_directory(std::string_view name, std::uint32_t mode) override {
    return target().make_directory(in(name), mode);
  }
  SysResult sync_directory(std::string_view directory) override {
    return target().sync_directory(in(directory));
  }

 private:
  // An empty name stands for the folder itself, so sync_directory("") syncs folder_.
  std::string in(std::string_view name) const {
    return name.empty() ? folder_ : beside(folder_, name);
  }
  std::string folder_;
};

}  // namespace

// The result works through this file system, which must outlive it. Neither int is used, so the
// caller's variable keeps its value.
std::unique_ptr<FileSystem> FileSystem::in_folder(int, std::string_view name, int&) {
  return std::make_unique<FolderNames>(*this, std::string(name));
}

}  // namespace eventfile
