// Buffered output to a descriptor for the commands: lines are gathered and written in large
// pieces, and a failed write (a closed pipe, a full disk) is remembered, so that the command
// can end with a failure status instead of reporting success.
#pragma once

#include <string>
#include <string_view>

namespace commands {

class Output {
 public:
  explicit Output(int descriptor) : descriptor_(descriptor) {}
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Where lines are built; flushed when it grows past the buffer size.
  std::string& buffer() { return buffer_; }
  void write(std::string_view text);
  void maybe_flush() {
    if (buffer_.size() >= kFlushSize) flush();
  }
  // Writes what is buffered; false when any write so far has failed.
  bool flush();
  int descriptor() const { return descriptor_; }

 private:
  static constexpr std::size_t kFlushSize = std::size_t{64} * 1024;
  int descriptor_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace commands
