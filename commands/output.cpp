/*
 * Gathers text in a growing buffer and writes it to a descriptor in large pieces. The first failed
 * write sticks: later text is dropped, and finish, called last, reports the failure.
 */
#include "commands/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "commands/messages.h"

namespace commands {

Output::Output(int descriptor) : descriptor_(descriptor), buffer_(kFirstSize) {}

void Output::grow() {
  // The cap lies above kFlushSize, so write has already flushed a buffer that is full at its cap
  // before it could reach grow.
  buffer_.resize(std::min(buffer_.size() * 2, kFlushSize + LineWriter::kCapacity));
}

void Output::write(std::string_view text) {
  while (!text.empty()) {
    if (size_ > kFlushSize) flush();
    if (size_ == buffer_.size()) grow();
    const std::size_t n = std::min(text.size(), buffer_.size() - size_);
    std::memcpy(buffer_.data() + size_, text.data(), n);
    size_ += n;
    text.remove_prefix(n);
  }
}

bool Output::flush() {
  std::size_t done = 0;
  while (!failed_ && done < size_) {
    const ssize_t put = ::write(descriptor_, buffer_.data() + done, size_ - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed_ = true;
      // A write of 0 bytes sets no errno, so a full device stands in as the reason.
      error_ = put < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  size_ = 0;
  return !failed_;
}

bool Output::finish(int error_descriptor) {
  if (flush()) return true;
  // A reader that closed the pipe early causes no message, but the result is still false.
  if (error_ != EPIPE) {
    Output message(error_descriptor);
    message.write("kalendro: ");
    message.write(failure_line({base::FileOperation::write, error_}, "standard output"));
    message.write("\n");
  }
  return false;
}

}  // namespace commands
