// The UIDs an import has kept, held as two independent 64-bit hashes each rather than as text:
// 16 bytes a key in tables kept from 7/12 to 7/8 full, so a key costs 18 to 27 bytes
// whatever its length, and no string is kept. Two different keys are taken for one
// only when both hashes agree, about once in 2^128 pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace interchange {

class SeenKeys {
 public:
  // False when `key` was inserted before; an empty key is never seen, as it tells nothing.
  bool insert(std::string_view key);
  std::size_t size() const { return size_; }

 private:
  struct Digest {
    std::uint64_t a = 0, b = 0;  // both 0: a free slot
  };
  // Tables grow one at a time, so that growing never holds the whole set twice.
  struct Table {
    std::vector<Digest> slots;
    std::size_t used = 0;
  };
  static constexpr std::size_t kTables = 256;
  static void grow(Table& table);
  static bool put(Table& table, Digest d);

  std::array<Table, kTables> tables_;
  std::size_t size_ = 0;
};

}  // namespace interchange
