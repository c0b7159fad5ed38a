/*
 * Hands out bytes already in memory piece by piece, shrinking the view until a read returns 0.
 */
#include "interchange/byte_source.h"

#include <algorithm>
#include <cstring>

namespace interchange {

std::size_t MemorySource::read(std::span<char> buffer) {
  const std::size_t n = std::min({buffer.size(), piece_, bytes_.size()});
  std::memcpy(buffer.data(), bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

}  // namespace interchange
