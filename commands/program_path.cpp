/*
 * Reads the program's path through a kernel link on each call, and cuts the folder from it.
 */
#include "commands/program_path.h"

#include <unistd.h>

#include <array>

namespace commands {

std::string program_file() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return "";
  // readlink writes no terminating null, so length marks the end.
  return std::string(path.data(), static_cast<std::size_t>(length));
}

std::string program_folder() {
  const std::string file = program_file();
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/kalendro" slash is 0, and substr would give "".
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace commands
