// One line of output written in place, with no allocation and no checks, so that listing a
// million events costs little more than reading them. The caller gives room for kCapacity
// bytes; every line the commands write is shorter (a description is at most 150 bytes of
// UTF-8, 300 as a JSON string).
#pragma once

#include <array>
#include <charconv>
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
    // Months, days and years: the common case, done without the general conversion. A
    // local pointer, as every char written could otherwise be end_ itself to the compiler.
    if (value >= 0 && value < 10000) {
      const auto v = static_cast<unsigned>(value);
      char* p = end_;
      if (v >= 1000) *p++ = static_cast<char>('0' + v / 1000);
      if (v >= 100) *p++ = static_cast<char>('0' + v / 100 % 10);
      if (v >= 10) *p++ = static_cast<char>('0' + v / 10 % 10);
      *p++ = static_cast<char>('0' + v % 10);
      end_ = p;
      return;
    }
    end_ = std::to_chars(end_, end_ + 24, value).ptr;
  }
  // Blanks until `width` bytes stand from `from` (an earlier end()).
  void pad(const char* from, std::size_t width) {
    while (static_cast<std::size_t>(end_ - from) < width) put(' ');
  }
  char* end() const { return end_; }
  std::string_view view() const { return {start_, static_cast<std::size_t>(end_ - start_)}; }

 private:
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
