#include "commands/line_writer.h"

#include <charconv>

namespace commands {

void LineWriter::put_any_number(std::int64_t value) {
  end_ = std::to_chars(end_, end_ + 24, value).ptr;
}

}  // namespace commands
