/*
 * Checks whether another user can execute a program, and makes a copy that such a user can reach.
 * Failed system calls and copy steps are reported as text, so a test can show the reason. The
 * constructor stops at the first failed step, and the destructor removes whatever folder was made
 * by then.
 */
#include "testing/program_copy.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace test_support {

std::string why_not_runnable(const std::string& path, uid_t user) {
  const pid_t child = ::fork();
  if (child < 0) return std::string("fork: ") + std::strerror(errno);
  if (child == 0) {
    // The user id goes last: once it is given up, the process may no longer change its groups.
    // Exit code 255 is kept for this failure, apart from the errno values returned below.
    if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0) _exit(255);
    _exit(::access(path.c_str(), X_OK) == 0 ? 0 : errno);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string who = "user " + std::to_string(user);
  if (!WIFEXITED(status)) return "the check as " + who + " did not finish";
  const int code = WEXITSTATUS(status);
  if (code == 0) return "";
  if (code == 255) return "cannot become " + who;
  return who + " cannot run " + path + ": " + std::strerror(code);
}

ProgramCopy::ProgramCopy(const std::string& program) {
  char name[] = "/tmp/kalendro-program-XXXXXX";
  if (::mkdtemp(name) == nullptr) {
    error_ = std::string("mkdtemp: ") + std::strerror(errno);
    return;
  }
  folder_ = name;
  namespace fs = std::filesystem;
  std::error_code error;
  // mkdtemp creates the folder with mode 0700, which would shut the other user out.
  fs::permissions(folder_, fs::perms(0755), error);
  const std::string copy = folder_ + "/" + fs::path(program).filename().string();
  if (!error) fs::copy_file(program, copy, error);
  if (!error) fs::permissions(copy, fs::perms(0755), error);
  if (error) {
    error_ = "copying " + program + ": " + error.message();
    return;
  }
  // Set only after every step has succeeded, so a non-empty path means a complete copy.
  path_ = copy;
}

ProgramCopy::~ProgramCopy() {
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace test_support
