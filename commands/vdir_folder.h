// A folder that the vdir export owns files in, reached through one descriptor so that every
// name is looked up in the folder that was checked, whatever happens to its path meanwhile.
// The folder is made (0700: the events are personal) when it is missing; a symlink on the
// way is followed only when it is the user's or root's, as for the event file. The folder is
// locked (flock) while the object lives. A file is replaced by writing a hidden scratch file
// beside it (".NAME.kalendro-N", made exclusively, never through a link), syncing it and
// renaming it over the name, so a reader at the same moment sees the old file or the new,
// never half of one. Failures are returned as text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace commands {

class VdirFolder {
 public:
  struct Entry {
    std::string name;
    bool regular = false;  // a plain file, not a symlink, directory or other
    std::uint64_t links = 0;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    std::uint64_t inode = 0;
  };

  // Opens (or makes) the folder; nullopt with `error` set when it cannot.
  static std::optional<VdirFolder> open(const std::string& path, std::string& error);
  VdirFolder(VdirFolder&& other) noexcept;
  VdirFolder& operator=(VdirFolder&&) = delete;
  ~VdirFolder();

  const std::string& path() const { return path_; }
  // "PATH/NAME", for the messages.
  std::string shown(const std::string& name) const;

  // Every entry but "." and "..", sorted by name; nullopt with `error` set on failure.
  std::optional<std::vector<Entry>> entries(std::string& error) const;
  // The entry of that name, or nullopt when there is none.
  std::optional<Entry> entry(const std::string& name) const;
  // The file's bytes if it is a plain file of at most `limit` bytes.
  std::optional<std::string> read(const std::string& name, std::size_t limit) const;
  // Each returns the failure in words, or nullopt when done.
  std::optional<std::string> replace(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> remove(const std::string& name) const;
  // Makes the renames and removals so far durable.
  std::optional<std::string> sync() const;

 private:
  VdirFolder(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

  std::string path_;
  int descriptor_ = -1;
};

}  // namespace commands
