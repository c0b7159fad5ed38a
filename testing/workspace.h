// For tests: a temporary directory with real files and the record-access context working in
// it, so that each test starts from an empty directory and an empty list of open files.
#pragma once

#include "base/open_files.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"
#include "testing/temp_directory.h"

namespace test_support {

struct Workspace {
  explicit Workspace(int block_records = eventfile::kDefaultBlockRecords)
      : fs(dir.path()), files(fs, open_files, block_records) {}

  std::string event_path() const { return dir.file(eventfile::kEventFileName); }
  std::string scratch_path() const { return dir.file(eventfile::kScratchFileName); }

  TempDirectory dir;
  eventfile::PosixFileSystem fs;
  base::OpenFiles open_files;
  eventfile::Files files;
};

}  // namespace test_support
