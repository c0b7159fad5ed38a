// The UIDs an import has kept, held as two independent hashes each (64 and 32 bits) rather
// than as text, beside where each was first read: 16 bytes a key in tables kept from 7/12 to
// 7/8 full, so a key costs 18 to 27 bytes whatever its length, and no string is kept. Two
// different keys are taken for one only when both hashes agree, about once in 2^96 pairs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace interchange {

// Where a key was first read: the input's name as start_input was given it, and the line.
struct SeenAt {
  std::string_view input;
  int line = 0;
};

class SeenKeys {
 public:
  // The lines given from here on are the next input's, named `name` (kept until the end).
  void start_input(std::string_view name);
  // Where `key` was first inserted, or nothing when it is new and now held as read at `line`
  // of the input started last. An empty key is never seen, as it tells nothing.
  std::optional<SeenAt> insert(std::string_view key, int line);
  // False when `key` was inserted before.
  bool insert(std::string_view key) { return !insert(key, 0); }
  std::size_t size() const { return size_; }

 private:
  struct Digest {
    std::uint64_t a = 0;
    std::uint32_t b = 0;      // a and b both 0: a free slot
    std::uint32_t where = 0;  // the input's first place plus the line
  };
  // Tables grow one at a time, so that growing never holds the whole set twice.
  struct Table {
    std::vector<Digest> slots;
    std::size_t used = 0;
  };
  static constexpr std::size_t kTables = 256;
  static void grow(Table& table);
  // The slot already holding `d`, or nullptr when it is put in a free one.
  static const Digest* put(Table& table, Digest d);

  std::array<Table, kTables> tables_;
  std::size_t size_ = 0;
  // Each input's name after the place its lines start from, in the order they came.
  std::vector<std::pair<std::uint32_t, std::string>> inputs_;
  std::uint32_t next_ = 0;  // past every place given yet
};

}  // namespace interchange
