#include "commands/notification_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

namespace commands {

namespace {

bool usable(const char* folder) { return folder != nullptr && folder[0] == '/'; }

std::string path_of(const char* folder) { return std::string(folder) + "/" + kNotificationIdFile; }

}  // namespace

std::uint32_t last_notification_id(const char* runtime_folder) {
  if (!usable(runtime_folder)) return 0;
  // Not through a link: the folder is the session's own, and so is every file in it.
  const int fd = ::open(path_of(runtime_folder).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[16];
  const ssize_t length = ::read(fd, text, sizeof text);
  ::close(fd);
  std::uint32_t id = 0;
  if (length <= 0) return 0;
  const char* end = text + length;
  const auto [stop, ec] = std::from_chars(text, end, id);
  if (ec != std::errc() || (stop != end && *stop != '\n')) return 0;
  return id;
}

void keep_notification_id(const char* runtime_folder, std::uint32_t id) {
  if (!usable(runtime_folder)) return;
  // A scratch file of our own, renamed over the last one, so that two runs at once leave
  // one whole number.
  std::string scratch = std::string(runtime_folder) + "/." + kNotificationIdFile + ".XXXXXX";
  const int fd = ::mkostemp(scratch.data(), O_CLOEXEC);
  if (fd < 0) return;
  const std::string text = std::to_string(id) + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(scratch.c_str(), path_of(runtime_folder).c_str()) != 0) {
    ::unlink(scratch.c_str());
  }
}

}  // namespace commands
