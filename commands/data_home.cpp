/*
 * Picks the data folder, names it for messages, tests that it can be opened and creates it for
 * commands that write. An empty folder stands for the current directory throughout, which is
 * neither tested nor created. The functions share no state; a DataHome carries the choice from one
 * to the next.
 */
#include "commands/data_home.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "commands/command_table.h"
#include "eventfile/folder.h"
#include "eventfile/links.h"

namespace commands {

DataHome data_home(std::string_view option, const char* variable) {
  if (!option.empty()) return {std::string(option), HomeSource::option};
  if (variable != nullptr && *variable != '\0') return {variable, HomeSource::variable};
  return {};
}

std::string folder_text(const DataHome& home) {
  if (!home.folder.empty()) return home.folder;
  // A path that does not fit in 4096 bytes with its terminator also makes getcwd fail, and gives
  // ".".
  std::vector<char> buffer(4096);
  // A directory that was removed or is out of reach still has a name for the message.
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

std::string path_in(const DataHome& home, std::string_view name) {
  std::string path = folder_text(home);
  // folder_text gives at least ".", so back() has a character to read. "/tmp/" gets no second
  // slash.
  if (path.back() != '/') path += '/';
  return path.append(name);
}

std::optional<base::FileFailure> folder_refusal(const DataHome& home) {
  if (home.folder.empty()) return std::nullopt;
  const int descriptor = ::open(home.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The braces evaluate left to right, so errno is read before copying the folder's name could
  // change it.
  if (descriptor < 0) return base::FileFailure{base::FileOperation::open, errno, "", home.folder};
  ::close(descriptor);
  return std::nullopt;
}

bool writes_event_file(const Invocation& invocation) {
  if (invocation.command != Command::run || invocation.dry_run) return false;
  const CommandRow* row = find_command(invocation.topic);
  return row != nullptr && row->writes_event_file;
}

std::optional<base::FileFailure> make_data_home(eventfile::FileSystem& here, const DataHome& home,
                                                std::vector<std::string>& created) {
  if (home.folder.empty()) return std::nullopt;
  const eventfile::Resolved resolved = eventfile::resolve_own_links(here, home.folder);
  if (resolved.error != 0) {
    return base::FileFailure{base::FileOperation::status, resolved.error, "", home.folder};
  }
  // Whatever already exists is left alone, even a plain file; folder_refusal is what tells a
  // directory from one.
  if (!resolved.missing) return std::nullopt;
  if (auto failed = eventfile::make_missing_folders(here, resolved.path, created)) {
    // The failure names the folder as the user gave it, not the resolved path, while `created`
    // keeps the resolved names.
    failed->name = home.folder;
    return failed;
  }
  return std::nullopt;
}

}  // namespace commands
