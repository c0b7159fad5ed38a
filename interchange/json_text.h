// Code page 437 text as the inside of a JSON string: its UTF-8, escaped as nlohmann-json's
// serializer escapes it. The library escapes each character on its own, so the escape of a
// text is its characters' escapes one after another: the library escapes the glyph of each
// of the 256 codes once, and every text is written from that table, nothing escaped by hand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace interchange {

class JsonText {
 public:
  struct Escape {
    std::array<char, 8> bytes;  // `size` of them used
    std::uint8_t size;
  };

  // Made on first use.
  static const JsonText& table();

  const Escape& of(std::uint8_t code) const { return escapes_[code]; }
  // Whether the escape of `code` is the byte itself, so that a run of such codes is copied
  // as it stands.
  bool plain(std::uint8_t code) const { return plain_[code]; }
  // The escape of `cp437`, appended to `out`.
  void append(std::string_view cp437, std::string& out) const;

 private:
  JsonText();

  std::array<Escape, 256> escapes_{};
  std::array<bool, 256> plain_{};
};

}  // namespace interchange
