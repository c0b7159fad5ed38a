#include "commands/output.h"

#include <unistd.h>

#include <cerrno>

namespace commands {

void Output::write(std::string_view text) {
  buffer_ += text;
  maybe_flush();
}

bool Output::flush() {
  std::size_t done = 0;
  while (!failed_ && done < buffer_.size()) {
    const ssize_t put = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
  return !failed_;
}

}  // namespace commands
