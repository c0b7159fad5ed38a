/*
 * Holds the line writer's out-of-line parts: its start, its growth and the rarer numbers.
 */
#include "commands/line_writer.h"

#include <algorithm>
#include <charconv>

namespace commands {

LineWriter::LineWriter(std::vector<char>& buffer, std::size_t from)
    : buffer_(buffer),
      from_(from),
      end_(buffer.data() + from),
      limit_(buffer.data() + buffer.size()) {
  reserve(0);
}

void LineWriter::grow(std::size_t bytes) {
  // Kept as an offset, because resize may move the storage and leave end_ and limit_ dangling.
  const std::size_t used = end_offset();
  buffer_.resize(std::max(buffer_.size() * 2, used + bytes + kCapacity));
  end_ = buffer_.data() + used;
  limit_ = buffer_.data() + buffer_.size();
}

void LineWriter::put_any_number(std::int64_t value) {
  end_ = std::to_chars(end_, limit_, value).ptr;
}

}  // namespace commands
