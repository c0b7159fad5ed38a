/*
 * Turns the two possible settings into a DataHome without looking at the disk, and builds the
 * names for messages from it. Only folder_refusal tries the folder, by opening it.
 */
#include "commands/data_home.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace commands {

DataHome data_home(std::string_view option, const char* variable) {
  if (!option.empty()) return {std::string(option), HomeSource::option};
  if (variable != nullptr && *variable != '\0') return {variable, HomeSource::variable};
  return {};
}

std::string folder_text(const DataHome& home) {
  if (!home.folder.empty()) return home.folder;
  std::vector<char> buffer(4096);
  // A directory that was removed or is out of reach still has a name for the message.
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

std::string path_in(const DataHome& home, std::string_view name) {
  std::string path = folder_text(home);
  // back() needs a non-empty string; folder_text gives the folder, the current path or ".", so
  // there is one.
  if (path.back() != '/') path += '/';
  return path.append(name);
}

std::optional<std::string> folder_refusal(const DataHome& home) {
  if (home.folder.empty()) return std::nullopt;
  // O_DIRECTORY makes a plain file fail here with ENOTDIR instead of opening.
  const int descriptor = ::open(home.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return std::string(std::strerror(errno));
  ::close(descriptor);
  return std::nullopt;
}

}  // namespace commands
