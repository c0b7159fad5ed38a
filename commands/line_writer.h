// One line of output written in place, with no allocation and no checks, so that listing a
// million events costs little more than reading them. The caller gives room for kCapacity
// bytes; every line the commands write is shorter (a description is at most 150 bytes of
// UTF-8, 300 as a JSON string).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace commands {

class LineWriter {
 public:
  static constexpr std::size_t kCapacity = 1024;

  explicit LineWriter(char* room) : start_(room), end_(room) {}

  void put(char c) { *end_++ = c; }
  void put(std::string_view s) {
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  // `length` bytes of `bytes`, copied as a fixed N (a few wide moves instead of a call);
  // N bytes must be readable there, and N is at most kCapacity / 4.
  template <std::size_t N>
  void put_fixed(const char* bytes, std::size_t length) {
    std::memcpy(end_, bytes, N);
    end_ += length;
  }
  void put_number(std::int64_t value) {
    if (value >= 0 && value < 100'000'000) {
      put_digits(static_cast<std::uint32_t>(value));
    } else {
      put_any_number(value);
    }
  }
  // Blanks until `width` bytes stand from `from` (an earlier end()).
  void pad(const char* from, std::size_t width) {
    while (static_cast<std::size_t>(end_ - from) < width) put(' ');
  }
  char* end() const { return end_; }
  std::string_view view() const { return {start_, static_cast<std::size_t>(end_ - start_)}; }

 private:
  // Event numbers, months, days and years, the numbers of nearly every line: two digits at
  // a time from a table, right to left from the end that the length gives. Written in
  // place: digits gathered elsewhere and moved as one wide load would wait on their stores.
  void put_digits(std::uint32_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int length = 1;
    for (std::uint32_t bound = 10; bound <= v; bound *= 10) ++length;
    end_ += length;
    char* p = end_;
    while (v >= 100) {
      p -= 2;
      std::memcpy(p, kPairs + v % 100 * 2, 2);
      v /= 100;
    }
    if (v >= 10) {
      std::memcpy(p - 2, kPairs + v * 2, 2);
    } else {
      p[-1] = static_cast<char>('0' + v);
    }
  }
  // The rest, out of line so that the common case stays small where it is inlined.
  void put_any_number(std::int64_t value);

  char* start_;
  char* end_;
};

// A line built in its own room, for the few lines that are wanted as a string.
template <typename Write>
std::string line_text(Write write) {
  std::array<char, LineWriter::kCapacity> room;
  LineWriter line(room.data());
  write(line);
  return std::string(line.view());
}

}  // namespace commands
