// For tests: a temporary directory with real files and the record-access context working in
// it, so that each test starts from an empty directory and an empty list of open files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/open_files.h"
#include "eventfile/links.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "testing/temp_directory.h"

namespace test_support {

// The scratch files of the file `path` now in its folder, by name.
inline std::vector<std::string> scratch_files_beside(const std::string& path) {
  std::vector<std::string> found;
  const std::filesystem::path file(path);
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (eventfile::is_scratch_name(path, name)) found.push_back(name);
  }
  return found;
}

struct Workspace {
  explicit Workspace(int block_records = eventfile::kDefaultBlockRecords)
      : fs(dir.path()), files(fs, open_files, block_records) {}

  std::string event_path() const { return dir.file(eventfile::kEventFileName); }
  // The event file's scratch files now in the directory (".reminder.dat.kalendro-XXXXXX").
  std::vector<std::string> scratch_files() const { return scratch_files_beside(event_path()); }

  TempDirectory dir;
  eventfile::PosixFileSystem fs;
  base::OpenFiles open_files;
  eventfile::Files files;
};

}  // namespace test_support
