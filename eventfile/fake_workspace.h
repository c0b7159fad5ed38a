// For tests: a temporary directory with real files and the record-access context working in
// it, so that each test starts from an empty directory and an empty list of open files.
#pragma once

#include "console/open_files.h"
#include "eventfile/fake_directory.h"
#include "eventfile/posix_file_system.h"
#include "eventfile/record_file.h"

namespace eventfile {

struct Workspace {
  explicit Workspace(int block_records = kDefaultBlockRecords)
      : fs(dir.path()), files(fs, open_files, block_records) {}

  std::string event_path() const { return dir.file(kEventFileName); }
  std::string scratch_path() const { return dir.file(kScratchFileName); }

  TempDirectory dir;
  PosixFileSystem fs;
  console::OpenFiles open_files;
  Files files;
};

}  // namespace eventfile
