// Running the program as another user from a root test. A build tree inside a private folder
// (a home folder of mode 0700, a mktemp -d) is out of that user's reach, so such a test runs
// a copy of the program kept in a folder of its own that every user may enter.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

// "" when `user` may execute the file at `path`, else why not. Asked of a child that has
// become that user, so every folder on the way counts as it does for the real run.
std::string why_not_runnable(const std::string& path, uid_t user);

// A copy of a program under /tmp, in a folder of mode 0755, removed with the object.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::string& program);
  ~ProgramCopy();
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;

  // Empty when the copy could not be made; error() then says why.
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string folder_;
  std::string path_;
  std::string error_;
};

}  // namespace test_support
