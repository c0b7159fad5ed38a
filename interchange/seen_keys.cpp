/*
 * Remembers keys by hash and tells, for a repeated one, in which input and on which line it was
 * first read. insert picks one of 256 tables by the low bits of the 64-bit hash, makes room in it,
 * and lets put find the equal digest or store the new one. Lines of all inputs share one run of
 * places: start_input notes where an input begins and insert moves next_ past the places used, so
 * start_input has to come before its input's keys.
 */
#include "interchange/seen_keys.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace interchange {

namespace {

std::uint64_t fnv1a(std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

// Eight bytes at a time through a finalising mix: nothing in common with FNV's byte steps.
std::uint64_t blocks(std::string_view key) {
  std::uint64_t h = mix(key.size() + 0x9e3779b97f4a7c15ull);
  std::size_t i = 0;
  for (; i + 8 <= key.size(); i += 8) {
    std::uint64_t block = 0;
    for (std::size_t k = 0; k < 8; ++k) {
      block |= std::uint64_t{static_cast<unsigned char>(key[i + k])} << (8 * k);
    }
    h = mix(h ^ block);
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; i + k < key.size(); ++k) {
    tail |= std::uint64_t{static_cast<unsigned char>(key[i + k])} << (8 * k);
  }
  return mix(h ^ tail ^ 0xff51afd7ed558ccdull);
}

}  // namespace

// Linear probing, which ends only because insert calls grow first and so leaves a free slot. The
// start comes from b, since the a values within one table share their low bits.
const SeenKeys::Digest* SeenKeys::put(Table& table, Digest d) {
  const std::size_t size = table.slots.size();
  std::size_t i = static_cast<std::size_t>(d.b % size);  // any size will do
  for (;; i = i + 1 == size ? 0 : i + 1) {
    Digest& slot = table.slots[i];
    if (slot.a == d.a && slot.b == d.b) return &slot;
    if (slot.a == 0 && slot.b == 0) {
      slot = d;
      ++table.used;
      return nullptr;
    }
  }
}

void SeenKeys::grow(Table& table) {
  // Half as large again, at most 7/8 full: from 7/12 to 7/8 full, 18 to 27 bytes a key.
  std::vector<Digest> old = std::move(table.slots);
  // For example 16 slots take 14 keys; the 15th makes it 24, and 14 of 24 is 7/12.
  table.slots.assign(old.empty() ? 16 : old.size() + old.size() / 2, Digest{});
  table.used = 0;
  for (const Digest& d : old) {
    if (d.a != 0 || d.b != 0) put(table, d);
  }
}

void SeenKeys::start_input(std::string_view name) {
  inputs_.emplace_back(next_, std::string(name));
}

std::optional<SeenAt> SeenKeys::insert(std::string_view key, int line) {
  if (key.empty()) return std::nullopt;
  if (inputs_.empty()) start_input("");
  const std::uint32_t start = inputs_.back().first;
  const std::uint32_t most = UINT32_MAX - start;
  const std::uint32_t where = start + (line < 0 ? 0 : std::min<std::uint32_t>(line, most));
  Digest d{fnv1a(key), static_cast<std::uint32_t>(blocks(key)), where};
  // Both hashes 0 would read as a free slot.
  if (d.a == 0 && d.b == 0) d.b = 1;
  Table& table = tables_[d.a & (kTables - 1)];
  if ((table.used + 1) * 8 > table.slots.size() * 7) grow(table);
  if (const Digest* first = put(table, d)) {
    const auto input =
        std::upper_bound(inputs_.begin(), inputs_.end(), first->where,
                         [](std::uint32_t w, const auto& in) { return w < in.first; }) -
        1;
    return SeenAt{input->second, static_cast<int>(first->where - input->first)};
  }
  // The maximum, as lines may come out of order; the last place is never passed, so next_ can't
  // wrap to 0.
  next_ = std::max(next_, where == UINT32_MAX ? where : where + 1);
  ++size_;
  return std::nullopt;
}

}  // namespace interchange
