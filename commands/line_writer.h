// One line of output written in place, so that listing a million events costs little more
// than reading them. The writer appends to a buffer after the bytes already in it and
// makes room as the line needs it, one comparison per piece: a line may be of any length.
// Fixed-size copies take their source as an array of that size, so they never read past it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

class LineWriter {
 public:
  // The room a buffer is given to start with: more than any line the commands write.
  static constexpr std::size_t kCapacity = 1024;

  // The line starts after the first `from` bytes of `buffer`; the buffer's size beyond the
  // line is room, not content.
  LineWriter(std::vector<char>& buffer, std::size_t from);

  void put(char c) {
    reserve(1);
    *end_++ = c;
  }
  void put(std::string_view s) {
    reserve(s.size());
    std::memcpy(end_, s.data(), s.size());
    end_ += s.size();
  }
  // The first `length` bytes of `bytes`, copied as a fixed N (a few wide moves instead of
  // a call). A length beyond N is taken as N.
  template <std::size_t N>
  void put_fixed(std::span<const char, N> bytes, std::size_t length) {
    reserve(N);
    std::memcpy(end_, bytes.data(), N);
    end_ += length < N ? length : N;
  }
  void put_number(std::int64_t value) {
    reserve(kLongestNumber);
    if (value >= 0 && value < 100'000'000) {
      put_digits(static_cast<std::uint32_t>(value));
    } else {
      put_any_number(value);
    }
  }
  // The bytes of the line so far: a mark for pad.
  std::size_t size() const { return static_cast<std::size_t>(end_ - line_start()); }
  // Blanks until `width` bytes stand from `from` (an earlier size()).
  void pad(std::size_t from, std::size_t width) {
    while (size() - from < width) put(' ');
  }
  // Where the line ends in the buffer.
  std::size_t end_offset() const { return static_cast<std::size_t>(end_ - buffer_.data()); }
  std::string_view view() const { return {line_start(), size()}; }

 private:
  static constexpr std::size_t kLongestNumber = 20;  // "-9223372036854775808"

  const char* line_start() const { return buffer_.data() + from_; }
  void reserve(std::size_t bytes) {
    if (static_cast<std::size_t>(limit_ - end_) < bytes) grow(bytes);
  }
  // Out of line: it is rare, and the common path stays small where it is inlined.
  void grow(std::size_t bytes);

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
  void put_any_number(std::int64_t value);

  std::vector<char>& buffer_;
  std::size_t from_;
  char* end_;
  char* limit_;
};

// A line built in its own buffer, for the few lines that are wanted as a string.
template <typename Write>
std::string line_text(Write write) {
  std::vector<char> buffer(LineWriter::kCapacity);
  LineWriter line(buffer, 0);
  write(line);
  return std::string(line.view());
}

}  // namespace commands
