// Buffered output to a descriptor for the commands: lines are written in place into a buffer
// that grows with the output up to 256 KiB (a command that says a line or two touches a page,
// not a quarter of a megabyte) and sent in large pieces, and a failed write (a closed pipe, a full
// disk) is remembered, so that the command can end with a failure status instead of success.
#pragma once

#include <string_view>
#include <vector>

#include "commands/line_writer.h"

namespace commands {

class Output {
 public:
  explicit Output(int descriptor);
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Room for one line, to be handed back through commit with the line's end.
  LineWriter line() {
    if (size_ > kFlushSize) flush();
    if (buffer_.size() - size_ < LineWriter::kCapacity) grow();
    return LineWriter(buffer_, size_);
  }
  void commit(const LineWriter& line) { size_ = line.end_offset(); }
  void write(std::string_view text);
  // Writes what is buffered; false when any write so far has failed.
  bool flush();
  // The errno of the first failed write, 0 while none has failed.
  int error() const { return error_; }
  // As flush, and a failure is said on `error_descriptor` ("kalendro: standard output: ..."),
  // except a closed pipe: a reader that has seen enough is no failure worth a word.
  bool finish(int error_descriptor);

 private:
  static constexpr std::size_t kFlushSize = std::size_t{256} * 1024;
  static constexpr std::size_t kFirstSize = std::size_t{16} * 1024;
  // Doubles the room, to at most what a flush leaves room for a line in.
  void grow();
  int descriptor_;
  std::vector<char> buffer_;  // its size is room; size_ bytes of it are content
  std::size_t size_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace commands
